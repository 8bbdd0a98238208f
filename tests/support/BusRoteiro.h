// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted serial bus for the serial poll cycle's tests.
#pragma once

#include "Clock.h"
#include "Scan_Serial.h"

#include <QStringList>

#include <functional>
#include <map>
#include <set>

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

