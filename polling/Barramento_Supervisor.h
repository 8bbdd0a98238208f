// SPDX-License-Identifier: GPL-3.0-or-later
// The serial, TCP and Firebase cycles' links, served by the device transport
// and the Firebase gateway they are given.
#pragma once

#include "Firebase_Gateway.h"
#include "Transporte_Modbus.h"

#include "Scan_Serial.h"
#include "Scan_TCP.h"
#include "Scan_Firebase.h"

// A serial bus that forwards each call to the shared Modbus transport and reads its settings from
// the communication configuration. Only references are held, so the transport and the
// configuration must outlive this object.
class Barramento_Supervisor final : public Barramento_Serial {
public:
    // Nothing is opened on construction; prepara and conect_Serial do that.
    Barramento_Supervisor(Transporte_Modbus &transporte, const Config_Comunicacao &config)
        : transporte_(transporte), config_(config) {}
    bool conect_Serial() override;
    void config_Address_Read(int address, double delay) override;
    void config_Address_Write(int address) override;
    bool readHoldingRegistersSingle(int registry, int &value) override;
    std::optional<std::vector<int>> readHoldingRegistersBlock(int first, int count, int &excecao) override;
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

private:
    // Shared with the TCP link, so both buses drive one transport.
    Transporte_Modbus &transporte_;
    const Config_Comunicacao &config_;
};

// The TCP cycle's link over the same transport. Its period is taken from the configuration
// unconverted.
class Barramento_Supervisor_TCP final : public Barramento_TCP {
public:
    Barramento_Supervisor_TCP(Transporte_Modbus &transporte, const Config_Comunicacao &config)
        : transporte_(transporte), config_(config) {}
    bool conectado() override;
    bool reabre() override;
    std::optional<std::vector<int>> readHoldingRegistersMultiple(int first, int count) override;
    bool WriteSingleRegister(int registry, int value) override;
    double periodo() override;

private:
    Transporte_Modbus &transporte_;
    const Config_Comunicacao &config_;
};

// The Firebase cycle's channel: reads, writes and log fetches go to the gateway it is given, and
// relay addresses are computed from the configuration.
class Canal_Supervisor_Firebase final : public Canal_Firebase {
public:
    Canal_Supervisor_Firebase(Gateway_Firebase &gateway, const Config_Comunicacao &config)
        : gateway_(gateway), config_(config) {}
    std::vector<Registro_Firebase> Read_Holding_Firebase() override;
    bool Error_Gateway() override;
    bool WriteSingleRegister_Firebase(int address, int registro, int value) override;
    bool Atualiza_Log_Firebase(int endereco, QString &motivo) override;
    int Endereco_Historico(const Rele &r) override;
    QString Aviso_Firebase() override;
    double periodo() override;

private:
    // A reference only: the gateway must outlive this channel.
    Gateway_Firebase &gateway_;
    const Config_Comunicacao &config_;
};
