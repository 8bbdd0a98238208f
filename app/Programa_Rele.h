// SPDX-License-Identifier: GPL-3.0-or-later
// Programa_Rele: the single-relay programs (Rele_RVA, Rele_RVB, Rele_RVC).
// Each looks for a newer version of itself, offers it, and then opens its
// relay's device window directly over the same application object as the
// supervisor. Nothing about the update may keep the window from opening.
#pragma once

#include "Cliente_Atualizacao.h"
#include "Modelo_Rele.h"

#include <QString>
#include <QStringList>

#include <functional>

class VisualizerApp;

// The release channel of every program.
inline const QString CANAL_ATUALIZACAO = QStringLiteral("stable");

// The update configuration of a model's program: its name, the settings'
// server and key joined with the program's folder on the server, and the
// folder of the running executable as the place to install into.
ClientConfig Configuracao_Atualizacao(const Modelo_Rele &m, const Ajustes_Atualizacao &ajustes,
                                      const QStringList &argumentos);

// Asks (title, text) and says whether to go ahead.
using Pergunta_Atualizacao = std::function<bool(const QString &titulo, const QString &texto)>;

// Looks for an update of the model's program and, when the user agrees,
// installs it and restarts into it. Returns the one line that tells the user
// what happened (when it returns, the installed version goes on running).
// `seAtualiza` false (a build tree, a folder the user cannot write): an
// update is reported but not offered.
QString Verifica_Atualizacao(const Modelo_Rele &m, Cliente_Atualizacao &cliente, bool seAtualiza,
                             const Pergunta_Atualizacao &pergunta);

// The question box of the update: Yes and No, Yes the default, on top.
bool Pergunta_Sim_Nao(const QString &titulo, const QString &texto);

// Shows the model's device window as the program's only window, with `aviso`
// in its status bar.
void Abre_Janela_Programa(VisualizerApp &app, const Modelo_Rele &m, const QString &aviso);

// The whole program of the model `device` (EQ_RVA, EQ_RVB, EQ_RVC).
int Executa_Programa_Rele(int argc, char *argv[], int device);
