// SPDX-License-Identifier: GPL-3.0-or-later
// Eq_01_RVA: the RVA relay (3 sensors): its register map and per-model operations.
#pragma once

#include "Modelos.h"

// Register numbers of the RVA, as its register table gives them (counted from 0).
// On the bus a register is this number plus the model's register offset.
constexpr int Address_RVA_ATA_S1 = 0, Address_RVA_ATA_S2 = 1, Address_RVA_ATA_S3 = 2;
constexpr int Address_RVA_HDA = 8;
constexpr int Address_RVA_DTA_S1 = 9, Address_RVA_DTA_S2 = 10, Address_RVA_DTA_S3 = 11;
constexpr int Address_RVA_TRD = 17;
constexpr int Address_RVA_TEMP_S1 = 28, Address_RVA_TEMP_S2 = 29, Address_RVA_TEMP_S3 = 30;
constexpr int Address_RVA_ST_SEN = 41, Address_RVA_ST_ATA = 44, Address_RVA_ST_PRE_DES = 45,
              Address_RVA_ST_DTA = 46, Address_RVA_ST_FALHA = 48;
constexpr int Address_RVA_FIRMWARE = 142;
constexpr int Address_RVA_RESET_TEMP = 27;
constexpr int Address_RVA_LOR_RELE = 42;
constexpr int Address_RVA_TEMP_MAX_S1 = 36, Address_RVA_TEMP_MAX_S2 = 37, Address_RVA_TEMP_MAX_S3 = 38;
constexpr int Address_RVA_ADDRESS_ERS = 49, Address_RVA_PROTOCOLO = 50, Address_RVA_BAUDRATE = 52,
              Address_RVA_DSPT = 55;

// Sets Registry of every RVA read and write slot to offset (0 or 1) plus its register number.
void Device_Address_Registry_RVA(int offset);
// Sets Address of every RVA read and write slot.
void Configura_Endereco_RVA(int address);
// Sets Value of every RVA read slot to its initial value.
void Configura_Valores_Iniciais_RVA();
// Enables (true) or disables (false) reading of every RVA slot.
void Desabilita_leitura_RVA(bool enable);
// Timing of every RVA read slot, in seconds.
void Configura_Sleep_RVA(double seconds);
void Configura_InterDevice_RVA(double seconds);
void Configura_TimeOut_RVA(double seconds);

// Register address file "Address_Reg/Address.RVA".
QStringList List_Setup_Address_RVA();
bool Write_Address_Reg_RVA();
void Configura_Comunicacao_Adrres_RVA();
void Init_Dir_Memoria_RVA();

// Module initialisation at program start.
void Inicializa_RVA();
