// SPDX-License-Identifier: GPL-3.0-or-later
// Mensagens_MQTT: the topics and payloads the program publishes. Pure
// functions of values; the README lists every topic.
//
//   <prefixo>/status                          "online" / "offline" (retained; the last will)
//   <prefixo>/rele/<RVA-3>/temperatura/<n>    one good reading of sensor n (QoS 1)
//   <prefixo>/rele/<RVA-3>/estado             the relay's state (retained, QoS 1, on every change)
//   <prefixo>/eventos                         every journal event (QoS 1)
#pragma once

#include "Evento_Diario.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// "RVA-3": how a relay is named in its topics (model and address).
QString Nome_Rele_MQTT(int device, int endereco);

QByteArray Topico_Status(const QString &prefixo);
QByteArray Topico_Temperatura(const QString &prefixo, int device, int endereco, int sensor);
QByteArray Topico_Estado(const QString &prefixo, int device, int endereco);
QByteArray Topico_Eventos(const QString &prefixo);

// ISO 8601 in UTC with milliseconds: "2026-12-15T03:12:45.123Z".
QString Hora_ISO_UTC(double quando);

// {"valor":23.5,"sensor":1,"hora":"...Z","endereco":3,"modelo":"RVA"}
QByteArray Json_Temperatura(int device, int endereco, int sensor, double celsius, double quando);

// What a relay is doing, as its state message says it.
struct Estado_Rele {
    int device = 0;
    int endereco = 0;
    // "em_linha": answers and its values are fresh; "velho": it answered, but
    // not lately (the signals are its last known ones); "fora_de_linha": not
    // polled, or polled and never answered (no signals are given).
    QString ligacao;
    std::optional<double> ultimaLeitura;              // clock time of its last good read
    std::vector<std::pair<Tipo_Evento, int>> sinais;  // signals on: kind and sensor (0: the relay)
};
bool operator==(const Estado_Rele &a, const Estado_Rele &b);
inline bool operator!=(const Estado_Rele &a, const Estado_Rele &b) { return !(a == b); }

// {"modelo":"RVA","endereco":3,"ligacao":"em_linha","ultima_leitura":"...Z","desde":"...Z",
//  "alarme":[1],"contagem_desligamento":[],"desligamento":[],...,"ventilacao_forcada":false}
// Kinds with a sensor give the list of sensors on; the relay-wide kind gives
// true or false. Off line, the signals are left out. `desde`: when it became so.
QByteArray Json_Estado(const Estado_Rele &e, double desde);

// {"id":12,"hora":"...Z","modelo":"RVB","endereco":1,"sensor":2,"evento":"ALARME","estado":1,
//  "temperatura":142.3,"reconhece":null,"detalhe":""}
QByteArray Json_Evento(const Evento &e);
