// SPDX-License-Identifier: GPL-3.0-or-later
// What a relay's window bundle (Janelas_Rele) needs around it in a test: a
// fresh working directory and fake clock, the settings, the scan, the register
// map windows, the general statistics tree with a row per relay, and an
// Ambiente_Rele whose general windows do nothing. Built by `prepara()` (in a
// test's init), taken down by `desfaz()` (in its cleanup).
#pragma once

#include "Clock.h"
#include "Comunicacao.h"
#include "Janelas_Rele.h"
#include "Mapa_RS485.h"
#include "Mapa_Variaveis.h"
#include "Modelos.h"
#include "Port_Com_RS485.h"
#include "Rele.h"
#include "TestSupport.h"

#include <QMainWindow>
#include <QTreeWidget>

#include <atomic>
#include <memory>

struct Ambiente_Janelas_Teste {
    std::unique_ptr<TempWorkDir> dir;
    std::unique_ptr<calvetra::FakeClock> clock;
    std::unique_ptr<calvetra::ScopedClock> scoped;
    std::unique_ptr<Comunicacao> com;
    std::unique_ptr<ScanControl> scan;
    std::unique_ptr<Mapas_Registro> mapas;   // register column: slot indexes
    std::unique_ptr<QTreeWidget> geral;
    std::unique_ptr<QMainWindow> config;
    Pedidos_Historico pedido;

    void prepara()
    {
        dir = std::make_unique<TempWorkDir>();
        clock = std::make_unique<calvetra::FakeClock>(1765766400.0);
        scoped = std::make_unique<calvetra::ScopedClock>(*clock);
        Mapa_RS485_Reset();
        com = std::make_unique<Comunicacao>();
        com->config.Set_SerialEnable(QString());   // runs end at once
        Inicializa_Modelos();
        Configura_Valores_Iniciais();
        Configura_Endereco_Equipamento();
        scan = std::make_unique<ScanControl>(com->config, com->transporte, com->firebase);
        mapas = std::make_unique<Mapas_Registro>([] { return false; });
        geral = std::make_unique<QTreeWidget>();
        geral->setColumnCount(8);
        for (std::size_t i = 0; i < Site_Reles().size(); ++i)
            new QTreeWidgetItem(geral.get());
        config = std::make_unique<QMainWindow>();
    }

    void desfaz()
    {
        scan->shutdown();
        for (Rele *r : Site_Reles())
            r->alteracao = false;
        mapas.reset();
        scan.reset();
        geral.reset();
        config.reset();
        com.reset();
        scoped.reset();
        clock.reset();
        dir.reset();
    }

    Ambiente_Rele ambiente()
    {
        Ambiente_Rele a;
        a.scan = scan.get();
        a.config = &com->config;
        a.mapas = mapas.get();
        a.tabelaGeral = geral.get();
        a.telaConfiguracao = config.get();
        a.pedidoFirebase = &pedido;
        a.abreConfiguracao = [](int) {};
        a.abreSobre = [](int) {};
        a.abreErroComunicacao = [](int) {};
        a.abreWebSite = [] {};
        a.atualizaEstatisticaGeral = [] {};
        a.gravaMapa = [](int) {};
        a.abreMapa = [](int, int) {};
        return a;
    }

    // The relay's temperatures (raw, from `primeira` on) and sensors all on,
    // as a good read leaves them, read just now.
    void le(Rele &r, int primeira)
    {
        const Modelo_Rele &m = *r.modelo;
        const double agora = calvetra::now();
        for (int n = 0; n < m.sensors; ++n) {
            Read_Registro_RS485.setValue(r.slot(m.campos.tempS1 + n), primeira + n);
            scan->log.marcaLeituraSlot(r.slot(m.campos.tempS1 + n), agora);
        }
        Read_Registro_RS485.setValue(r.slot(m.campos.stSen), (1 << m.sensors) - 1);
        scan->log.marcaLeituraSlot(r.slot(m.campos.stSen), agora);
    }
};
