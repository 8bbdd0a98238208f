// SPDX-License-Identifier: GPL-3.0-or-later
// The Firebase readers on arbitrary bytes: the body parser, then the status,
// data-logger and time-stamp readers on whatever it gives, and the register
// key parser on the bytes as text. Whatever they take must be what they
// promise: register values 0..65535, register numbers in their exact decimal
// form, log lines of the record layout.
#include "Firebase_Leitura.h"
#include "Firebase_Rest.h"

#include <QJsonObject>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void exige(bool condicao)
{
    if (!condicao)
        std::abort();
}

void confereRegistros(const std::vector<Registro_Firebase> &registros)
{
    for (const Registro_Firebase &r : registros) {
        exige(calvetra::Numero_Registro_Firebase(QString::number(r.Registry)) == r.Registry);
        exige(!r.Value || (*r.Value >= 0 && *r.Value <= 65535));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));

    const QString texto = QString::fromUtf8(bytes);
    if (const std::optional<int> n = calvetra::Numero_Registro_Firebase(texto))
        exige(*n >= 0 && *n <= 65535 && QString::number(*n) == texto);

    const std::optional<QJsonValue> v = calvetra::Json_Firebase(bytes);
    if (!v)
        return 0;
    if (const std::optional<int> r = calvetra::Valor_Registro_Firebase(*v))
        exige(*r >= 0 && *r <= 65535 && v->toDouble() == *r);
    if (const std::optional<double> c = calvetra::Carimbo_Firebase(*v))
        (void)calvetra::Compara_Carimbo(0.0, *c, 1.7e9);
    if (const std::optional<calvetra::Status_Firebase> s = calvetra::Le_Status_Firebase(*v, 1)) {
        exige(std::isfinite(s->carimbo));
        confereRegistros(s->registros);
    }
    if (const std::optional<calvetra::Historico_Firebase> h = calvetra::Le_Datalogger_Firebase(*v, 1)) {
        for (const QString &linha : h->linhas)
            exige(linha.startsWith(QLatin1String("A1  ,R")) && linha.contains(QLatin1String(",V")) &&
                  linha.contains(QLatin1String(",T")));
    }
    // One level down too, where the gateway's nodes sit under the MAC id.
    if (v->isObject()) {
        const QJsonObject o = v->toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (const std::optional<calvetra::Status_Firebase> s = calvetra::Le_Status_Firebase(it.value(), 2))
                confereRegistros(s->registros);
            (void)calvetra::Le_Datalogger_Firebase(it.value(), 2);
        }
    }
    return 0;
}
