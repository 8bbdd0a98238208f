// SPDX-License-Identifier: GPL-3.0-or-later
#include "Eq_03_RVC.h"

#include <iterator>

namespace {

// The RVC register map, in slot order. Columns as in Eq_01_RVA. RVC slots keep
// the template's description and parameter flag, and its write slots keep the
// template's console text. Read slot 121 names no quantity (the firmware is read
// at 122 and written at 121).
const GrupoRegistros kGrupos[] = {
    {"ATA_S%1", 9, Read_RVC_ATA_S1, Write_RVC_ATA_S1, Address_RVC_ATA_S1, "ATA - Sensor %1",
     nullptr, true, 2400, true, false},
    {"HDA", 0, Read_RVC_HDA, Write_RVC_HDA, Address_RVC_HDA, "HDA - Histerese Alarme",
     nullptr, true, 100, true, false},
    {"DTA_S%1", 9, Read_RVC_DTA_S1, Write_RVC_DTA_S1, Address_RVC_DTA_S1, "DTA - Sensor %1",
     nullptr, true, 2500, true, false},
    {"TRD", 0, Read_RVC_TRD, Write_RVC_TRD, Address_RVC_TRD, "TRD - Retardo Deslig.",
     nullptr, true, 2, true, false},
    {"TAR1_S%1", 9, Read_RVC_TAR1_S1, Write_RVC_TAR1_S1, Address_RVC_TAR1_S1, "TAR1 - Sensor %1",
     nullptr, true, 1900, true, false},
    {"TAR2_S%1", 9, Read_RVC_TAR2_S1, Write_RVC_TAR2_S1, Address_RVC_TAR2_S1, "TAR2 - Sensor %1",
     nullptr, true, 1950, true, false},
    {"HDR", 0, Read_RVC_HDR, Write_RVC_HDR, Address_RVC_HDR, "HDR - Histerese Refrig.",
     nullptr, true, 50, true, false},
    {"RESF", 0, Read_RVC_RESF, Write_RVC_RESF, Address_RVC_RESF, "RESF - Ventilacao Forcada",
     nullptr, true, 0, true, false},
    {"ST_SEN", 0, Read_RVC_ST_SEN, Write_RVC_ST_SEN, Address_RVC_ST_SEN, "Status - Sensores",
     nullptr, true, 511, true, false},
    {"TEMP_S%1", 9, Read_RVC_TEMP_S1, Write_RVC_TEMP_S1, Address_RVC_TEMP_S1, "Temp. Sensor %1",
     nullptr, false, 0, true, false},
    {"ST_ATA", 0, Read_RVC_ST_ATA, Write_RVC_ST_ATA, Address_RVC_ST_ATA, "Status - Alarmes",
     nullptr, false, 0, false, false},
    {"ST_DTA", 0, Read_RVC_ST_DTA, Write_RVC_ST_DTA, Address_RVC_ST_DTA, "Status - Desligamento",
     nullptr, false, 0, false, false},
    {"ST_PRE_DES", 0, Read_RVC_ST_PRE_DES, Write_RVC_ST_PRE_DES, Address_RVC_ST_PRE_DES,
     "Status - Contagem Deslig.", nullptr, false, 0, false, false},
    {"ST_TAR1", 0, Read_RVC_ST_TAR1, Write_RVC_ST_TAR1, Address_RVC_ST_TAR1, "Status - Ventilacao GR1",
     nullptr, false, 0, false, false},
    {"ST_TAR2", 0, Read_RVC_ST_TAR2, Write_RVC_ST_TAR2, Address_RVC_ST_TAR2, "Status - Ventilacao GR2",
     nullptr, false, 0, false, false},
    {"ST_FALHA", 0, Read_RVC_ST_FALHA, Write_RVC_ST_FALHA, Address_RVC_ST_FALHA, "Status - Falhas",
     nullptr, false, 0, false, false},
    {"FIRMWARE", 0, Read_RVC_FIRMWARE, Write_RVC_FIRMWARE, Address_RVC_FIRMWARE, "Firmware",
     nullptr, false, 0, false, false},
};

} // namespace

const MapaModelo Mapa_RVC{EQ_RVC, "\033[35m", kGrupos, std::size(kGrupos), nullptr, nullptr, 0, 0};

void Configura_Endereco_RVC(int address) { Configura_Endereco_Modelo(EQ_RVC, address); }
void Configura_Valores_Iniciais_RVC() { Configura_Valores_Iniciais_Modelo(EQ_RVC); }
void Desabilita_leitura_RVC(bool enable) { Habilita_Leitura_Modelo(EQ_RVC, enable); }
void Configura_Sleep_RVC(double seconds) { Configura_Sleep_Modelo(EQ_RVC, seconds); }
void Configura_InterDevice_RVC(double seconds) { Configura_InterDevice_Modelo(EQ_RVC, seconds); }
void Configura_TimeOut_RVC(double seconds) { Configura_TimeOut_Modelo(EQ_RVC, seconds); }

void Inicializa_RVC() { Inicializa_Modelo(EQ_RVC); }
