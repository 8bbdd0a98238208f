// SPDX-License-Identifier: GPL-3.0-or-later
// Eq_03_RVC: the RVC relay (9 sensors, two cooling groups): its register map and
// per-model operations. RVC register numbers never carry an offset and have no file.
#pragma once

#include "Modelos.h"

// Register numbers of the RVC (counted from 0). Register 29 is not used.
constexpr int Address_RVC_ATA_S1 = 0, Address_RVC_ATA_S2 = 1, Address_RVC_ATA_S3 = 2,
              Address_RVC_ATA_S4 = 3, Address_RVC_ATA_S5 = 4, Address_RVC_ATA_S6 = 5,
              Address_RVC_ATA_S7 = 6, Address_RVC_ATA_S8 = 7, Address_RVC_ATA_S9 = 8;
constexpr int Address_RVC_HDA = 9;
constexpr int Address_RVC_DTA_S1 = 10, Address_RVC_DTA_S2 = 11, Address_RVC_DTA_S3 = 12,
              Address_RVC_DTA_S4 = 13, Address_RVC_DTA_S5 = 14, Address_RVC_DTA_S6 = 15,
              Address_RVC_DTA_S7 = 16, Address_RVC_DTA_S8 = 17, Address_RVC_DTA_S9 = 18;
constexpr int Address_RVC_TRD = 19;
// First cooling group.
constexpr int Address_RVC_TAR1_S1 = 20, Address_RVC_TAR1_S2 = 21, Address_RVC_TAR1_S3 = 22,
              Address_RVC_TAR1_S4 = 23, Address_RVC_TAR1_S5 = 24, Address_RVC_TAR1_S6 = 25,
              Address_RVC_TAR1_S7 = 26, Address_RVC_TAR1_S8 = 27, Address_RVC_TAR1_S9 = 28;
// Second cooling group.
constexpr int Address_RVC_TAR2_S1 = 30, Address_RVC_TAR2_S2 = 31, Address_RVC_TAR2_S3 = 32,
              Address_RVC_TAR2_S4 = 33, Address_RVC_TAR2_S5 = 34, Address_RVC_TAR2_S6 = 35,
              Address_RVC_TAR2_S7 = 36, Address_RVC_TAR2_S8 = 37, Address_RVC_TAR2_S9 = 38;
constexpr int Address_RVC_HDR = 39, Address_RVC_RESF = 40;
constexpr int Address_RVC_ST_SEN = 70;
constexpr int Address_RVC_TEMP_S1 = 100, Address_RVC_TEMP_S2 = 101, Address_RVC_TEMP_S3 = 102,
              Address_RVC_TEMP_S4 = 103, Address_RVC_TEMP_S5 = 104, Address_RVC_TEMP_S6 = 105,
              Address_RVC_TEMP_S7 = 106, Address_RVC_TEMP_S8 = 107, Address_RVC_TEMP_S9 = 108;
constexpr int Address_RVC_ST_ATA = 120, Address_RVC_ST_DTA = 121, Address_RVC_ST_PRE_DES = 122,
              Address_RVC_ST_TAR1 = 123, Address_RVC_ST_TAR2 = 124, Address_RVC_ST_FALHA = 125;
// The firmware version sits where the RVA and RVB keep theirs; it is free in the RVC map.
constexpr int Address_RVC_FIRMWARE = 142;

// Sets Address of every RVC read and write slot.
void Configura_Endereco_RVC(int address);
// Sets Value of every RVC read slot to its initial value.
void Configura_Valores_Iniciais_RVC();
// Enables (true) or disables (false) reading of every RVC slot.
void Desabilita_leitura_RVC(bool enable);
// Timing of every RVC read slot, in seconds.
void Configura_Sleep_RVC(double seconds);
void Configura_InterDevice_RVC(double seconds);
void Configura_TimeOut_RVC(double seconds);

// Module initialisation at program start.
void Inicializa_RVC();
