// SPDX-License-Identifier: GPL-3.0-or-later
#include "Versao_Programa.h"

#include <QStringList>

#include <algorithm>

std::optional<QVector<int>> Le_Versao(const QString &texto)
{
    // "1.0.10" gives {1, 0, 10}. Surrounding blanks are trimmed, but an empty text or "1..2"
    // yields an empty piece and is refused.
    const QStringList partes = texto.trimmed().split(QLatin1Char('.'));
    if (partes.isEmpty() || partes.size() > 8)
        return std::nullopt;
    QVector<int> numeros;
    for (const QString &p : partes) {
        // A piece has at most five digits, so it is at most 99999 and toInt cannot overflow.
        if (p.isEmpty() || p.size() > 5)
            return std::nullopt;
        for (const QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        numeros << p.toInt();
    }
    return numeros;
}

int Compara_Versoes(const QVector<int> &a, const QVector<int> &b)
{
    // Missing trailing pieces count as zero.
    const int n = std::max(a.size(), b.size());
    // Comparing {1, 0} with {1, 0, 0} pairs 0 with 0 in the third place and returns 0; {1, 0, 10}
    // is newer than {1, 0, 9}.
    for (int i = 0; i < n; ++i) {
        const int x = i < a.size() ? a[i] : 0;
        const int y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool Versao_Mais_Nova(const QString &candidata, const QString &atual)
{
    const auto c = Le_Versao(candidata);
    const auto a = Le_Versao(atual);
    return c && a && Compara_Versoes(*c, *a) > 0;
}
