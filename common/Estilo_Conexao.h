// SPDX-License-Identifier: GPL-3.0-or-later
// How every connection field looks: "On Line" in white on black, "Off Line"
// in white on red. One text and one style each, so a field looks the same
// when it is built as when a refresh sets it.
#pragma once

#include <QString>

extern const QString TEXTO_ON_LINE;    // "On Line"
extern const QString TEXTO_OFF_LINE;   // "Off Line"
extern const QString ESTILO_ON_LINE;   // white on black
extern const QString ESTILO_OFF_LINE;  // white on red
