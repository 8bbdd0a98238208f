// SPDX-License-Identifier: GPL-3.0-or-later
#include "Mensagens_MQTT.h"

#include "Modelo_Rele.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

QString codigoModelo(int device)
{
    const Modelo_Rele *m = modeloOuNada(device);
    return m ? QString::fromLatin1(m->code) : QString();
}

QByteArray compacto(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// One decimal, as the relays measure: 23.5, not 23.499999999999996.
double umaDecimal(double v) { return std::round(v * 10.0) / 10.0; }

} // namespace

QString Nome_Rele_MQTT(int device, int endereco) { return codigoModelo(device) + QLatin1Char('-') + QString::number(endereco); }

QByteArray Topico_Status(const QString &prefixo) { return (prefixo + QStringLiteral("/status")).toUtf8(); }

QByteArray Topico_Temperatura(const QString &prefixo, int device, int endereco, int sensor)
{
    return QStringLiteral("%1/rele/%2/temperatura/%3").arg(prefixo, Nome_Rele_MQTT(device, endereco)).arg(sensor).toUtf8();
}

QByteArray Topico_Estado(const QString &prefixo, int device, int endereco)
{
    return QStringLiteral("%1/rele/%2/estado").arg(prefixo, Nome_Rele_MQTT(device, endereco)).toUtf8();
}

QByteArray Topico_Eventos(const QString &prefixo) { return (prefixo + QStringLiteral("/eventos")).toUtf8(); }

QString Hora_ISO_UTC(double quando)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(quando * 1000.0)), Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QByteArray Json_Temperatura(int device, int endereco, int sensor, double celsius, double quando)
{
    return compacto(QJsonObject{{QStringLiteral("valor"), umaDecimal(celsius)},
                                {QStringLiteral("sensor"), sensor},
                                {QStringLiteral("hora"), Hora_ISO_UTC(quando)},
                                {QStringLiteral("endereco"), endereco},
                                {QStringLiteral("modelo"), codigoModelo(device)}});
}

bool operator==(const Estado_Rele &a, const Estado_Rele &b)
{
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
    if (m && e.ligacao != QLatin1String("fora_de_linha")) {
        // Every kind the model has is named, on or not, so a subscriber sees an end.
        for (const Sinal_Status &s : Sinais_Status(*m)) {
            const QString chave = Codigo_Evento(s.tipo).toLower();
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
