// SPDX-License-Identifier: GPL-3.0-or-later
// Registro_Slot: what every poll cycle (serial, TCP, Firebase) does with the
// outcome of one slot, so the three roads store, log and count alike.
// Poll worker thread only, except where a function says otherwise.
#pragma once

#include "Mapa_RS485.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>

class Log_Comunicacao;

// The end of the read slots that the road `via` (COM_RS485, COM_TCP,
// COM_Firebase) reads: every relay's over RS-485, and over Firebase for a
// site from the site file (each relay from its own node), while a gateway's
// image (Modbus TCP, Firebase for the standard site) holds slots 0..99 only
// (ScanControl::Parte_Indisponivel tells the rest). Any thread.
int Fim_Leitura_Via(const QString &via);
// Whether the road `via` reads slot n at all: below that end, and naming a
// quantity of its relay. Any thread.
bool Slot_Lido_Pela_Via(int n, const QString &via);

// A coloured console trace line for slot n.
void Traco_Slot(const char *cor, const char *oque, int n, const ReadSlot &r, const QString &msg, const int *valor);

// A read slot that is switched off: a write queued on it is dropped without a
// trace. True when the slot is enabled and is to be read.
bool Slot_Habilitado(int n);

// The outcome of reading read slot n (a value, or none for a failed read or the
// failure marker): the value stored, a "Read" line, a temperature record and a
// reply counted; or nothing stored, an "Error" line and a failure counted in
// `msgError` and for the relay. A record that cannot be stored is announced by
// the log and does not make the read a failure. Returns whether a value was
// read. `endereco` selects the relay's counters.
bool Registra_Leitura(Log_Comunicacao &log, int n, std::optional<int> valor, int endereco, double stamp,
                      std::atomic<std::uint64_t> &msgError);

// Registra_Leitura for a gateway's answer (Modbus TCP block, Firebase buffer):
// the shown address follows the slot's relay, and the relay's window is asked
// to refresh. Its temperature record carries the relay's own register number
// (Registro_Do_Rele), as the serial road's records do, whatever the gateway
// calls the register.
bool Registra_Leitura_Gateway(Log_Comunicacao &log, int n, std::optional<int> valor, int endereco, double stamp,
                              std::atomic<std::uint64_t> &msgError);

// How much higher than its table numbers a relay numbers its registers on the
// line: one on the relays that number their own registers, unless the settings
// name the older firmware; zero otherwise. Starting a relay over RS-485 gives
// its slots these numbers.
// `inicioRegistro` is the settings' register numbering selector.
int Deslocamento_Registros(int device, int inicioRegistro);
// The register number that the relay itself has for read slot n's quantity
// (the slot's own number when n names no quantity of a relay).
int Registro_Do_Rele(int n, int inicioRegistro);

// The outcome of sending write slot n's request `w` (as it was sent): success
// clears the request unless a newer one was queued meanwhile; failure spends
// one retry, or drops the request when none is left. Logs and traces it.
void Registra_Escrita(Log_Comunicacao &log, int n, const WriteSlot &w, bool ok, double stamp);
