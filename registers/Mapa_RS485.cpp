// SPDX-License-Identifier: GPL-3.0-or-later
#include "Mapa_RS485.h"

#include "Clock.h"

const QString Registro_Falha_RV = QStringLiteral("Falha");
const QString Mensagem_GR1_ON = QStringLiteral("Ventilação GR1 - On ");
const QString Mensagem_GR2_ON = QStringLiteral("Ventilação GR2 - On ");
const QString Mensagem_GR1_OFF = QStringLiteral("Ventilação GR1 - Off");
const QString Mensagem_GR2_OFF = QStringLiteral("Ventilação GR2 - Off");

const ReadSlot Read_Registro_Dic{};
const WriteSlot Write_Registro_Dic{};

std::mutex &tablesMutex()
{
    static std::mutex m;
    return m;
}

ReadTable Read_Registro_RS485;
WriteTable Write_Registro_RS485;

// ---------------------------------------------------------------- edit hold
void Edicao_Inicia(int i)
{
    const double t = calvetra::now();
    Read_Registro_RS485.modify(i, [t](ReadSlot &s) {
        s.Write = true;
        s.Time = t;
    });
}

bool Edicao_Permite_Atualizar(int i)
{
    const double t = calvetra::now();
    bool allowed = true;
    Read_Registro_RS485.modify(i, [&](ReadSlot &s) {
        if (!s.Write)
            return;
        if (t - s.Time > TIMER_CHANGE)
            s.Write = false;   // stale edit: abandoned, the widget shows the slot again
        else
            allowed = false;
    });
    return allowed;
}

void Edicao_Conclui(int i, int w, int v, bool polled)
{
    Read_Registro_RS485.modify(i, [v](ReadSlot &s) {
        s.Write = false;
        s.Value = v;
    });
    if (polled)
        Write_Registro_RS485.queue(w, v);
}

// ---------------------------------------------------------------- shared state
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

namespace Diag {
std::atomic<int> Error{0};
std::atomic<int> Scan{0};
}

std::array<std::atomic<int>, 3> STATUS_SENSOR_RVA;
std::array<std::atomic<int>, 4> STATUS_SENSOR_RVB;
std::array<std::atomic<int>, 9> STATUS_SENSOR_RVC;

std::atomic<bool> Set_Mapa_RVA{false}, Set_Mapa_RVB{false}, Set_Mapa_RVC{false};

MsgCounter Msg_RVA_TX{0}, Msg_RVA_RX{0}, Msg_RVA_Error{0};
MsgCounter Msg_RVB_TX{0}, Msg_RVB_RX{0}, Msg_RVB_Error{0};
MsgCounter Msg_RVC_TX{0}, Msg_RVC_RX{0}, Msg_RVC_Error{0};

void Mapa_RS485_Reset()
{
    Read_Registro_RS485.reset();
    Write_Registro_RS485.reset();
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

namespace {
// Static initialisation of the shared state, before main.
struct Init {
    Init() { Mapa_RS485_Reset(); }
} g_init;

const ModelInfo kRVA{EQ_RVA, "RVA", 3, Read_RVA, FIM_RVA_REGISTRO, DEFAULT_ADDRESS_RVA, LINHA_RVA, 1,
                     Read_RVA_TEMP_S1, 0, STATUS_SENSOR_RVA.data(),
                     &Msg_RVA_TX, &Msg_RVA_RX, &Msg_RVA_Error};
const ModelInfo kRVB{EQ_RVB, "RVB", 4, Read_RVB, FIM_RVB_REGISTRO, DEFAULT_ADDRESS_RVB, LINHA_RVB, 2,
                     Read_RVB_TEMP_S1, 0, STATUS_SENSOR_RVB.data(),
                     &Msg_RVB_TX, &Msg_RVB_RX, &Msg_RVB_Error};
const ModelInfo kRVC{EQ_RVC, "RVC", 9, Read_RVC, FIM_RVC_REGISTRO, DEFAULT_ADDRESS_RVC, LINHA_RVC, 3,
                     Read_RVC_TEMP_S1, 1000, STATUS_SENSOR_RVC.data(),
                     &Msg_RVC_TX, &Msg_RVC_RX, &Msg_RVC_Error};
const std::array<const ModelInfo *, 3> kAll{&kRVA, &kRVB, &kRVC};
} // namespace

const ModelInfo &modelInfo(int device)
{
    switch (device) {
    case EQ_RVB: return kRVB;
    case EQ_RVC: return kRVC;
    default: return kRVA;
    }
}

const ModelInfo *modelOfIndex(int index)
{
    for (const ModelInfo *m : kAll)
        if (index >= m->base && index < m->end)
            return m;
    return nullptr;
}

const std::array<const ModelInfo *, 3> &allModels() { return kAll; }
