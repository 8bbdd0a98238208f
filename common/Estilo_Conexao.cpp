// SPDX-License-Identifier: GPL-3.0-or-later
#include "Estilo_Conexao.h"

// Holds the one text and one style sheet for each connection state: white text on black for on
// line, white on red for off line.
const QString TEXTO_ON_LINE = QStringLiteral("On Line");
const QString TEXTO_OFF_LINE = QStringLiteral("Off Line");
const QString ESTILO_ON_LINE = QStringLiteral("color: rgb(255, 255, 255);\nbackground-color: rgb(0,0,0)");
const QString ESTILO_OFF_LINE = QStringLiteral("color: rgb(255, 255, 255);\nbackground-color: rgb(255, 0, 0)");
