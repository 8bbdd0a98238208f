// SPDX-License-Identifier: GPL-3.0-or-later
// The serial cycle's bus, served by the communication supervisor.
#pragma once

#include "Scan_Serial.h"

class Barramento_Supervisor final : public Barramento_Serial {
public:
    bool conect_Serial() override;
    void config_Address_Read(int address, double delay) override;
    void config_Address_Write(int address) override;
    bool readHoldingRegistersSingle(int registry, int &value) override;
    bool WriteSingleRegister(int registry, int value) override;
    void Limpa_Buffer() override;
    double periodo() override;
    void prepara() override;
    QString descricao() override;
    QString erroConexao() override;
    bool ligacaoPerdida(int falhasSeguidas, QString *why) override;
    void fecha() override;
    QString motivoConexao() override;
    QString marca() override;
    QString nome() override;
};
