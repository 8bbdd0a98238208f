// SPDX-License-Identifier: GPL-3.0-or-later
// Idade_Valor: what a read slot's value may be shown as. Log_Comunicacao
// judges it from the slot's own last good read; the windows, plots, register
// maps and the headless summary show it: a number as live only when Atual.
#pragma once

enum class Idade_Valor {
    Indisponivel,   // the road in use never reads this slot (a mirror gateway's range)
    Nunca_Lido,     // not read since start-up: the table's initial value is no reading
    Velho,          // read, but not lately, or its relay is not being polled
    Atual,          // read within the limit while its relay is polled
};
