// SPDX-License-Identifier: GPL-3.0-or-later
// Arquivo_Texto: the small text files of the program (Config.Conf,
// Address.RVA, Address.RVB, the temperature logs): reading them into lines,
// writing them whole, the line end, and the number conversions and formats
// their readers and writers use. Reading never fails: a file that cannot be
// read gives no lines, and every caller then falls back value by value.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// The platform's line end, for every text file the program writes.
#ifdef Q_OS_WIN
inline constexpr char FIM_DE_LINHA[] = "\r\n";
#else
inline constexpr char FIM_DE_LINHA[] = "\n";
#endif

// A settings file larger than this is not one of ours: it reads as no lines.
constexpr qint64 TAMANHO_MAXIMO_ARQUIVO = 4 * 1024 * 1024;

// Cuts a text at each line feed and keeps the non-empty pieces, in order. A
// carriage return before the line feed belongs to the line end (files written
// on Windows). Text after the last line feed is not a complete line: dropped.
QStringList Read_Config_Save(const QString &buffer);

// The non-empty lines of a file (platform encoding), as Read_Config_Save cuts
// them. A file that is missing, unreadable, not a regular file or larger than
// TAMANHO_MAXIMO_ARQUIVO gives no lines.
QStringList Read_Conf_Salva(const QString &arquivo);

// The "name=value" lines of a settings file, both sides trimmed, in file
// order; lines without a name before '=' are skipped.
QList<QPair<QString, QString>> Chaves_Conf(const QString &arquivo);

// Why a file that exists cannot be read as one of our text files (not a
// regular file, larger than TAMANHO_MAXIMO_ARQUIVO, unreadable, binary), or
// nothing when it is missing or usable. Reads at most the size limit.
std::optional<QString> Problema_Arquivo_Texto(const QString &arquivo);

// Every line of a file, empty ones included, with the line ends removed; text
// after the last line feed is the last line. Same failures as Read_Conf_Salva.
QStringList Linhas_Arquivo(const QString &arquivo);

// Replaces a file with the given lines (each already carrying its line end),
// in the platform encoding. The old content stays whole until the new one is
// complete. False when the file cannot be written.
bool Grava_Linhas(const QString &arquivo, const QStringList &linhas);

// A whole number in decimal, blanks around it allowed ("10", " -3 ").
std::optional<int> Converte_Inteiro(const QString &texto);
// A finite real number ("1.0", "2", "1e-1"); "nan" and "inf" are not accepted.
std::optional<double> Converte_Real(const QString &texto);
// How Texto_Real writes a number. Every form has the fewest digits that read
// back as the same double.
enum class Forma_Real {
    Geral,         // an exponent for very large or small numbers ("600", "0.002", "1e-05")
    Geral_Ponto,   // the same with ".0" added to whole numbers ("1.0", "0.25")
    Fixa_Ponto,    // never an exponent, ".0" added to whole numbers ("1700000000.0")
};
// A real number as text, the shortest form that reads back the same.
QString Texto_Real(double valor, Forma_Real forma = Forma_Real::Geral_Ponto);
