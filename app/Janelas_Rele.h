// SPDX-License-Identifier: GPL-3.0-or-later
// Janelas_Rele: the windows of one relay, built and wired from its model
// description: device window, simulator, own statistics window, register map
// window, graph window, the refresh of the device window and its commands
// (Play / Start, close, statistics reset, parameter files). What it needs of
// the rest of the program (the scan, the general windows it opens) comes in
// an Ambiente_Rele; it touches no other relay's windows.
#pragma once

#include "Modelo_Rele.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class Config_Comunicacao;
struct Rele;
class Atualiza_Tela;
class Mapas_Registro;
class QDialog;
class QMainWindow;
class QTreeWidget;
class QWidget;
class Pedidos_Historico;
class ScanControl;
class Tela_Dispositivo;
class Warning_Exit;

// What a relay's windows use of the program around them.
struct Ambiente_Rele {
    ScanControl *scan = nullptr;
    Config_Comunicacao *config = nullptr;         // the communication settings
    Mapas_Registro *mapas = nullptr;              // gives the relay's register map window
    QTreeWidget *tabelaGeral = nullptr;           // the general statistics tree (the relay's row)
    QWidget *telaConfiguracao = nullptr;          // hidden with the device window's family
    Pedidos_Historico *pedidoFirebase = nullptr;   // a history plot's request for Firebase data
    // The general windows a device window opens (device: this relay's model id).
    std::function<void(int device)> abreConfiguracao;
    std::function<void(int device)> abreSobre;
    std::function<void(int device)> abreErroComunicacao;
    std::function<void()> abreWebSite;
    // The general statistics window shows the counters again (after a reset).
    std::function<void()> atualizaEstatisticaGeral;
    // Parameter map files: save; open (opcao 0) or open and write (opcao 1).
    std::function<void(int device)> gravaMapa;
    std::function<void(int device, int opcao)> abreMapa;
};

class Janelas_Rele : public QObject {
    Q_OBJECT
public:
    Janelas_Rele(Rele &rele, Ambiente_Rele ambiente, QObject *parent = nullptr);
    ~Janelas_Rele() override;
    Janelas_Rele(const Janelas_Rele &) = delete;
    Janelas_Rele &operator=(const Janelas_Rele &) = delete;

    const Modelo_Rele &modelo() const { return modelo_; }
    const Rele &rele() const { return rele_; }
    // The relay's key (Rele::id; the model id for the standard site's relays).
    int device() const { return rele_.id; }

    Tela_Dispositivo *tela() const { return tela_; }
    QMainWindow *status() const { return status_; }          // its statistics window
    QTreeWidget *estatistica() const { return estatistica_; } // its statistics table
    QMainWindow *mapa() const { return mapa_; }               // its register map window
    QDialog *simulador() const { return simulador_; }         // null: the switches are in the device window
    Warning_Exit *grafico() const { return grafico_; }        // null until constroiGrafico
    Atualiza_Tela *atualiza() const { return atualiza_.get(); }

    // The graph window and its plot (built after the slots have their initial values).
    void constroiGrafico();

    // Opens the device window in front (show_Tela_Scan_RVx), wiring it on first opening.
    void mostra();
    // Play / Start of the window: switches the relay's scan; the first relay
    // started starts the scan, the last one stopped pauses it.
    void alterna();
    // Play / Start and the connection fields as the relay's scan flag says.
    void mostraEmScan(bool emScan);
    // A relay switched on by a run (not by its window): its window and
    // statistics row say it is read.
    void mostraLido();
    // Hides the device window and the windows opened from it.
    void fechaFamilia();
    // Zeroes the relay's counters; Opcao 0 from the general window, 1 from its own.
    void zeraEstatistica(int Opcao);
    // Opens its own statistics window.
    void mostraEstatistica();
    // Opens its graph window (without a running scan: the communication error question).
    void abreGrafico();
    // Greys values whose last good read is too old; `ultimoAviso` is the
    // status bar's message to come back to.
    void mostraIdade(bool emScan, const QString &ultimoAviso);

private:
    // The device, graph and map windows' titles name the relay and its address.
    void mostraTitulos();
    void constroiEstatistica();
    void constroiAtualizacao();
    void conectaArquivosParametros();
    void conecta();
    // The commands the road in use cannot carry are greyed in the device window.
    void ajustaComandosDaVia();
    std::atomic<bool> &emScan() const;

    Rele &rele_;
    const Modelo_Rele &modelo_;
    Ambiente_Rele amb_;
    Tela_Dispositivo *tela_ = nullptr;
    QMainWindow *status_ = nullptr;
    QTreeWidget *estatistica_ = nullptr;
    QMainWindow *mapa_ = nullptr;
    QDialog *simulador_ = nullptr;
    Warning_Exit *grafico_ = nullptr;
    std::unique_ptr<Atualiza_Tela> atualiza_;
};
