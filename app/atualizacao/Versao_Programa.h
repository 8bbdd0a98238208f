// SPDX-License-Identifier: GPL-3.0-or-later
// Versions of the programs: dotted whole numbers ("1.0.10"), compared number
// by number, so "1.0.10" is newer than "1.0.9" and "1.0" equals "1.0.0".
#pragma once

#include <QString>
#include <QVector>

#include <optional>

// The numbers of a version, or nothing when the text is not one (empty,
// letters, a piece above 99999, more than 8 pieces).
std::optional<QVector<int>> Le_Versao(const QString &texto);

// -1, 0 or 1 as a is older than, equal to or newer than b. Both must be versions.
int Compara_Versoes(const QVector<int> &a, const QVector<int> &b);

// True when `candidata` is a version newer than `atual`; false when either is not a version.
bool Versao_Mais_Nova(const QString &candidata, const QString &atual);
