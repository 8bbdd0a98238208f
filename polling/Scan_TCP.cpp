// SPDX-License-Identifier: GPL-3.0-or-later
#include "Scan_TCP.h"

#include "Clock.h"
#include "Transporte_Modbus.h"
#include "Estado_Scan.h"
#include "Log_Comunicacao.h"
#include "Mapa_RS485.h"
#include "Registro_Slot.h"

#include <cstdio>

Scan_TCP::Scan_TCP(Barramento_TCP &bus, Log_Comunicacao &log, std::function<bool()> ativo)
    : bus_(bus), log_(log), ativo_(std::move(ativo)),
      religacao_(QStringLiteral("gateway Modbus TCP"), Religacao::encaminha(aoAviso), Religacao::encaminha(aoLigacao))
{
}

void Scan_TCP::perdeu(const QString &why)
{
    reabrir_ = true;
    religacao_.perdeu(why);
}

bool Scan_TCP::Scan_Eddress_TCP()
{
    Retry_write = 3;
    const double passo = 0.001;
    Delay_Config = 0.0;
    if (!bus_.conectado())
        return false;
    religacao_.abriu();
    const double periodo = bus_.periodo();

    while (ativo_()) {
        const double inicio = calvetra::now();
        if (inicio - Delay_Config > periodo) {
            Delay_Config = inicio;
            Scan_Equipamentos_TCP();
        }
        do {
            calvetra::sleepFor(passo);
        } while (calvetra::now() - inicio < passo);
    }
    std::fflush(stdout);
    return true;
}

void Scan_TCP::Scan_Equipamentos_TCP()
{
    const double inicio = calvetra::now();
    Ciclo_Medido medida(log_);
    if (reabrir_) {
        // Still backing off after failed reopenings: no request on a closed
        // connection; the relays' values age and show it.
        if (religacao_.esperaAteTentar() > 0.0)
            return;
        // Opened right before its first request, well inside the idle limit
        // of a fresh connection.
        ++reaberturas;
        if (!bus_.reabre()) {
            religacao_.falhou(QStringLiteral("a conexão não abre"));
            return;
        }
        reabrir_ = false;
        religacao_.abriu();
    }
    Scan_Equipamentos_Write_TCP();
    if (!ativo_())
        return;
    calvetra::sleepFor(1.0);

    const std::optional<std::vector<int>> bloco = bus_.readHoldingRegistersMultiple(0, TOTAL_SCAN_EQUIPAMENTO);
    if (!bloco) {
        std::printf("\033[1;31mTCP: falha na leitura do bloco\033[0m\n");
        perdeu(QStringLiteral("falha na leitura do bloco"));
    } else {
        religacao_.respondeu();
    }
    const double stamp = calvetra::now();
    // The relays' slots the gateway's image holds (registers 0..99 = slots 0..99).
    const int fim = Fim_Leitura_Via(COM_TCP);
    for (int n = 0; n < fim; ++n) {
        if (!Slot_Habilitado(n))
            continue;
        // A failed block fails every enabled slot once: each keeps its value.
        std::optional<int> valor;
        if (bloco)
            valor = Transporte_Modbus::readHoldingRegistersMax((*bloco)[n]).valor;
        Registra_Leitura_Gateway(log_, n, valor, Read_Registro_RS485.get(n).Address, stamp, Msg_Error);
        if (!ativo_())
            return;
    }
    ++ciclos;
    medida.termina();
    if (aoFimDoCiclo)
        aoFimDoCiclo(calvetra::now() - inicio);
}

void Scan_TCP::Scan_Equipamentos_Write_TCP()
{
    const double stamp = calvetra::now();
    const int fim = Fim_Leitura_Via(COM_TCP);
    for (int n = 0; n < fim; ++n) {
        const WriteSlot w = Write_Registro_RS485.get(n);
        if (w.Flag) {
            Eddress_Show = w.Address;
            // The gateway's image is indexed by slot, not by the relay's register.
            const bool ok = bus_.WriteSingleRegister(n, w.Value);
            Registra_Escrita(log_, n, w, ok, stamp);
            if (!ok) {
                perdeu(QStringLiteral("falha na escrita"));
                calvetra::sleepFor(1.0);
            }
        }
        if (!ativo_())
            return;
    }
}
