// SPDX-License-Identifier: GPL-3.0-or-later
#include "Scan_Serial.h"

#include "Clock.h"
#include "Log_Comunicacao.h"
#include "Modelos.h"
#include "Registro_Slot.h"

#include <cstdio>

Scan_Serial::Scan_Serial(Barramento_Serial &bus, Log_Comunicacao &log, std::function<bool()> ativo)
    : bus_(bus), log_(log), ativo_(std::move(ativo))
{
}

bool Scan_Serial::Scan_Eddress_Serial()
{
    Retry_write = 3;
    // No relay yet: the first read of the scan switches the bus to its slot's
    // own address, so it never goes to an address a window applied meanwhile.
    Eddress_Show = 255;
    const double passo = 0.001;
    Delay_Config = 0.0;
    const double periodo = bus_.periodo();
    if (!bus_.conect_Serial())
        return false;

    while (ativo_()) {
        const double inicio = calvetra::now();
        if (inicio - Delay_Config > periodo) {
            Delay_Config = inicio;
            Scan_Equipamentos_Serial();
        } else {
            Scan_Equipamentos_Write_Serial();
        }
        // Pace the loop: sleep, never spin.
        do {
            calvetra::sleepFor(passo);
        } while (calvetra::now() - inicio < passo);
    }
    std::fflush(stdout);
    return true;
}

void Scan_Serial::Scan_Equipamentos_Serial()
{
    const double inicio = calvetra::now();
    Scan_Equipamentos_Write_Serial();
    const double stamp = calvetra::now();

    for (int n = 0; n < FIM_SCAN_SERIAL; ++n) {
        if (!Slot_Habilitado(n))
            continue;
        // A slot that names no quantity of its relay has nothing to read.
        if (!Registro_Da_Leitura(n))
            continue;

        // Writes first: a pending write anywhere goes before this read.
        const int pendente = Write_Registro_RS485.primeiroPendente(0, FIM_SCAN_SERIAL);
        if (pendente >= 0) {
            Write_Registro_RS485.modify(pendente, [](WriteSlot &w) { --w.Retry; });
            Scan_Equipamentos_Write_Serial();
            calvetra::sleepFor(0.5);
            Eddress_Show = 255;
        }

        const bool escritaPendente = Write_Registro_RS485.flag(n);
        if (!escritaPendente) {
            lerSlot(n, stamp);
        } else if (Retry_write.load() == 0) {
            Write_Registro_RS485.modify(n, [](WriteSlot &w) { w.Flag = false; });
            const ReadSlot r = Read_Registro_RS485.get(n);
            Traco_Slot("\033[1;33m", "Cancel", n, r, Write_Registro_RS485.get(n).Msg, nullptr);
            log_.Stamp_Log_Status(QStringLiteral("Error"), n, stamp);
        } else {
            --Retry_write;
            return;   // the next cycle starts with a write pass
        }

        log_.Set_Atualiza_Tela(Eddress_Show.load());
        if (!ativo_())
            return;
    }
    ++ciclos;
    if (aoFimDoCiclo)
        aoFimDoCiclo(calvetra::now() - inicio);
}

bool Scan_Serial::lerSlot(int n, double stamp)
{
    const ReadSlot r = Read_Registro_RS485.get(n);
    if (r.Address != Eddress_Show.load()) {
        bus_.config_Address_Read(r.Address, r.InterDevice);
        Eddress_Show = r.Address;
    }
    calvetra::sleepFor(r.Sleep);

    int valor = 0;
    std::optional<int> lido;
    if (bus_.readHoldingRegistersSingle(r.Registry, valor))
        lido = valor;
    const bool ok = Registra_Leitura(log_, n, lido, Eddress_Show.load(), stamp, Msg_Error);
    if (!ok) {
        // Drain what is left on the line before the next request.
        calvetra::sleepFor(1.0);
        bus_.Limpa_Buffer();
    }
    return ok;
}

void Scan_Serial::Scan_Equipamentos_Write_Serial()
{
    const double stamp = calvetra::now();
    for (int n = 0; n < FIM_SCAN_SERIAL; ++n) {
        WriteSlot w = Write_Registro_RS485.get(n);
        if (w.Flag) {
            Eddress_Show = w.Address;
            bus_.config_Address_Write(w.Address);
            // The request may have been dropped meanwhile; take the latest value.
            w = Write_Registro_RS485.get(n);
            if (w.Flag) {
                const bool ok = bus_.WriteSingleRegister(w.Registry, w.Value);
                Registra_Escrita(log_, n, w, ok, stamp);
                if (!ok)
                    calvetra::sleepFor(1.0);
            }
        }
        if (!ativo_())
            return;
    }
}
