// SPDX-License-Identifier: GPL-3.0-or-later
// Eventos_App: the event journal in the windowed program. Opens the journal,
// builds the "Eventos" windows (one for every relay, one per relay opened
// from its device window), puts their commands in the main and device
// windows, shows an unacknowledged trip in the titles of the main window and
// of the relay's window until it is acknowledged, and sounds the desktop's
// alert on a new trip while that is switched on.
#pragma once

#include "Evento_Diario.h"

#include <QObject>
#include <QString>

#include <array>
#include <vector>

class QAction;
class QMainWindow;
class Tela_Eventos;
class VisualizerApp;

class Eventos_App : public QObject {
    Q_OBJECT
public:
    explicit Eventos_App(VisualizerApp &app);

    // The window of every relay (device 0) or of one relay, built on first use.
    Tela_Eventos *tela(int device);
    void mostra(int device);

    // The main window's switch of the alert sound.
    QAction *acaoSom() const { return som_; }
    // Sounds counted since start (tests).
    int alertas() const { return alertas_; }

private:
    void aoEvento(const Evento &e);
    void atualizaTitulos();

    VisualizerApp &app_;
    // 0: the main window (every relay); then one per relay of the site, by its position + 1.
    std::vector<Tela_Eventos *> telas_;
    std::vector<QString> titulos_;           // the titles without the trip notice
    std::vector<QMainWindow *> janelas_;     // main window, then the device windows
    QAction *som_ = nullptr;
    int alertas_ = 0;
};
