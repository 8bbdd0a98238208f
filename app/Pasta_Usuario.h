// SPDX-License-Identifier: GPL-3.0-or-later
// Pasta_Usuario: where a program started from the desktop menu keeps its
// run-time files. Started from a shell it works in the shell's directory, as
// always; with --pasta-usuario (what the menu entries pass) it works in
// "$XDG_DATA_HOME/Calvetra/programa" (by default ~/.local/share/Calvetra/programa),
// so the logs and parameter files land in "$XDG_DATA_HOME/Calvetra".
#pragma once

#include <QString>
#include <QStringList>

// The per-user working directory (not created).
QString Pasta_Dados_Usuario();

// When the arguments ask for it, creates the per-user directory and makes it
// the working directory. False (with a line on standard error) when it cannot:
// the program then stays where it was started.
bool Aplica_Pasta_Usuario(const QStringList &argumentos);

// True when the running program may replace its own files: it is an
// installation (not a build tree, where CMake keeps its cache), not one of
// the Debian package's files, in a folder the user can write.
bool Programa_Se_Atualiza();
