// SPDX-License-Identifier: GPL-3.0-or-later
// The surroundings of a poll-cycle test: a fresh working directory, a fake
// clock installed, the slot tables reset with the relays' register maps and
// every model switched off. Link calvetra_registers to use it.
#pragma once

#include "Clock.h"
#include "Mapa_RS485.h"
#include "Modelo_Rele.h"
#include "Modelos.h"
#include "TestSupport.h"

struct Ambiente_Ciclo {
    TempWorkDir dir;
    calvetra::FakeClock clock{1765766400.0};
    calvetra::ScopedClock scoped{clock};

    Ambiente_Ciclo()
    {
        Mapa_RS485_Reset();
        Inicializa_Modelos();   // register numbers: the temperature records need them
        for (const Modelo_Rele *m : todosModelos())
            Habilita_Leitura_Modelo(m->device, false);
    }
};
