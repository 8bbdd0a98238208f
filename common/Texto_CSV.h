// SPDX-License-Identifier: GPL-3.0-or-later
// Texto_CSV: one line of a semicolon-separated table, as spreadsheets set to
// a Portuguese locale open it: fields joined by ';', a field holding ';', '"'
// or a line break quoted with its quotes doubled. The files the program
// exports and the event journal use it.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

constexpr QChar SEPARADOR_CSV = QLatin1Char(';');

// The fields as one line, without the line end.
QString Junta_CSV(const QStringList &campos);

// The fields of one line (without its line end). Nothing when a quoted field
// is not closed or a quote is followed by anything but ';' or the end.
std::optional<QStringList> Separa_CSV(const QString &linha);
