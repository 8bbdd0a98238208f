// SPDX-License-Identifier: GPL-3.0-or-later
#include "Sinais_Status.h"

// Walks the model's status words in a fixed order and gives one entry per sensor bit of each word,
// plus forced cooling. Example: with 3 sensors and all seven words present, that is 21 sensor
// entries.
std::vector<Sinal_Status> Sinais_Status(const Modelo_Rele &m)
{
    const Campos_Modelo &c = m.campos;
    const struct {
        Tipo_Evento tipo;
        int slot;
    } palavras[] = {
        {Tipo_Evento::Alarme, c.stAta},           {Tipo_Evento::Contagem_Desligamento, c.stPreDes},
        {Tipo_Evento::Desligamento, c.stDta},     {Tipo_Evento::Ventilacao_GR1, c.stTar},
        {Tipo_Evento::Ventilacao_GR1, c.stTar1},  {Tipo_Evento::Ventilacao_GR2, c.stTar2},
        {Tipo_Evento::Falha_Sensor, c.stFalha},
    };
    std::vector<Sinal_Status> sinais;
    for (const auto &p : palavras) {
        // A negative slot marks a word the model lacks, so it adds no entries.
        if (p.slot < 0)
            continue;
        // Bit n-1 is sensor n.
        for (int s = 1; s <= m.sensors; ++s)
            sinais.push_back({p.tipo, p.slot, s - 1, s});
        // Forced cooling is matched by slot, so its entry follows the sensor bits of the word at
        // stTar.
        if (p.slot == c.stTar && c.bitForcada >= 0)
            sinais.push_back({Tipo_Evento::Ventilacao_Forcada, p.slot, c.bitForcada, 0});
    }
    return sinais;
}
