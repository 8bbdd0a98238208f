// SPDX-License-Identifier: GPL-3.0-or-later
#include "Barramento_Gateway.h"

#include "Clock.h"
#include "modbusCliente.h"
#include "modbusException.h"

#include <exception>

Barramento_Gateway::Barramento_Gateway(const QString &host, int port, double periodo)
    : host_(host), port_(port), periodo_(periodo)
{
}

Barramento_Gateway::~Barramento_Gateway()
{
    // Only a client left by a successful conect_Serial exists here; a failed one was reset, so
    // there is nothing to close.
    if (cliente_)
        cliente_->close();
}

bool Barramento_Gateway::conect_Serial()
{
    // The old connection is closed before the new client replaces it, so a reconnect never leaves
    // two sockets to the gateway.
    fecha();
    try {
        cliente_ = std::make_unique<calvetra::ModbusClient>(host_, port_);
        // A failed connect throws. The catch below drops the client, so every later request
        // returns at once with no answer until the next conect_Serial.
        cliente_->connect();
        motivo_.clear();
        // Success clears both the reason and the lost flag, so ligacaoPerdida stops reporting a
        // loss that a reconnect has healed.
        perdida_ = false;
        return true;
    } catch (const std::exception &e) {
        cliente_.reset();
        // The exception's text is kept as the reason that erroConexao, ligacaoPerdida and
        // motivoConexao report.
        motivo_ = QString::fromLocal8Bit(e.what());
        return false;
    }
}

void Barramento_Gateway::config_Address_Read(int address, double delay)
{
    // Only the unit id is stored here. It goes out with the next request, since one connection
    // serves every relay.
    unidade_ = address;
    // The line behind the gateway needs its pause between relays as ours does.
    calvetra::sleepFor(delay);
}

void Barramento_Gateway::config_Address_Write(int address)
{
    unidade_ = address;
    calvetra::sleepFor(0.5);
}

bool Barramento_Gateway::readHoldingRegistersSingle(int registry, int &value)
{
    int excecao = 0;
    const std::optional<std::vector<int>> v = readHoldingRegistersBlock(registry, 1, excecao);
    // A failed block read, a reply of the wrong size or a value of 65535 or more all count as a
    // failed read. The exception code is dropped here.
    if (!v || v->size() != 1 || v->front() >= 65535)
        return false;
    value = v->front();
    return true;
}

std::optional<std::vector<int>> Barramento_Gateway::readHoldingRegistersBlock(int first, int count, int &excecao)
{
    excecao = 0;
    // With no client (the last connect failed) nothing is sent, and excecao stays 0.
    if (!cliente_)
        return std::nullopt;
    try {
        cliente_->unitidentifier(unidade_);
        const std::vector<std::uint16_t> v = cliente_->read_holdingregisters(first, count);
        // A reply with fewer or more registers than asked for is treated as no answer.
        if (static_cast<int>(v.size()) != count)
            return std::nullopt;
        return std::vector<int>(v.begin(), v.end());
    } catch (const std::exception &e) {
        excecao = calvetra::exceptionCodeOf(e);
        // A non-zero code is the relay's own exception reply, so the connection itself is sound.
        // Any other failure goes on to check the link.
        if (excecao == 0)
            verificaConexao();
        return std::nullopt;
    }
}

void Barramento_Gateway::verificaConexao()
{
    if (cliente_ && cliente_->tcp_receiving())
        return;   // a relay that did not answer: the connection is sound
    // The socket takes no more requests, so a reconnect is tried at once. Its outcome sets the
    // lost flag that ligacaoPerdida reads.
    perdida_ = !conect_Serial();
}

bool Barramento_Gateway::WriteSingleRegister(int registry, int value)
{
    // Every write waits 1 s before and 0.5 s after, even when there is no client and the write
    // fails at once.
    calvetra::sleepFor(1.0);
    bool ok = false;
    if (cliente_) {
        try {
            cliente_->unitidentifier(unidade_);
            cliente_->write_single_register(registry, value);
            ok = true;
        } catch (const std::exception &e) {
            ok = false;
            // As in a read, only a failure with no exception code can mean the connection is gone.
            if (calvetra::exceptionCodeOf(e) == 0)
                verificaConexao();
        }
    }
    calvetra::sleepFor(0.5);
    return ok;
}

QString Barramento_Gateway::descricao()
{
    return QStringLiteral("Gateway Modbus TCP transparente %1:%2 (unidade = endereço do relé)").arg(host_).arg(port_);
}

QString Barramento_Gateway::erroConexao()
{
    return motivo_.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(nome(), motivo_);
}

bool Barramento_Gateway::ligacaoPerdida(int falhasSeguidas, QString *why)
{
    (void)falhasSeguidas;
    // falhasSeguidas plays no part here. The link counts as lost only when verificaConexao's
    // reconnect has failed, and then `why` must point to a string.
    if (!perdida_)
        return false;
    *why = QStringLiteral("a conexão caiu (%1)").arg(motivo_);
    return true;
}

void Barramento_Gateway::fecha()
{
    // The client object is closed but kept, so requests made after fecha still go through it until
    // the next conect_Serial replaces it.
    if (cliente_)
        cliente_->close();
}

QString Barramento_Gateway::marca() { return QStringLiteral("%1:%2").arg(host_).arg(port_); }

QString Barramento_Gateway::nome() { return QStringLiteral("gateway %1:%2").arg(host_).arg(port_); }
