// SPDX-License-Identifier: GPL-3.0-or-later
// Tarefa_Arquivo: long file work (an export of millions of rows) on a thread
// of its own, so no window freezes while it runs. The work writes into a
// temporary file beside the chosen one, says how far it got and stops when
// cancelled; the file appears whole at the end or not at all: a cancelled or
// failed task leaves nothing at the chosen name (an older file there stays as
// it was). The outcome reaches the GUI thread as a signal.
//
// Barra_Tarefa: the progress bar and "Cancelar" button that show a task in a
// window's status bar while it runs.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>

class QIODevice;
class QProgressBar;
class QPushButton;
class QThread;

// How far a task got, shared between the task's thread and the GUI thread.
struct Andamento {
    std::atomic<qint64> feito{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> cancelado{false};
    bool cancelou() const { return cancelado.load(std::memory_order_relaxed); }
};

class Tarefa_Arquivo : public QObject {
    Q_OBJECT
public:
    enum class Fim { Gravado, Cancelado, Falhou };
    Q_ENUM(Fim)
    // Writes the file into `saida` (task thread), counting in `andamento`;
    // returns false when a write failed. It should look at
    // andamento.cancelou() now and then and return when it is set.
    using Trabalho = std::function<bool(QIODevice &saida, Andamento &andamento)>;

    Tarefa_Arquivo(const QString &caminho, Trabalho trabalho, QObject *parent = nullptr);
    // Cancels a task still running and waits for its thread (nothing is left on disk).
    ~Tarefa_Arquivo() override;

    void inicia();
    void cancela() { andamento_.cancelado = true; }
    bool ativa() const { return thread_ != nullptr; }
    const Andamento &andamento() const { return andamento_; }
    const QString &caminho() const { return caminho_; }

signals:
    // GUI thread, once. `erro`: why the file could not be written (Falhou).
    void terminou(Tarefa_Arquivo::Fim fim, const QString &erro);

private:
    QString caminho_;
    Trabalho trabalho_;
    Andamento andamento_;
    QThread *thread_ = nullptr;
    Fim fim_ = Fim::Falhou;
    QString erro_;
};

// What a window says when an export to `caminho` ended: `gravado` when it was
// written; otherwise that no file was written, and why.
QString Texto_Fim_Exportacao(Tarefa_Arquivo::Fim fim, const QString &caminho, const QString &erro,
                             const QString &gravado);

class Barra_Tarefa : public QWidget {
    Q_OBJECT
public:
    explicit Barra_Tarefa(QWidget *parent = nullptr);
    // Shows `tarefa` until it ends; its "Cancelar" cancels it. `texto` goes
    // before the percentage ("Exportando").
    void acompanha(Tarefa_Arquivo *tarefa, const QString &texto);
    QProgressBar *barra() const { return barra_; }
    QPushButton *botaoCancelar() const { return cancelar_; }

private:
    void mostraAndamento();

    QProgressBar *barra_;
    QPushButton *cancelar_;
    QTimer timer_;
    Tarefa_Arquivo *tarefa_ = nullptr;
};
