// SPDX-License-Identifier: GPL-3.0-or-later
// A fourth relay model, six sensors, defined here only: its register table,
// its address file and its forms (device window, simulator dialog). It registers
// itself with the model registry as a model module does, and so proves that a
// new model needs nothing outside its own files.
#pragma once

#include "Modelos.h"

constexpr int EQ_RQ6 = 9;
constexpr int DEFAULT_ADDRESS_RQ6 = 9;
constexpr int RQ6_SENSORES = 6;

// Its slots follow the standard site's last relay (the RVC ends at 122).
constexpr int Read_RQ6 = 123;
constexpr int Read_RQ6_ATA_S1 = 123;      // ..128
constexpr int Read_RQ6_HDA = 129;
constexpr int Read_RQ6_DTA_S1 = 130;      // ..135
constexpr int Read_RQ6_TRD = 136;
constexpr int Read_RQ6_TEMP_S1 = 137;     // ..142
constexpr int Read_RQ6_ST_SEN = 143, Read_RQ6_ST_ATA = 144, Read_RQ6_ST_PRE_DES = 145, Read_RQ6_ST_DTA = 146,
              Read_RQ6_ST_FALHA = 147, Read_RQ6_FIRMWARE = 148;
constexpr int Read_RQ6_TEMP_MAX_S1 = 149; // ..154
constexpr int Read_RQ6_ADDRESS_ERS = 155;
constexpr int FIM_RQ6 = 156;

// Its register numbers, as its own table gives them.
constexpr int Address_RQ6_ATA_S1 = 0, Address_RQ6_HDA = 10, Address_RQ6_DTA_S1 = 11, Address_RQ6_TRD = 20,
              Address_RQ6_TEMP_S1 = 30, Address_RQ6_ST_SEN = 40, Address_RQ6_ST_ATA = 41,
              Address_RQ6_ST_PRE_DES = 42, Address_RQ6_ST_DTA = 43, Address_RQ6_ST_FALHA = 44,
              Address_RQ6_FIRMWARE = 50, Address_RQ6_TEMP_MAX_S1 = 60, Address_RQ6_ADDRESS_ERS = 70;

const Modelo_Rele &Modelo_RQ6();
