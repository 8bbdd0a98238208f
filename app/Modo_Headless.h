// SPDX-License-Identifier: GPL-3.0-or-later
// The supervisor without windows: the same poll engine, log files and
// counters, driven from the command line (a service on a machine without a
// desktop).
#pragma once

#include "Modelo_Rele.h"

#include <QList>

// Options of `Calvetra --headless [--models RVA,RVB,RVC] [--seconds N] [--cycles N] [--journal-only]`
// (read by Linha_Comando).
struct Opcoes_Headless {
    QList<int> devices = todosDevices();   // the relays polled, as --models names them
    bool modelosPedidos = false;           // --models was given: each model it names must be in the site
    double segundos = 0;   // 0: until SIGINT or SIGTERM
    int ciclos = 0;        // --cycles: stop after this many whole cycles (0: no limit)
    bool soEventos = false;   // --journal-only: print the journal's events and nothing per cycle
};

// Longest --seconds accepted: ten years.
constexpr double kSegundosMaximos = 10.0 * 365.25 * 24 * 3600;

// One temperature of the cycle summary: "25.3" when current, "25.3(velho)"
// when its own last good read is older than the limit, "--" when never read,
// "n/d" when the road in use never reads it.
class Log_Comunicacao;
struct Comunicacao;
QString Texto_Temperatura_Headless(const Log_Comunicacao &log, int slot, int tempOffset);

// Runs the poll engine until the time or the cycles are up, a signal arrives or the transport
// fails. Needs a QCoreApplication. Returns the process exit code.
int Executa_Headless(const Opcoes_Headless &opcoes, Comunicacao &com);
