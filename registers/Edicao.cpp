// SPDX-License-Identifier: GPL-3.0-or-later
#include "Edicao.h"

#include "Clock.h"
#include "Mapa_RS485.h"

// Stamps the hold with the current clock time, which Edicao_Permite_Atualizar later compares
// against TIMER_CHANGE.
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
        // The comparison is strict, so a 2.0 s old edit still blocks the refresh while a 2.5 s old
        // one is dropped.
        if (t - s.Time > TIMER_CHANGE)
            s.Write = false;   // stale edit: abandoned, the widget shows the slot again
        else
            allowed = false;
    });
    return allowed;
}

void Edicao_Conclui(int i, int w, int v, bool polled)
{
    // The read slot takes v even when polled is false and no write is queued.
    Read_Registro_RS485.modify(i, [v](ReadSlot &s) {
        s.Write = false;
        s.Value = v;
    });
    if (polled)
        Write_Registro_RS485.queue(w, v);
}
