// SPDX-License-Identifier: GPL-3.0-or-later
// Janelas_Gerais: what the statistics, poll-timing and small dialog windows
// need besides VisualizerApp's own members: the maker's addresses from the
// settings, and the check of a poll-timing cell.
#pragma once

#include <QRect>
#include <QString>

#include <optional>

// The maker's web address, e-mail and home page, from "Conf/Fabricante.Conf"
// ("WebSite=", "email=", "HomePage=" lines); a missing file or line keeps the
// built-in value, and a missing file is written with them so it can be edited.
struct Dados_Fabricante {
    QString webSite = QStringLiteral("https://www.calvetra.example");
    QString email = QStringLiteral("suporte@calvetra.example");
    QString homePage = QStringLiteral("https://www.calvetra.example");
};
Dados_Fabricante Le_Dados_Fabricante();

// A poll-timing cell: milliseconds, 0 to 60000 ("20.7" is 20.7 ms; a comma
// may stand for the point). Otherwise nothing, and `motivo` says why.
std::optional<double> Le_Milissegundos(const QString &texto, QString *motivo);

class QWidget;
// Brings a window whole into `disponivel` (its screen's area without panels):
// smaller if it must, never below its least size, moved in from any edge.
// Without `disponivel`, the available area of the window's screen.
void Cabe_Na_Tela(QWidget *janela, QRect disponivel = QRect());
// Shows a window whole on its screen: one not on view comes up centred in
// the screen's free area (the window manager's own choice may overflow it).
void Mostra_Na_Tela(QWidget *janela);
