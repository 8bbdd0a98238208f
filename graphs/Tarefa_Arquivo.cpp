// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tarefa_Arquivo.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QThread>

#include <algorithm>

// Takes the destination path and the work to run. Nothing starts until inicia().
Tarefa_Arquivo::Tarefa_Arquivo(const QString &caminho, Trabalho trabalho, QObject *parent)
    : QObject(parent), caminho_(caminho), trabalho_(std::move(trabalho))
{
}

// A running task is told to stop, and its thread is waited for. The finished handler is
// disconnected first, so it never touches this object after it is gone, and terminou is not
// emitted.
Tarefa_Arquivo::~Tarefa_Arquivo()
{
    if (thread_) {
        cancela();
        thread_->disconnect(this);
        thread_->wait();
        delete thread_;
    }
}

void Tarefa_Arquivo::inicia()
{
    // Calling it again while a thread exists does nothing. thread_ is cleared only in the finished
    // handler, so the task cannot be started twice at once.
    if (thread_)
        return;
    thread_ = QThread::create([this] {
        // Whole or not at all: QSaveFile writes beside the file and renames
        // at commit; dropped uncommitted, it removes what it wrote.
        QSaveFile f(caminho_);
        if (!f.open(QIODevice::WriteOnly)) {
            fim_ = Fim::Falhou;
            erro_ = f.errorString();
            return;
        }
        // Cancellation is checked before the work's own result. A cancelled task ends as Cancelado
        // whatever the work returned, and whatever it wrote is discarded.
        const bool ok = trabalho_(f, andamento_);
        if (andamento_.cancelou()) {
            f.cancelWriting();
            fim_ = Fim::Cancelado;
        } else if (!ok || !f.commit()) {
            // The error text is taken before cancelWriting, so it still describes the failed write
            // or commit.
            erro_ = f.errorString();
            f.cancelWriting();
            fim_ = Fim::Falhou;
        } else {
            fim_ = Fim::Gravado;
        }
    });
    // finished is emitted on the task's thread, but with `this` as context the handler runs on
    // this object's thread, after fim_ and erro_ are set. thread_ is cleared before the signal, so
    // ativa() is already false in any slot that receives terminou.
    connect(thread_, &QThread::finished, this, [this] {
        thread_->deleteLater();
        thread_ = nullptr;
        emit terminou(fim_, erro_);
    });
    thread_->start();
}

// Fim::Falhou, and any value not listed, falls through to the shared "could not write" text with
// the error.
QString Texto_Fim_Exportacao(Tarefa_Arquivo::Fim fim, const QString &caminho, const QString &erro,
                             const QString &gravado)
{
    switch (fim) {
    case Tarefa_Arquivo::Fim::Gravado:
        return gravado;
    case Tarefa_Arquivo::Fim::Cancelado:
        return QStringLiteral("Exportação cancelada: %1 não foi gravado").arg(caminho);
    case Tarefa_Arquivo::Fim::Falhou:
        break;
    }
    return QStringLiteral("Não foi possível gravar %1: %2").arg(caminho, erro);
}

Barra_Tarefa::Barra_Tarefa(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Barra_Tarefa"));
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    barra_ = new QProgressBar(this);
    barra_->setObjectName(QStringLiteral("progressBar_Tarefa"));
    // The range is 0 to 1000, so the bar moves in tenths of a percent. mostraAndamento scales to
    // this range.
    barra_->setRange(0, 1000);
    barra_->setMaximumWidth(200);
    cancelar_ = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar_->setObjectName(QStringLiteral("pushButton_Cancelar_Tarefa"));
    l->addWidget(barra_);
    l->addWidget(cancelar_);
    setVisible(false);
    // The bar polls the task's atomics every 100 ms; the task thread sends no signals while it
    // runs.
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, &Barra_Tarefa::mostraAndamento);
    // The button is disabled after one click, so cancel is asked only once. acompanha enables it
    // again for the next task.
    connect(cancelar_, &QPushButton::clicked, this, [this] {
        if (tarefa_)
            tarefa_->cancela();
        cancelar_->setEnabled(false);
    });
}

void Barra_Tarefa::acompanha(Tarefa_Arquivo *tarefa, const QString &texto)
{
    tarefa_ = tarefa;
    barra_->setFormat(texto + QStringLiteral(" %p%"));
    barra_->setValue(0);
    cancelar_->setEnabled(true);
    setVisible(true);
    timer_.start();
    // Only the task followed last may hide the bar. An earlier task ending after a newer one was
    // handed in leaves the bar as it is.
    connect(tarefa, &Tarefa_Arquivo::terminou, this, [this, tarefa] {
        if (tarefa_ != tarefa)
            return;
        tarefa_ = nullptr;
        timer_.stop();
        setVisible(false);
    });
}

void Barra_Tarefa::mostraAndamento()
{
    if (!tarefa_)
        return;
    const qint64 total = tarefa_->andamento().total.load(std::memory_order_relaxed);
    const qint64 feito = tarefa_->andamento().feito.load(std::memory_order_relaxed);
    // feito is capped at total and scaled to per-mille. For example, 250 of 1000 gives 250, and
    // 1200 of 1000 gives 1000. A total still 0 shows 0.
    barra_->setValue(total > 0 ? static_cast<int>(std::min<qint64>(feito, total) * 1000 / total) : 0);
}
