// SPDX-License-Identifier: GPL-3.0-or-later
// application: VisualizerApp, the object that builds and owns every window,
// the scan control and the presentation timer.
#pragma once

#include "Mapa_RS485.h"
#include "Port_Com_RS485.h"

#include <QDialog>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class Atualiza_Tela;
class QLabel;
class QMainWindow;
class QTreeWidget;
class Tela_Configuracao;
class Tela_Dispositivo;
class Warning_Close;
class Janela_Confirma_Fechar;

namespace Ui {
class Maim_Mala_RV;
class Dialog_Msg_Warning;
}

class VisualizerApp : public QObject {
    Q_OBJECT
public:
    VisualizerApp();
    ~VisualizerApp() override;

    // Scan control: run flag, per-model flags, thread pool, worker.
    ScanControl scan;

    int counter = 0;
    // A history plot's request for fresh Firebase data (served by the poll worker).
    std::atomic<int> &FlagAtualizaDadosFirebase = scan.FlagAtualizaDadosFirebase;
    QTimer timer;

    // Windows, built once and shown on demand.
    Tela_Dispositivo *Tela_App_RVA = nullptr;
    Tela_Dispositivo *Tela_App_RVB = nullptr;
    Tela_Dispositivo *Tela_App_RVC = nullptr;
    QDialog *Tela_Sobre = nullptr;
    QMainWindow *Tela_App_Config = nullptr;
    QMainWindow *Tela_Device_Mapa = nullptr;
    QMainWindow *Tela_RVA_Mapa = nullptr;
    QMainWindow *Tela_RVB_Mapa = nullptr;
    QDialog *Tela_RVB_Simula = nullptr;
    QDialog *Tela_RVA_Simula = nullptr;
    QMainWindow *Tela_RVC_Mapa = nullptr;
    QMainWindow *Tela_Status = nullptr;
    QDialog *Tela_Warning = nullptr;
    QMainWindow *Tela_RVA_Status = nullptr;
    QMainWindow *Tela_RVB_Status = nullptr;
    QMainWindow *Tela_RVC_Status = nullptr;
    QMainWindow *Config_Time = nullptr;
    QMainWindow *Tela_Error = nullptr;
    QMainWindow *Tela_Msg_Erro_ok = nullptr;
    Warning_Close *tela_escolha = nullptr;
    Janela_Confirma_Fechar *Tela_Draw_RVA = nullptr;
    Janela_Confirma_Fechar *Tela_Draw_RVB = nullptr;
    Janela_Confirma_Fechar *Tela_Draw_RVC = nullptr;

    // Forms.
    std::unique_ptr<Ui::Maim_Mala_RV> App_show;
    std::unique_ptr<Ui::Dialog_Msg_Warning> App_Warning;

    // Statistics tree of the general statistics window, and each relay's own.
    QTreeWidget *Tabela_RX_TX = nullptr;
    QTreeWidget *Tabela_RX_TX_RVA = nullptr;
    QTreeWidget *Tabela_RX_TX_RVB = nullptr;
    QTreeWidget *Tabela_RX_TX_RVC = nullptr;
    // Message label of the communication error window.
    QLabel *label_Msg_Erro_ok = nullptr;

    void show_tela_escolha();
    void Manipula_Tela_Apresentacao();

    // The communication settings window for a model (EQ_RVA, EQ_RVB, EQ_RVC)
    // or for none (0); opening it stops polling.
    void Show_Tela_Configuracao(int Device);
    Tela_Configuracao *telaConfiguracao() const { return telaConfiguracao_.get(); }

    // Scan commands (see ScanControl).
    void Set_Scan_Play() { scan.Set_Scan_Play(); }
    void Set_Scan_Pause() { scan.Set_Scan_Pause(); }
    void Set_Scan_Stop() { scan.Set_Scan_Stop(); }

    // Per-model window refresh and offline simulation step.
    void Atualiza_tela_RVA();
    void Atualiza_tela_RVB();
    void Atualiza_tela_RVC();
    void Simula_Acionamento_RVA();
    void Simula_Acionamento_RVB();
    void Simula_Acionamento_RVC();
    void Atualiza_Mapa_Variaveis();
    void St_NetWork_RVA(bool online);
    void St_NetWork_RVB(bool online);
    void St_Equipamento_RVA(bool flag);
    void St_Equipamento_RVB(bool flag);
    void St_Gateway_RVA(bool falhou);
    void St_Gateway_RVB(bool falhou);

    // Device window commands (Comandos_Dispositivo.cpp).
    void show_Tela_Scan_RVA() { show_Tela_Scan(EQ_RVA); }
    void show_Tela_Scan_RVB() { show_Tela_Scan(EQ_RVB); }
    void show_Tela_Scan_RVC() { show_Tela_Scan(EQ_RVC); }
    void Start_Stop_Device(int device);
    void Close_Tela_Scan_RVB();
    void Reset_Statisca_RVA(int Opcao = 0) { Reset_Statisca(EQ_RVA, Opcao); }
    void Reset_Statisca_RVB(int Opcao = 0) { Reset_Statisca(EQ_RVB, Opcao); }
    void Reset_Statisca_RVC(int Opcao = 0) { Reset_Statisca(EQ_RVC, Opcao); }
    // Position of the RVC front-display cycle.
    int cont_Scan_RVC() const;

    void Show_Msg_Erro_ok();
    // Play could not open the serial port: the status bars and the error
    // message say which port and what the system said.
    void Mostra_Erro_Porta(const QString &motivo);
    void Grava_Mapa_Registrador(int device);

    // Observers of the timer's work (tests and diagnostics).
    std::function<void(int device)> aoAtualizarTela;
    std::function<void(int device)> aoSimular;
    std::function<void()> aoAtualizarMapa;
    std::function<void(int device)> aoGravarMapa;

    // Window of a model (EQ_RVA, EQ_RVB, EQ_RVC) and its refresh.
    Tela_Dispositivo *telaDe(int device) const;
    // A polled relay's values have not been refreshed for longer than three
    // poll periods or 10 s, whichever is longer.
    bool Valores_Velhos(int device) const;
    Atualiza_Tela *atualizaDe(int device) const;
    std::atomic<bool> &scanDe(int device);

private:
    void show_Tela_Scan(int device);
    void Reset_Statisca(int device, int Opcao);
    void conectaTela(int device);
    void mostraEmScan(int device, bool emScan);
    void constroiJanelas();
    void constroiEstatisticas();
    void constroiSimuladores();
    void constroiAtualizacao();
    void conectaScan();
    void sincronizaIndicadores();
    void mostraWarning(int mask);
    void mostraAviso(const QString &texto);
    // Greys a polled relay's values whose last good read is too old.
    void mostraIdade(int device, bool emScan);
    QString ultimoAviso_;
    int warningMask_ = 0;
    std::unique_ptr<Atualiza_Tela> atualizaRVA_, atualizaRVB_, atualizaRVC_;
    std::unique_ptr<Tela_Configuracao> telaConfiguracao_;
};
