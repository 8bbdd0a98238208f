// SPDX-License-Identifier: GPL-3.0-or-later
// Sinais_Status: what the bits of a relay's status words mean (alarm, trip
// count-down, trip, cooling per group, forced cooling, sensor failure), read
// from the model description. The device windows light their LEDs from these
// words; the event journal turns their changes into events. Widget-free.
#pragma once

#include "Modelo_Rele.h"

#include <vector>

// What an event of the journal is about. The status kinds are bits of the
// status words; the link kinds are states of the program's communication.
// Every kind but Reconhecimento has a start (rising) and an end (falling).
enum class Tipo_Evento {
    Alarme,
    Contagem_Desligamento,
    Desligamento,
    Ventilacao_GR1,
    Ventilacao_GR2,
    Ventilacao_Forcada,
    Falha_Sensor,
    Fora_De_Linha,          // the relay's values are too old: it does not answer
    Porta_Perdida,          // the serial line or TCP connection is gone
    Registro_Nao_Gravado,   // a temperature record could not be stored
    Dispositivo_Nao_Reconhecido,   // the device at a relay's address is not that relay
    Reconhecimento,         // an operator acknowledged an event
    Mensagens_Descartadas,  // queued MQTT messages dropped by the queue's limits (no end)
};

// One bit of one status word.
struct Sinal_Status {
    Tipo_Evento tipo;
    int slot;     // read slot of the word
    int bit;      // 0..15
    int sensor;   // 1..n, or 0 for the relay as a whole (forced cooling)
};

// Every status bit a model's windows show, word by word in the order alarm,
// trip count-down, trip, cooling, failure.
std::vector<Sinal_Status> Sinais_Status(const Modelo_Rele &m);
