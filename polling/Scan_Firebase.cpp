// SPDX-License-Identifier: GPL-3.0-or-later
#include "Scan_Firebase.h"

#include "Clock.h"
#include "Log_Comunicacao.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "Registro_Slot.h"

#include <cstdio>

Scan_Firebase::Scan_Firebase(Canal_Firebase &canal, Log_Comunicacao &log, std::atomic<int> &pedidoHistorico,
                             std::function<bool()> ativo)
    : canal_(canal), log_(log), pedidoHistorico_(pedidoHistorico), ativo_(std::move(ativo))
{
}

void Scan_Firebase::Scan_Eddress_Firebase()
{
    Retry_write = 3;
    const double passo = 0.001;
    Delay_Config = 0.0;
    const double periodo = canal_.periodo();

    while (ativo_()) {
        const double inicio = calvetra::now();
        if (inicio - Delay_Config > periodo) {
            Delay_Config = inicio;
            Scan_Equipamentos_Firebase();
            do {
                calvetra::sleepFor(passo);
            } while (calvetra::now() - inicio < passo);
        } else {
            calvetra::sleepFor(0.5);
            Scan_Equipamentos_Write_Firebase();
        }
    }
    std::fflush(stdout);
}

void Scan_Firebase::Scan_Equipamentos_Firebase()
{
    const double inicio = calvetra::now();
    const int pedido = pedidoHistorico_.load();
    if (pedido != 0) {
        // A history request takes this cycle's place; the next one reads registers.
        canal_.Atualiza_Log_Firebase();
        if (aoHistorico)
            aoHistorico(pedido);
        pedidoHistorico_ = 0;
        return;
    }

    const std::vector<Registro_Firebase> buffer = canal_.Read_Holding_Firebase();
    // The values are as old as the answer, not as the cycle.
    const double lidoEm = calvetra::now();
    if (aoEstadoGateway)
        aoEstadoGateway(canal_.Error_Gateway());
    for (int n = 0; n < TOTAL_SCAN_EQUIPAMENTO; ++n) {
        if (!Slot_Habilitado(n) || !Registro_Da_Leitura(n))
            continue;   // off, or naming no quantity of its relay
        const ReadSlot r = Read_Registro_RS485.get(n);
        // No entry (stale or unreachable data, another relay) or the failure marker: a failed read.
        const std::optional<Leitura_Registro> v =
            Supervisorio_Modbus::Verifica_Firabase_Registers(buffer, r.Address, r.Registry);
        Registra_Leitura_Gateway(log_, n, v ? v->valor : std::nullopt, r.Address, lidoEm, Msg_Error);
        if (!ativo_())
            return;
    }
    ++ciclos;
    if (aoFimDoCiclo)
        aoFimDoCiclo(calvetra::now() - inicio);
}

void Scan_Firebase::Scan_Equipamentos_Write_Firebase()
{
    const double stamp = calvetra::now();
    for (int n = 0; n < TOTAL_SCAN_EQUIPAMENTO_WRITE; ++n) {
        const WriteSlot w = Write_Registro_RS485.get(n);
        if (w.Flag) {
            const bool ok = canal_.WriteSingleRegister_Firebase(w.Address, w.Registry, w.Value);
            Registra_Escrita(log_, n, w, ok, stamp);
            if (!ok)
                calvetra::sleepFor(1.0);
        }
        if (!ativo_())
            return;
    }
}
