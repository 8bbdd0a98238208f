// SPDX-License-Identifier: GPL-3.0-or-later
#include "Texto_CSV.h"

// Joins fields into one semicolon-separated line with Junta_CSV and splits such a line back with
// Separa_CSV. A field is quoted only when it holds the separator, a quote or a line break, and its
// inner quotes are doubled, which is the form Separa_CSV undoes.
QString Junta_CSV(const QStringList &campos)
{
    QStringList saida;
    saida.reserve(campos.size());
    for (const QString &c : campos) {
        const bool aspas = c.contains(SEPARADOR_CSV) || c.contains(QLatin1Char('"')) ||
                           c.contains(QLatin1Char('\n')) || c.contains(QLatin1Char('\r'));
        if (!aspas) {
            saida << c;
            continue;
        }
        QString q = c;
        q.replace(QLatin1String("\""), QLatin1String("\"\""));
        saida << QLatin1Char('"') + q + QLatin1Char('"');
    }
    return saida.join(SEPARADOR_CSV);
}

std::optional<QStringList> Separa_CSV(const QString &linha)
{
    QStringList campos;
    QString atual;
    int i = 0;
    const int n = linha.size();
    for (;;) {
        atual.clear();
        // A quoted field runs to its closing quote, and a doubled quote inside it adds one quote,
        // so "a""b" gives a"b.
        if (i < n && linha.at(i) == QLatin1Char('"')) {
            ++i;
            for (;;) {
                if (i >= n)
                    return std::nullopt;   // never closed
                const QChar c = linha.at(i++);
                if (c != QLatin1Char('"')) {
                    atual += c;
                } else if (i < n && linha.at(i) == QLatin1Char('"')) {
                    atual += c;
                    ++i;
                } else {
                    break;
                }
            }
            // After the closing quote only ';' or the line's end may follow, so "a"x yields
            // nothing.
            if (i < n && linha.at(i) != SEPARADOR_CSV)
                return std::nullopt;
        } else {
            while (i < n && linha.at(i) != SEPARADOR_CSV)
                atual += linha.at(i++);
        }
        // A line that is empty or ends in ';' adds a last empty field: "a;" gives a and an empty
        // field.
        campos << atual;
        if (i >= n)
            return campos;
        ++i;   // the separator
    }
}
