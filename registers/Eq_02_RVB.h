// SPDX-License-Identifier: GPL-3.0-or-later
// Eq_02_RVB: the RVB relay (4 sensors, cooling): its register map and per-model operations.
#pragma once

#include "Modelos.h"

// Register numbers of the RVB, as its register table gives them (counted from 0).
// On the bus a register is this number plus the model's register offset.
constexpr int Address_RVB_ATA_S1 = 0, Address_RVB_ATA_S2 = 1, Address_RVB_ATA_S3 = 2,
              Address_RVB_ATA_S4 = 3;
constexpr int Address_RVB_HDA = 8;
constexpr int Address_RVB_DTA_S1 = 9, Address_RVB_DTA_S2 = 10, Address_RVB_DTA_S3 = 11,
              Address_RVB_DTA_S4 = 12;
constexpr int Address_RVB_TRD = 17;
constexpr int Address_RVB_TAR_S1 = 18, Address_RVB_TAR_S2 = 19, Address_RVB_TAR_S3 = 20,
              Address_RVB_TAR_S4 = 21;
constexpr int Address_RVB_HDR = 26, Address_RVB_RESF = 27;
constexpr int Address_RVB_TEMP_S1 = 28, Address_RVB_TEMP_S2 = 29, Address_RVB_TEMP_S3 = 30,
              Address_RVB_TEMP_S4 = 31;
constexpr int Address_RVB_ST_SEN = 41, Address_RVB_ST_ATA = 44, Address_RVB_ST_PRE_DES = 45,
              Address_RVB_ST_DTA = 46, Address_RVB_ST_TAR = 47, Address_RVB_ST_FALHA = 48;
constexpr int Address_RVB_FIRMWARE = 142;
constexpr int Address_RVB_LOR_RELE = 42;
constexpr int Address_RVB_TEMP_MAX_S1 = 36, Address_RVB_TEMP_MAX_S2 = 37, Address_RVB_TEMP_MAX_S3 = 38,
              Address_RVB_TEMP_MAX_S4 = 39;
constexpr int Address_RVB_ADDRESS_ERS = 49, Address_RVB_PROTOCOLO = 50, Address_RVB_EXERCICIO = 51,
              Address_RVB_BAUDRATE = 52, Address_RVB_RASA = 53, Address_RVB_IOTC = 54,
              Address_RVB_DSPT = 55;

// Sets Registry of every RVB read and write slot to offset (0 or 1) plus its register number.
void Device_Address_Registry_RVB(int offset);
// Sets Address of every RVB read and write slot.
void Configura_Endereco_RVB(int address);
// Sets Value of every RVB read slot to its initial value.
void Configura_Valores_Iniciais_RVB();
// Enables (true) or disables (false) reading of every RVB slot.
void Desabilita_leitura_RVB(bool enable);
// Timing of every RVB read slot, in seconds.
void Configura_Sleep_RVB(double seconds);
void Configura_InterDevice_RVB(double seconds);
void Configura_TimeOut_RVB(double seconds);

// Register address file "Address_Reg/Address.RVB".
QStringList List_Setup_Address_RVB();
bool Write_Address_Reg_RVB();
void Configura_Comunicacao_Adrres_RVB();
void Init_Dir_Memoria_RVB();

// Module initialisation at program start.
void Inicializa_RVB();
