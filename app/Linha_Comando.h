// SPDX-License-Identifier: GPL-3.0-or-later
// Linha_Comando: the command line of Calvetra and of the single-relay programs
// (Rele_RVA, Rele_RVB, Rele_RVC), read whole before any window system is
// touched, so --help and a usage error answer on a machine with no display.
// One table holds every option: the parser and the help text both read it.
#pragma once

#include "Configura_Serial.h"
#include "Modo_Headless.h"

#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class VisualizerApp;

// Which program reads the line: the supervisor or a single-relay program.
enum class Programa_Linha { Supervisorio, Rele };

struct Linha_Comando {
    enum class Acao { Janelas, Headless, ConfiguraSerial, ConfiguraConta, Ajuda, Erro };
    Acao acao = Acao::Janelas;
    QString erro;               // Acao::Erro: what is wrong, naming the option
    bool pastaUsuario = false;  // --pasta-usuario
    // With windows: press Play for every relay once they are up (--play), and
    // quit after this many seconds (--seconds; 0: when the user closes it).
    bool play = false;
    double segundos = 0;
    Opcoes_Headless headless;
    Opcoes_Config_Serial serial;
};

// `args` as main() gets them (args[0] the program). Qt's own options of the
// windows (-platform NAME, -style NAME, ...) are accepted and left to Qt.
Linha_Comando Le_Linha_Comando(const QStringList &args, Programa_Linha programa);

// Every option of the program, with what it takes and does.
QString Texto_Ajuda(Programa_Linha programa, const QString &nome);

// --help: the help on standard output, 0. A usage error: the error and a hint
// on standard error, 2. -1 when the program goes on.
int Responde_Linha_Comando(const Linha_Comando &linha, Programa_Linha programa, const QString &nome);

// Calls `fim` once `segundos` have passed on the event loop of `contexto`'s
// thread (any length up to ten years: long waits are taken a day at a time).
void Chama_Apos(double segundos, QObject *contexto, std::function<void()> fim);

// What --play and --seconds ask of a windowed program, once its event loop
// runs: each of `devices` is started as its window's Play starts it (the
// supervisor also opens their windows), and the program quits in time.
void Aplica_Linha_Janelas(VisualizerApp &app, const Linha_Comando &linha, const QList<int> &devices,
                          bool abreJanelas);
