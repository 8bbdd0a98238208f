// SPDX-License-Identifier: GPL-3.0-or-later
// Barramento_Gateway: the serial cycle's bus through a transparent Modbus TCP
// gateway (an RS-485 to Ethernet converter): each request goes to the unit id
// of the relay's own address with the relay's own register numbers, over one
// TCP connection, one request at a time, as on the line behind the gateway.
// A connection that drops is reopened by the scan loop's link healing.
// Poll worker thread only.
#pragma once

#include "Scan_Serial.h"

#include <QString>

#include <memory>

namespace calvetra {
class ModbusClient;
}

class Barramento_Gateway final : public Barramento_Serial {
public:
    // The gateway at host:port; `periodo`: the poll period in seconds.
    Barramento_Gateway(const QString &host, int port, double periodo);
    ~Barramento_Gateway() override;

    bool conect_Serial() override;
    void config_Address_Read(int address, double delay) override;
    void config_Address_Write(int address) override;
    bool readHoldingRegistersSingle(int registry, int &value) override;
    std::optional<std::vector<int>> readHoldingRegistersBlock(int first, int count, int &excecao) override;
    bool WriteSingleRegister(int registry, int value) override;
    // Nothing to drain: a late answer over TCP carries another transaction id.
    void Limpa_Buffer() override {}
    double periodo() override { return periodo_; }
    QString descricao() override;
    QString erroConexao() override;
    bool ligacaoPerdida(int falhasSeguidas, QString *why) override;
    void fecha() override;
    QString motivoConexao() override { return motivo_; }
    QString marca() override;
    QString nome() override;

private:
    // After a failed request: a connection that takes no more requests (closed
    // by the gateway, or given up after a time-out) is opened again at once;
    // when that fails the link is lost.
    void verificaConexao();

    QString host_;
    int port_;
    double periodo_;
    int unidade_ = 1;
    QString motivo_;
    bool perdida_ = false;
    std::unique_ptr<calvetra::ModbusClient> cliente_;
};
