// SPDX-License-Identifier: GPL-3.0-or-later
// Estado_Scan: the values the poll worker and the GUI thread share besides the
// slot tables and each relay's own state (Rele): window refresh requests and
// the current address and write retry shown in traces. Every one is an
// atomic, read and written without a lock.
#pragma once

#include "Rele.h"

#include <atomic>

// Window refresh requests: entry k is the k-th relay of the site (1 RVA,
// 2 RVB, 3 RVC in the standard site); set by the poll worker, consumed by the
// presentation timer. Entry 0 and entries past the site are no relay's.
bool Atualiza_Equipamento_get(int entry);
void Atualiza_Equipamento_set(int entry, bool v);
// Atomically reads and clears a refresh request.
bool Atualiza_Equipamento_take(int entry);

extern std::atomic<int> Eddress_Show;
extern std::atomic<int> Retry_write;

// Puts both slot tables, every shared value, every relay's state and the
// diagnostic counters back
// to their start-up state (start of the program, and tests).
void Mapa_RS485_Reset();
