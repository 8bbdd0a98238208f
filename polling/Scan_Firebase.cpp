// SPDX-License-Identifier: GPL-3.0-or-later
#include "Scan_Firebase.h"

#include "Clock.h"
#include "Firebase_Gateway.h"
#include "Firebase_Rest.h"
#include "Log_Comunicacao.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "Registro_Slot.h"

#include <cstdio>

Scan_Firebase::Scan_Firebase(Canal_Firebase &canal, Log_Comunicacao &log, Pedidos_Historico &pedidoHistorico,
                             std::function<bool()> ativo)
    : canal_(canal), log_(log), pedidoHistorico_(pedidoHistorico), ativo_(std::move(ativo))
{
}

void Scan_Firebase::Scan_Eddress_Firebase()
{
    // A Stop ends the run within a fraction of a second: a request in
    // progress is aborted and every wait looks at the run flag.
    calvetra::Parada_Firebase parada([this] { return !ativo_(); });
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
        } else if (calvetra::Espera_Firebase(0.5)) {
            Scan_Equipamentos_Write_Firebase();
        }
    }
    std::fflush(stdout);
}

void Scan_Firebase::Scan_Equipamentos_Firebase()
{
    const double inicio = calvetra::now();
    Ciclo_Medido medida(log_);
    if (std::vector<Rele *> pedidos = pedidoHistorico_.toma(); !pedidos.empty()) {
        // A history request takes this cycle's place; the next one reads
        // registers. Each device's data logger is fetched once, for every
        // relay that asked for it.
        while (!pedidos.empty()) {
            const int endereco = canal_.Endereco_Historico(*pedidos.front());
            QString motivo;
            const bool ok = canal_.Atualiza_Log_Firebase(endereco, motivo);
            if (!ok && !ativo_()) {
                for (Rele *r : pedidos)
                    r->historico = true;   // cut short by Stop: served by the next run
                return;
            }
            if (!ok)
                log_.avisa(QStringLiteral("Histórico Firebase do endereço %1 não atualizado, o arquivo anterior foi "
                                          "mantido: %2")
                               .arg(endereco)
                               .arg(motivo));
            std::vector<Rele *> outros;
            for (Rele *r : pedidos) {
                if (canal_.Endereco_Historico(*r) != endereco)
                    outros.push_back(r);
                else if (aoHistorico)
                    aoHistorico(r->id, ok ? QString() : motivo);
            }
            pedidos = std::move(outros);
        }
        return;
    }

    const std::vector<Registro_Firebase> buffer = canal_.Read_Holding_Firebase();
    if (!ativo_())
        return;   // cut short by Stop: no reading, and no failure either
    // A gateway condition (a clock far ahead, a refused sign-in) is told once
    // while it lasts.
    const QString aviso = canal_.Aviso_Firebase();
    if (aviso != avisoDado_) {
        if (!aviso.isEmpty())
            log_.avisa(aviso);
        if (aoAvisoGateway)
            aoAvisoGateway(aviso);
    }
    avisoDado_ = aviso;
    // The values are as old as the answer, not as the cycle.
    const double lidoEm = calvetra::now();
    if (aoEstadoGateway)
        aoEstadoGateway(canal_.Error_Gateway());
    const int fim = Fim_Leitura_Via(COM_Firebase);
    for (int n = 0; n < fim; ++n) {
        if (!Slot_Habilitado(n) || !Registro_Da_Leitura(n))
            continue;   // off, or naming no quantity of its relay
        const ReadSlot r = Read_Registro_RS485.get(n);
        // No entry (stale or unreachable data, another relay) or the failure marker: a failed read.
        const std::optional<Leitura_Registro> v =
            Gateway_Firebase::Verifica_Firabase_Registers(buffer, r.Address, r.Registry);
        Registra_Leitura_Gateway(log_, n, v ? v->valor : std::nullopt, r.Address, lidoEm, Msg_Error);
        if (!ativo_())
            return;
    }
    ++ciclos;
    medida.termina();
    if (aoFimDoCiclo)
        aoFimDoCiclo(calvetra::now() - inicio);
}

void Scan_Firebase::Scan_Equipamentos_Write_Firebase()
{
    const double stamp = calvetra::now();
    const int fim = Fim_Leitura_Via(COM_Firebase);
    for (int n = 0; n < fim; ++n) {
        const WriteSlot w = Write_Registro_RS485.get(n);
        if (w.Flag) {
            const bool ok = canal_.WriteSingleRegister_Firebase(w.Address, w.Registry, w.Value);
            Registra_Escrita(log_, n, w, ok, stamp);
            if (!ok)
                calvetra::Espera_Firebase(1.0);
        }
        if (!ativo_())
            return;
    }
}
