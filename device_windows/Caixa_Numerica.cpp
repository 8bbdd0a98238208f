// SPDX-License-Identifier: GPL-3.0-or-later
#include "Caixa_Numerica.h"

#include <cmath>

namespace {

// Digits before the separator: more than any field's range needs, few enough
// that a held key cannot fill the field.
constexpr int MAX_DIGITOS = 9;

struct Numero {
    bool forma = false;   // the text has the shape of a number (maybe unfinished)
    bool longo = false;   // digits only, but more of them than any field takes
    bool completo = false;
    double valor = 0.0;
    int decimais = 0;
};

Numero analisa(const QString &texto)
{
    Numero n;
    const QString t = texto.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    int inteiros = 0, separadores = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128) {
            if (separadores == 0)
                ++inteiros;
            else
                ++n.decimais;
        } else if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            ++separadores;
        } else {
            return n;
        }
    }
    if (separadores > 1)
        return n;
    if (inteiros > MAX_DIGITOS) {
        n.longo = true;
        return n;
    }
    n.forma = true;
    if (inteiros + n.decimais == 0)
        return n;   // empty, a sign or a lone separator: unfinished
    QString c = t;
    c.replace(QLatin1Char(','), QLatin1Char('.'));
    n.valor = c.toDouble(&n.completo);
    return n;
}

QString limite(double v, int decimais) { return QString::number(v, 'f', decimais); }

} // namespace

double Le_Numero(const QString &texto, bool *ok)
{
    const Numero n = analisa(texto);
    if (ok)
        *ok = n.forma && n.completo;
    return n.forma && n.completo ? n.valor : 0.0;
}

QValidator::State Valida_Numero(const QString &texto, int decimais, double minimo, double maximo)
{
    const Numero n = analisa(texto);
    if (!n.forma || n.decimais > decimais)
        return QValidator::Invalid;
    if (texto.trimmed().startsWith(QLatin1Char('-')) && minimo >= 0)
        return QValidator::Invalid;
    if (!n.completo)
        return QValidator::Intermediate;
    return n.valor >= minimo && n.valor <= maximo ? QValidator::Acceptable : QValidator::Intermediate;
}

QString Motivo_Recusa(const QString &texto, int decimais, double minimo, double maximo)
{
    const QString faixa = QStringLiteral("(%1 a %2)").arg(limite(minimo, decimais), limite(maximo, decimais));
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return QStringLiteral("Valor vazio: digite um número ") + faixa;
    const Numero n = analisa(t);
    // A number too long to read is a number out of range, not "not a number".
    if (n.longo)
        return QStringLiteral("Valor fora da faixa: %1 ").arg(t) + faixa;
    if (!n.forma || !n.completo)
        return QStringLiteral("Valor inválido: \"%1\"; digite um número ").arg(t) + faixa;
    if (n.decimais > decimais)
        return QStringLiteral("Valor inválido: %1; ").arg(t)
               + (decimais == 0 ? QStringLiteral("digite um número inteiro ")
                                : QStringLiteral("no máximo %1 casas decimais ").arg(decimais))
               + faixa;
    if (n.valor < minimo || n.valor > maximo)
        return QStringLiteral("Valor fora da faixa: %1 ").arg(t) + faixa;
    return QString();
}

// ---------------------------------------------------------------- boxes
double Caixa_Decimal::valueFromText(const QString &text) const
{
    bool ok = false;
    const double v = Le_Numero(text, &ok);
    return ok ? v : value();
}

int Caixa_Inteira::valueFromText(const QString &text) const
{
    bool ok = false;
    const double v = Le_Numero(text, &ok);
    return ok ? static_cast<int>(std::lround(v)) : value();
}
