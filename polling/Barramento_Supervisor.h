// SPDX-License-Identifier: GPL-3.0-or-later
// The serial and TCP cycles' links, served by the communication supervisor.
#pragma once

#include "Scan_Serial.h"
#include "Scan_TCP.h"

class Barramento_Supervisor final : public Barramento_Serial {
public:
    bool conect_Serial() override;
    void config_Address_Read(int address, double delay) override;
    void config_Address_Write(int address) override;
    bool readHoldingRegistersSingle(int registry, int &value) override;
    bool WriteSingleRegister(int registry, int value) override;
    void Limpa_Buffer() override;
    double periodo() override;
};

class Barramento_Supervisor_TCP final : public Barramento_TCP {
public:
    bool conectado() override;
    bool reabre() override;
    std::optional<std::vector<int>> readHoldingRegistersMultiple(int first, int count) override;
    bool WriteSingleRegister(int registry, int value) override;
    double periodo() override;
};
