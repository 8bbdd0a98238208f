// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted serial bus for the serial poll cycle's tests.
#pragma once

#include "Clock.h"
#include "Scan_Serial.h"

#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

// A bus that answers from a register map and records every operation with the
// time it began. It waits like the real line does, through the clock seam.
struct BusRoteiro : Barramento_Serial {
    QStringList eventos;
    std::map<int, int> registros;       // register -> value
    std::set<int> mudos;                // registers that never answer
    bool escritaFalha = false;
    double periodoSeg = 0.6;
    std::function<void(int registry)> aoLer;

    // Link healing: opening fails while `ausente`; `caiu` makes every request
    // report a line that is gone.
    bool ausente = false;
    bool caiu = false;
    QString marcaAtual = QStringLiteral("pts/1");
    QList<double> aberturas;   // clock time of every attempt to open
    int fechamentos = 0;

    bool conect_Serial() override
    {
        aberturas << calvetra::now();
        return !ausente;
    }
    bool ligacaoPerdida(int, QString *why) override
    {
        if (caiu)
            *why = QStringLiteral("a linha caiu (Input/output error)");
        return caiu;
    }
    void fecha() override { ++fechamentos; }
    QString motivoConexao() override { return QStringLiteral("No such file or directory"); }
    QString marca() override { return ausente ? QString() : marcaAtual; }
    QString nome() override { return QStringLiteral("porta /dev/ttyX"); }
    void config_Address_Read(int address, double delay) override
    {
        eventos << QStringLiteral("endereco %1").arg(address);
        calvetra::sleepFor(delay);
    }
    void config_Address_Write(int address) override
    {
        eventos << QStringLiteral("endereco-escrita %1").arg(address);
        calvetra::sleepFor(0.5);
    }
    bool readHoldingRegistersSingle(int registry, int &value) override
    {
        eventos << QStringLiteral("le %1").arg(registry);
        if (aoLer)
            aoLer(registry);
        if (mudos.count(registry) || caiu)
            return false;
        auto it = registros.find(registry);
        if (it == registros.end() || it->second == 65535)
            return false;
        value = it->second;
        return true;
    }
    // Block reads: registers the map lacks read 0, unless `lacunaRecusada`
    // makes such a block answer exception 2; `excecaoBloco` answers every
    // block with that exception; a mute register silences its whole block.
    int excecaoBloco = 0;
    bool lacunaRecusada = false;
    std::optional<std::vector<int>> readHoldingRegistersBlock(int first, int count, int &excecao) override
    {
        eventos << QStringLiteral("bloco %1+%2").arg(first).arg(count);
        excecao = 0;
        if (excecaoBloco) {
            excecao = excecaoBloco;
            return std::nullopt;
        }
        std::vector<int> v;
        for (int r = first; r < first + count; ++r) {
            if (aoLer)
                aoLer(r);
            if (mudos.count(r) || caiu)
                return std::nullopt;
            const auto it = registros.find(r);
            if (it == registros.end() && lacunaRecusada) {
                excecao = 2;
                return std::nullopt;
            }
            v.push_back(it == registros.end() ? 0 : it->second);
        }
        return v;
    }
    bool WriteSingleRegister(int registry, int value) override
    {
        calvetra::sleepFor(1.0);
        eventos << QStringLiteral("escreve %1=%2%3").arg(registry).arg(value).arg(escritaFalha ? " falha" : "");
        calvetra::sleepFor(0.5);
        return !escritaFalha;
    }
    void Limpa_Buffer() override { eventos << QStringLiteral("limpa"); }
    double periodo() override { return periodoSeg; }
};

