// SPDX-License-Identifier: GPL-3.0-or-later
// Ligacao_MQTT: joins the poll engine to the MQTT publisher, windowed and
// headless alike. Widget-free.
//
// - every good temperature read of the poll engine becomes a reading message
//   (the engine's hook, called on the poll worker, only queues it);
// - every event the journal keeps becomes an event message;
// - twice a second the relays' states (link, and the signals of their status
//   words) are compared with the last ones sent, and a change is published,
//   retained;
// - the publisher's link changes go to the status bars, standard error and
//   the journal, as the other links' do.
#pragma once

#include "Config_MQTT.h"
#include "Mensagens_MQTT.h"
#include "Publicador_MQTT.h"

#include <QObject>
#include <QTimer>

#include <map>
#include <memory>

class ScanControl;

class Ligacao_MQTT : public QObject {
    Q_OBJECT
public:
    // The queue file "Log/Fila_MQTT.dat" of the working directory.
    static QString arquivoFilaPadrao();

    // Starts publishing with `config` (which must be active) for `scan`.
    Ligacao_MQTT(ScanControl &scan, const Config_MQTT &config, const QString &arquivoFila = arquivoFilaPadrao(),
                 QObject *parent = nullptr);
    ~Ligacao_MQTT() override;

    // The state of a relay as the poll engine knows it now.
    static Estado_Rele estadoAtual(ScanControl &scan, int device);
    // Publishes the states that changed since the last call (a timer calls it).
    void verificaEstados();

    Publicador_MQTT &publicador() { return *publicador_; }

private:
    ScanControl &scan_;
    std::shared_ptr<Publicador_MQTT> publicador_;
    QTimer timer_;
    std::map<int, std::pair<Estado_Rele, double>> ultimos_;   // by device: the state sent, since when
};

// Reads the settings of the working directory and, when publishing is on,
// starts it for `scan` (null: off).
std::unique_ptr<Ligacao_MQTT> Inicia_MQTT(ScanControl &scan, QObject *parent = nullptr);
