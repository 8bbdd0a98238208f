// SPDX-License-Identifier: GPL-3.0-or-later
// Estado_Scan: the values the poll worker and the GUI thread share besides the
// slot tables: window refresh requests, the current address and write retry
// shown in traces, the sensor enable flags, the register map switches and the
// per-model message counters. Every one is an atomic, read and written
// without a lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

constexpr int ATUALIZA_EQUIPAMENTO_SIZE = 14;
// Window refresh requests: entry 1 RVA, 2 RVB, 3 RVC (set by the poll worker,
// consumed by the presentation timer).
extern std::array<std::atomic<bool>, ATUALIZA_EQUIPAMENTO_SIZE> Atualiza_Equipamento;
bool Atualiza_Equipamento_get(int entry);
void Atualiza_Equipamento_set(int entry, bool v);
// Atomically reads and clears a refresh request.
bool Atualiza_Equipamento_take(int entry);

extern std::atomic<int> Eddress_Show;
extern std::atomic<int> Retry_write;

extern std::array<std::atomic<int>, 3> STATUS_SENSOR_RVA;
extern std::array<std::atomic<int>, 4> STATUS_SENSOR_RVB;
extern std::array<std::atomic<int>, 9> STATUS_SENSOR_RVC;

extern std::atomic<bool> Set_Mapa_RVA, Set_Mapa_RVB, Set_Mapa_RVC;

using MsgCounter = std::atomic<std::uint64_t>;
extern MsgCounter Msg_RVA_TX, Msg_RVA_RX, Msg_RVA_Error;
extern MsgCounter Msg_RVB_TX, Msg_RVB_RX, Msg_RVB_Error;
extern MsgCounter Msg_RVC_TX, Msg_RVC_RX, Msg_RVC_Error;

// Puts both slot tables, every shared value and the diagnostic counters back
// to their start-up state (start of the program, and tests).
void Mapa_RS485_Reset();
