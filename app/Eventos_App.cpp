// SPDX-License-Identifier: GPL-3.0-or-later
#include "Eventos_App.h"

#include "Tela_Eventos.h"
#include "Tela_Dispositivo.h"
#include "Warning_Close.h"
#include "application.h"

#include "ui_Tela_Inic_V1_0.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolBar>

namespace {

// Index into the per-window vectors: the relay's position plus one, or 0, the main window's slot,
// when releOuNada finds no relay for the device.
std::size_t posicao(int device)
{
    const Rele *r = releOuNada(device);
    return r ? static_cast<std::size_t>(r->posicao) + 1 : 0;
}

} // namespace

Eventos_App::Eventos_App(VisualizerApp &app) : QObject(&app), app_(app)
{
    Diario_Eventos &diario = app_.scan.diario;
    diario.setDiasRetidos(Diario_Eventos::Le_Dias_Retidos());
    diario.abre();

    // One slot for the main window plus one for each relay of the site, matching the indices
    // posicao gives.
    const std::size_t n = Site_Reles().size() + 1;
    telas_.assign(n, nullptr);
    titulos_.assign(n, QString());
    janelas_.assign(n, nullptr);
    janelas_[0] = app_.tela_escolha();
    // A single action serves both the main toolbar and menuArquivo, and opens the window of every
    // relay.
    auto *abre = new QAction(QStringLiteral("Eventos"), app_.tela_escolha());
    abre->setObjectName(QStringLiteral("action_Eventos"));
    app_.App_show().toolBar_Scan->addAction(abre);
    app_.App_show().menuArquivo->addAction(abre);
    connect(abre, &QAction::triggered, this, [this] { mostra(0); });
    som_ = new QAction(QStringLiteral("Alerta sonoro de desligamento"), app_.tela_escolha());
    som_->setObjectName(QStringLiteral("action_Som_Desligamento"));
    som_->setCheckable(true);
    som_->setChecked(true);
    app_.App_show().menuConfiguracao->addAction(som_);

    for (const Rele *r : Site_Reles()) {
        const Modelo_Rele *m = r->modelo;
        Tela_Dispositivo *t = app_.telaDe(r->id);
        janelas_[posicao(r->id)] = t;
        auto *a = new QAction(QStringLiteral("Eventos"), t);
        // The model's first relay keeps the name its window's action always had.
        a->setObjectName(QStringLiteral("action_Eventos_") + QString::fromLatin1(m->code) +
                         (r->id == m->device ? QString() : QStringLiteral("_%1").arg(r->endereco)));
        // The window's own toolbar at the top, not the row of status fields.
        QToolBar *barra = nullptr;
        for (QToolBar *b : t->findChildren<QToolBar *>())
            if (!barra && t->toolBarArea(b) == Qt::TopToolBarArea)
                barra = b;
        if (barra)
            barra->addAction(a);
        else
            t->addAction(a);
        const int device = r->id;
        connect(a, &QAction::triggered, this, [this, device] { mostra(device); });
    }
    // Titles are taken after every window is known and before any notice is added, so
    // atualizaTitulos appends to the plain title and never to an earlier notice.
    for (std::size_t i = 0; i < janelas_.size(); ++i)
        titulos_[i] = janelas_[i]->windowTitle();

    // Queued: each new event is handled later from this object's event loop rather than inside the
    // journal's emit.
    connect(&diario, &Diario_Eventos::novoEvento, this, &Eventos_App::aoEvento, Qt::QueuedConnection);
    // Trips still unacknowledged in the journal just opened show in the titles from the start.
    atualizaTitulos();
}

Tela_Eventos *Eventos_App::tela(int device)
{
    // A reference into telas_, so the window built here is kept for the next call; each slot gets
    // at most one window.
    Tela_Eventos *&t = telas_[posicao(device)];
    if (!t) {
        // Parented to the matching main or device window, so it is deleted with it; an unknown
        // device gets the every-relay window, built with device 0.
        t = new Tela_Eventos(app_.scan.diario, posicao(device) ? device : 0, janelas_[posicao(device)]);
        // Makes it a separate top-level window rather than a child drawn inside its parent.
        t->setWindowFlag(Qt::Window);
    }
    return t;
}

void Eventos_App::mostra(int device)
{
    Tela_Eventos *t = tela(device);
    t->atualiza();
    t->show();
    t->raise();
    t->activateWindow();
}

void Eventos_App::aoEvento(const Evento &e)
{
    // Only an active trip beeps, and only while the menu switch is checked; alertas_ counts those
    // beeps.
    if (e.tipo == Tipo_Evento::Desligamento && e.ativo && som_->isChecked()) {
        ++alertas_;
        QApplication::beep();
    }
    // Only trips and acknowledgements change what is pending, so only they redo the titles.
    if (e.tipo == Tipo_Evento::Desligamento || e.tipo == Tipo_Evento::Reconhecimento)
        atualizaTitulos();
}

void Eventos_App::atualizaTitulos()
{
    const std::vector<Evento> pendentes = app_.scan.diario.desligamentosPendentes();
    const QString aviso = QStringLiteral("  —  DESLIGAMENTO NÃO RECONHECIDO: ");
    // The main window names the relays; a relay's window names its sensors.
    QStringList reles;
    // Example: two pending trips of one relay, on sensors 2 and 3, give one "code (address)" entry
    // in the main title after removeDuplicates and "S2, S3" in that relay's title; with none
    // pending each title goes back to the plain one.
    for (const Evento &e : pendentes)
        reles << QStringLiteral("%1 (%2)").arg(QString::fromLatin1(modeloRele(e.device).code)).arg(e.endereco);
    reles.removeDuplicates();
    janelas_[0]->setWindowTitle(titulos_[0] + (reles.isEmpty() ? QString() : aviso + reles.join(QStringLiteral(", "))));
    for (const Rele *r : Site_Reles()) {
        QStringList sensores;
        for (const Evento &e : pendentes)
            if (e.device == r->id)
                sensores << QStringLiteral("S%1").arg(e.sensor);
        sensores.removeDuplicates();
        const std::size_t i = posicao(r->id);
        janelas_[i]->setWindowTitle(titulos_[i] +
                                    (sensores.isEmpty() ? QString() : aviso + sensores.join(QStringLiteral(", "))));
    }
}
