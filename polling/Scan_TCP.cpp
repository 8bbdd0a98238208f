// SPDX-License-Identifier: GPL-3.0-or-later
#include "Scan_TCP.h"

#include "Clock.h"
#include "Defaut_Setup.h"
#include "Estado_Scan.h"
#include "Log_Comunicacao.h"
#include "Mapa_RS485.h"
#include "Registro_Slot.h"

#include <cstdio>

Scan_TCP::Scan_TCP(Barramento_TCP &bus, Log_Comunicacao &log, std::function<bool()> ativo)
    : bus_(bus), log_(log), ativo_(std::move(ativo))
{
}

bool Scan_TCP::Scan_Eddress_TCP()
{
    Retry_write = 3;
    const double passo = 0.001;
    Delay_Config = 0.0;
    if (!bus_.conectado())
        return false;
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
    if (reabrir_) {
        // Opened right before its first request, well inside the idle limit
        // of a fresh connection.
        reabrir_ = false;
        ++reaberturas;
        const bool aberta = bus_.reabre();
        std::printf("TCP: conexão reaberta%s\n", aberta ? "" : " sem sucesso");
    }
    Scan_Equipamentos_Write_TCP();
    if (!ativo_())
        return;
    calvetra::sleepFor(1.0);

    const std::optional<std::vector<int>> bloco = bus_.readHoldingRegistersMultiple(0, TOTAL_SCAN_EQUIPAMENTO);
    if (!bloco) {
        reabrir_ = true;
        std::printf("\033[1;31mTCP: falha na leitura do bloco\033[0m\n");
    }
    const double stamp = calvetra::now();
    for (int n = 0; n < TOTAL_SCAN_EQUIPAMENTO; ++n) {
        if (!Slot_Habilitado(n))
            continue;
        const int endereco = Read_Registro_RS485.get(n).Address;
        if (endereco != Eddress_Show.load())
            Eddress_Show = endereco;
        // A failed block fails every enabled slot once: each keeps its value.
        std::optional<int> valor;
        if (bloco)
            valor = Supervisorio_Modbus::readHoldingRegistersMax((*bloco)[n]).valor;
        Registra_Leitura(log_, n, valor, endereco, stamp, Msg_Error);
        log_.Set_Atualiza_Tela(endereco);
        if (!ativo_())
            return;
    }
    ++ciclos;
    if (aoFimDoCiclo)
        aoFimDoCiclo(calvetra::now() - inicio);
}

void Scan_TCP::Scan_Equipamentos_Write_TCP()
{
    const double stamp = calvetra::now();
    for (int n = 0; n < TOTAL_SCAN_EQUIPAMENTO_WRITE; ++n) {
        const WriteSlot w = Write_Registro_RS485.get(n);
        if (w.Flag) {
            Eddress_Show = w.Address;
            // The gateway's image is indexed by slot, not by the relay's register.
            const bool ok = bus_.WriteSingleRegister(n, w.Value);
            Registra_Escrita(log_, n, w, ok, stamp);
            if (!ok) {
                reabrir_ = true;
                calvetra::sleepFor(1.0);
            }
        }
        if (!ativo_())
            return;
    }
}
