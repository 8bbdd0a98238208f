// SPDX-License-Identifier: GPL-3.0-or-later
#include "Firebase_Leitura.h"

#include "Registro_Temperatura.h"

#include <QJsonObject>

#include <cmath>

namespace calvetra {

namespace {

// Data-logger keys have the form "register: 28". Removing this prefix, with its one space, leaves
// "28" for Numero_Registro_Firebase.
const QString kPrefixoRegistro = QStringLiteral("register: ");

// A whole number within [minimo, maximo], compared as a double before any
// conversion: a cast of a value outside the target type is undefined.
std::optional<int> inteiroEntre(double d, int minimo, int maximo)
{
    // A fraction fails the floor test: 12.5 is refused and 12.0 gives 12.
    if (!(d >= minimo && d <= maximo) || std::floor(d) != d)
        return std::nullopt;   // NaN fails the first test
    return static_cast<int>(d);
}

} // namespace

std::optional<int> Valor_Registro_Firebase(const QJsonValue &v)
{
    // Only JSON numbers count: the string "12" is refused.
    if (!v.isDouble())
        return std::nullopt;
    return inteiroEntre(v.toDouble(), 0, 65535);
}

std::optional<int> Numero_Registro_Firebase(const QString &texto)
{
    // The five-character cap keeps n at 99999 or less, well inside int, before the 65535 check.
    // "0" passes, but "028" is refused.
    if (texto.isEmpty() || texto.size() > 5 || (texto.size() > 1 && texto.at(0) == QLatin1Char('0')))
        return std::nullopt;
    int n = 0;
    for (const QChar c : texto) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;   // a sign, a blank, a non-ASCII digit
        n = n * 10 + (c.unicode() - '0');
    }
    if (n > 65535)
        return std::nullopt;
    return n;
}

std::optional<double> Carimbo_Firebase(const QJsonValue &v)
{
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return std::nullopt;
    return v.toDouble();
}

std::optional<Status_Firebase> Le_Status_Firebase(const QJsonValue &no, int endereco)
{
    if (!no.isObject())
        return std::nullopt;
    const QJsonObject o = no.toObject();
    const std::optional<double> carimbo = Carimbo_Firebase(o.value(QStringLiteral("Timestamp")));
    if (!carimbo)
        return std::nullopt;
    Status_Firebase s;
    s.carimbo = *carimbo;
    // Every register entry takes the node's stamp. A key whose value is not a register value still
    // gives an entry, with an empty Value.
    for (auto it = o.begin(); it != o.end(); ++it) {
        const std::optional<int> registro = Numero_Registro_Firebase(it.key());
        if (!registro)
            continue;   // "Timestamp", and keys that only look like a register
        s.registros.push_back(Registro_Firebase{endereco, *registro, Valor_Registro_Firebase(it.value()), *carimbo});
    }
    return s;
}

std::optional<Historico_Firebase> Le_Datalogger_Firebase(const QJsonValue &no, int endereco)
{
    if (!no.isObject())
        return std::nullopt;
    Historico_Firebase h;
    const QJsonObject registros = no.toObject();
    for (auto r = registros.begin(); r != registros.end(); ++r) {
        const std::optional<int> registro =
            r.key().startsWith(kPrefixoRegistro) ? Numero_Registro_Firebase(r.key().mid(kPrefixoRegistro.size()))
                                                 : std::nullopt;
        // A key without the prefix, with a bad number, or whose value is not an object is refused
        // whole, under its own key.
        if (!registro || !r.value().isObject()) {
            h.recusados << r.key();
            continue;
        }
        const QJsonObject gravados = r.value().toObject();
        for (auto g = gravados.begin(); g != gravados.end(); ++g) {
            // A record that is not an object becomes an empty object, so it has no valor and is
            // refused.
            const QJsonObject rec = g.value().toObject();
            const std::optional<int> valor = Valor_Registro_Firebase(rec.value(QStringLiteral("valor")));
            const QJsonValue data = rec.value(QStringLiteral("data"));
            const double ms = data.toDouble(-1.0);
            if (!valor || *valor == kMarcaFalha || !data.isDouble() || !(ms >= 0 && ms <= kDataMaxima)) {
                h.recusados << r.key() + QLatin1Char('/') + g.key();
                continue;
            }
            // Milliseconds become seconds here, for example 5000 ms gives 5.0 s.
            h.linhas << QString::fromLatin1(Registro_Temperatura(endereco, *registro, *valor, ms / 1000.0));
        }
    }
    return h;
}

Carimbo Compara_Carimbo(double ultimo, double carimbo, double agora)
{
    // Checked before equality, so a far-ahead stamp equal to ultimo is still Futuro. With agora at
    // 10000, 13600 is accepted and 13601 is Futuro. A NaN ultimo never equals, so the first finite
    // stamp is Novo.
    if (carimbo > agora + kFuturoAceito)
        return Carimbo::Futuro;
    return carimbo == ultimo ? Carimbo::Repetido : Carimbo::Novo;
}

} // namespace calvetra
