// SPDX-License-Identifier: GPL-3.0-or-later
#include "Mensagens_MQTT.h"

#include "Data_ISO.h"

#include "Modelo_Rele.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// An unknown device gives an empty code, so its relay name becomes "-<address>".
QString codigoModelo(int device)
{
    const Modelo_Rele *m = modeloOuNada(device);
    return m ? QString::fromLatin1(m->code) : QString();
}

QByteArray compacto(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// One decimal, as the relays measure: 23.5, not 23.499999999999996.
double umaDecimal(double v) { return std::round(v * 10.0) / 10.0; }

// The readings' texts, written without the JSON writer and the date formatter
// (each reading makes one payload and one topic).

// `v` in decimal into `s`; returns its length.
std::size_t inteiro(char *s, long long v)
{
    char tmp[24];
    std::size_t n = 0;
    // The magnitude is negated as unsigned, so the most negative long long works too; its
    // magnitude doesn't fit in a signed value.
    unsigned long long u = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    // Digits come out least significant first and are reversed below. The do-while makes 0 write
    // "0".
    do {
        tmp[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    std::size_t k = 0;
    if (v < 0)
        s[k++] = '-';
    while (n)
        s[k++] = tmp[--n];
    return k;
}

// Tenths as the shortest decimal: 235 -> "23.5", 230 -> "23", -5 -> "-0.5".
std::size_t umaDecimalTexto(char *s, long long decimos)
{
    // Division truncates toward zero: -5 gives inteiros 0 and resto -5, so the minus sign is
    // written by hand. -235 gives -23 and -5, and inteiro writes the sign, giving "-23.5".
    const long long inteiros = decimos / 10, resto = decimos % 10;
    std::size_t k = 0;
    if (decimos < 0 && inteiros == 0)
        s[k++] = '-';
    k += inteiro(s + k, inteiros);
    if (resto != 0) {
        s[k++] = '.';
        s[k++] = static_cast<char>('0' + (resto < 0 ? -resto : resto));
    }
    return k;
}

// The buffer is exactly this many characters and has no terminator, so it is always copied with an
// explicit length.
constexpr int kTamanhoHora = 24;   // "2026-12-15T03:12:45.123Z"

// `quando` as "yyyy-MM-ddTHH:mm:ss.zzzZ" in `s` (kTamanhoHora characters), for
// the years 1970 to 9999; false outside them.
bool horaIso(char *s, double quando)
{
    // The negated test also rejects NaN. The upper bound is the end of year 9999 in milliseconds,
    // matching the stated range.
    const double ms = std::round(quando * 1000.0);
    if (!(ms >= 0.0 && ms < 253402300800000.0) || !Escreve_Data_ISO(s, static_cast<qint64>(ms)))
        return false;
    s[23] = 'Z';
    return true;
}

// A model code that goes into a JSON string as it is.
bool codigoSimples(const char *c)
{
    // Only ASCII letters, digits and underscore are accepted, none of which need escaping in a
    // JSON string. An empty code passes.
    for (; *c; ++c)
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_'))
            return false;
    return true;
}

} // namespace

QString Nome_Rele_MQTT(int device, int endereco) { return codigoModelo(device) + QLatin1Char('-') + QString::number(endereco); }

QByteArray Topico_Status(const QString &prefixo) { return (prefixo + QStringLiteral("/status")).toUtf8(); }

QByteArray Topico_Temperatura(const QString &prefixo, int device, int endereco, int sensor)
{
    // One per reading: put together straight (a '%' in the prefix is text,
    // never a placeholder).
    const Modelo_Rele *m = modeloOuNada(device);
    QByteArray t = prefixo.toUtf8();
    t.reserve(t.size() + 40);
    // An unknown model leaves the code empty, which gives "/rele/-3/...".
    t.append("/rele/").append(m ? m->code : "").append('-');
    // Twelve characters hold any int with its sign, and the buffer is reused for the sensor
    // number.
    char numero[12];
    t.append(numero, static_cast<int>(inteiro(numero, endereco)));
    t.append("/temperatura/");
    t.append(numero, static_cast<int>(inteiro(numero, sensor)));
    return t;
}

QByteArray Topico_Estado(const QString &prefixo, int device, int endereco)
{
    // The two-argument arg substitutes in a single pass, so a "%1" inside the prefix isn't
    // replaced again.
    return QStringLiteral("%1/rele/%2/estado").arg(prefixo, Nome_Rele_MQTT(device, endereco)).toUtf8();
}

QByteArray Topico_Eventos(const QString &prefixo) { return (prefixo + QStringLiteral("/eventos")).toUtf8(); }

QString Hora_ISO_UTC(double quando)
{
    char hora[kTamanhoHora];
    // Times outside 1970 to 9999, including negative ones, fall back to QDateTime.
    if (horaIso(hora, quando))
        return QString::fromLatin1(hora, kTamanhoHora);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(quando * 1000.0)), Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QByteArray Json_Temperatura(int device, int endereco, int sensor, double celsius, double quando)
{
    // One per reading, on the poll worker: written straight, byte for byte
    // what the JSON writer gives (keys in its order), which still writes the
    // rare value out of the ranges below.
    const Modelo_Rele *m = modeloOuNada(device);
    // The fast path needs a finite value under a million tenths (so the cast is exact), a time in
    // range and a plain model code. Otherwise the JSON writer is used.
    const double decimos = std::round(celsius * 10.0);
    char hora[kTamanhoHora];
    if (std::isfinite(decimos) && std::fabs(decimos) < 1e6 && horaIso(hora, quando) && (!m || codigoSimples(m->code))) {
        char numero[24];
        QByteArray j;
        j.reserve(96);
        j.append("{\"endereco\":").append(numero, static_cast<int>(inteiro(numero, endereco)));
        j.append(",\"hora\":\"").append(hora, kTamanhoHora);
        j.append("\",\"modelo\":\"").append(m ? m->code : "");
        j.append("\",\"sensor\":").append(numero, static_cast<int>(inteiro(numero, sensor)));
        // For example, 23.46 °C rounds to 235 tenths, which is written as 23.5.
        j.append(",\"valor\":").append(numero, static_cast<int>(umaDecimalTexto(numero, static_cast<long long>(decimos))));
        j.append('}');
        return j;
    }
    // QJsonObject keeps its keys sorted, so this output matches the alphabetical order written by
    // hand above.
    return compacto(QJsonObject{{QStringLiteral("valor"), umaDecimal(celsius)},
                                {QStringLiteral("sensor"), sensor},
                                {QStringLiteral("hora"), Hora_ISO_UTC(quando)},
                                {QStringLiteral("endereco"), endereco},
                                {QStringLiteral("modelo"), codigoModelo(device)}});
}

bool operator==(const Estado_Rele &a, const Estado_Rele &b)
{
    // ultimaLeitura is left out of the comparison, so a new read time alone doesn't republish a
    // state.
    return a.device == b.device && a.endereco == b.endereco && a.ligacao == b.ligacao && a.sinais == b.sinais;
}

QByteArray Json_Estado(const Estado_Rele &e, double desde)
{
    QJsonObject o{{QStringLiteral("modelo"), codigoModelo(e.device)},
                  {QStringLiteral("endereco"), e.endereco},
                  {QStringLiteral("ligacao"), e.ligacao},
                  {QStringLiteral("desde"), Hora_ISO_UTC(desde)},
                  {QStringLiteral("ultima_leitura"),
                   e.ultimaLeitura ? QJsonValue(Hora_ISO_UTC(*e.ultimaLeitura)) : QJsonValue(QJsonValue::Null)}};
    const Modelo_Rele *m = modeloOuNada(e.device);
    // Off line, the signal keys are omitted completely.
    if (m && e.ligacao != QLatin1String("fora_de_linha")) {
        // Every kind the model has is named, on or not, so a subscriber sees an end.
        for (const Sinal_Status &s : Sinais_Status(*m)) {
            const QString chave = Codigo_Evento(s.tipo).toLower();
            // Relay-wide kinds start as false and per-sensor kinds as an empty array. The
            // `contains` check stops a second sensor of the same kind from resetting its array.
            if (s.sensor == 0)
                o.insert(chave, false);
            else if (!o.contains(chave))
                o.insert(chave, QJsonArray());
        }
        for (const auto &[tipo, sensor] : e.sinais) {
            const QString chave = Codigo_Evento(tipo).toLower();
            if (sensor == 0) {
                o.insert(chave, true);
            } else {
                // value() returns a copy, so the array is extended and then stored back. Sensors
                // appear in the order of `e.sinais`.
                QJsonArray a = o.value(chave).toArray();
                a.append(sensor);
                o.insert(chave, a);
            }
        }
    }
    return compacto(o);
}

QByteArray Json_Evento(const Evento &e)
{
    const auto ouNulo = [](bool tem, const QJsonValue &v) { return tem ? v : QJsonValue(QJsonValue::Null); };
    // Acknowledgements carry "reconhece" and a null "estado"; every other event has the opposite.
    const bool reconhecimento = e.tipo == Tipo_Evento::Reconhecimento;
    return compacto(QJsonObject{
        {QStringLiteral("id"), static_cast<double>(e.id)},
        {QStringLiteral("hora"), Hora_ISO_UTC(e.quando)},
        {QStringLiteral("modelo"), ouNulo(e.device != 0, codigoModelo(e.device))},
        {QStringLiteral("endereco"), ouNulo(e.device != 0, e.endereco)},
        {QStringLiteral("sensor"), ouNulo(e.sensor != 0, e.sensor)},
        {QStringLiteral("evento"), Codigo_Evento(e.tipo)},
        {QStringLiteral("estado"), ouNulo(!reconhecimento, e.ativo ? 1 : 0)},
        {QStringLiteral("temperatura"), ouNulo(e.temperatura.has_value(), umaDecimal(e.temperatura.value_or(0)))},
        {QStringLiteral("reconhece"), ouNulo(reconhecimento, static_cast<double>(e.reconhece))},
        {QStringLiteral("detalhe"), e.detalhe},
    });
}
