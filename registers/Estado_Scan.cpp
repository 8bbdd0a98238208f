// SPDX-License-Identifier: GPL-3.0-or-later
#include "Estado_Scan.h"

#include "Diagnostico.h"
#include "Mapa_RS485.h"

std::array<std::atomic<bool>, ATUALIZA_EQUIPAMENTO_SIZE> Atualiza_Equipamento;

static bool validEntry(int e) { return e >= 0 && e < ATUALIZA_EQUIPAMENTO_SIZE; }

bool Atualiza_Equipamento_get(int entry)
{
    return validEntry(entry) && Atualiza_Equipamento[static_cast<size_t>(entry)].load();
}

void Atualiza_Equipamento_set(int entry, bool v)
{
    if (validEntry(entry))
        Atualiza_Equipamento[static_cast<size_t>(entry)].store(v);
}

bool Atualiza_Equipamento_take(int entry)
{
    return validEntry(entry) && Atualiza_Equipamento[static_cast<size_t>(entry)].exchange(false);
}

std::atomic<int> Eddress_Show{9};
std::atomic<int> Retry_write{3};

std::array<std::atomic<int>, 3> STATUS_SENSOR_RVA;
std::array<std::atomic<int>, 4> STATUS_SENSOR_RVB;
std::array<std::atomic<int>, 9> STATUS_SENSOR_RVC;

std::atomic<bool> Set_Mapa_RVA{false}, Set_Mapa_RVB{false}, Set_Mapa_RVC{false};

MsgCounter Msg_RVA_TX{0}, Msg_RVA_RX{0}, Msg_RVA_Error{0};
MsgCounter Msg_RVB_TX{0}, Msg_RVB_RX{0}, Msg_RVB_Error{0};
MsgCounter Msg_RVC_TX{0}, Msg_RVC_RX{0}, Msg_RVC_Error{0};

namespace {
// The shared values alone: the tables start from their template by themselves.
void estadoInicial()
{
    for (auto &e : Atualiza_Equipamento)
        e.store(true);
    Eddress_Show = 9;
    Retry_write = 3;
    Diag::Error = 0;
    Diag::Scan = 0;
    for (auto &s : STATUS_SENSOR_RVA) s = 1;
    for (auto &s : STATUS_SENSOR_RVB) s = 1;
    for (auto &s : STATUS_SENSOR_RVC) s = 1;
    Set_Mapa_RVA = Set_Mapa_RVB = Set_Mapa_RVC = false;
    for (MsgCounter *c : {&Msg_RVA_TX, &Msg_RVA_RX, &Msg_RVA_Error, &Msg_RVB_TX, &Msg_RVB_RX,
                          &Msg_RVB_Error, &Msg_RVC_TX, &Msg_RVC_RX, &Msg_RVC_Error})
        c->store(0);
}

// Static initialisation of the shared state, before main.
struct Init {
    Init() { estadoInicial(); }
} g_init;
} // namespace

void Mapa_RS485_Reset()
{
    Read_Registro_RS485.reset();
    Write_Registro_RS485.reset();
    estadoInicial();
}
