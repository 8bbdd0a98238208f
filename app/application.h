// SPDX-License-Identifier: GPL-3.0-or-later
// application: VisualizerApp, the object that builds and owns every window,
// the scan control and the presentation timer.
#pragma once

#include "Ligacao_MQTT.h"
#include "Modelo_Rele.h"
#include "Port_Com_RS485.h"
#include "Warning_Exit.h"

#include <QDialog>
#include <QObject>
#include <QTimer>

#include <array>
#include <vector>
#include <functional>
#include <memory>

class Arquivo_Parametros;
class Atualiza_Tela;
class Mapas_Registro;
class QMessageBox;
class QTableWidget;
class QTreeWidgetItem;
class QUrl;
class QLabel;
class QMainWindow;
class QTreeWidget;
class Tela_Configuracao;
class Tela_Dispositivo;
class Warning_Close;

// The windows of one relay model, built once: what a window of the program
// needs of a model is looked up here, never by a helper per window kind.
struct Janelas_Modelo {
    const Modelo_Rele *modelo = nullptr;
    Tela_Dispositivo *tela = nullptr;              // the device window
    QMainWindow *status = nullptr;                 // its statistics window
    QMainWindow *mapa = nullptr;                   // its register map window
    Warning_Exit *grafico = nullptr;               // its graph window (owns the model's plots)
    QDialog *simulador = nullptr;                  // its simulator dialog (null: the switches are in the window)
    QTreeWidget *estatistica = nullptr;            // its own statistics table
    std::unique_ptr<Atualiza_Tela> atualiza;       // the refresh of its device window
};

namespace Ui {
class Maim_Mala_RV;
class Dialog_Msg_Warning;
class Estatistica;
class Estatistica_RVA;
class Estatistica_RVB;
class Estatistica_RVC;
class Config_Time;
class Messagem_error;
class Mesg_erro_ok;
class Tela_Sobre;
}

class VisualizerApp : public QObject {
    Q_OBJECT
public:
    VisualizerApp();
    ~VisualizerApp() override;

    // Scan control: run flag, per-model flags, thread pool, worker.
    ScanControl scan;
    // Publishing to an MQTT broker, when Conf/MQTT.Conf turns it on (null: off).
    std::unique_ptr<Ligacao_MQTT> mqtt;
    // Starts publishing again with the settings of Conf/MQTT.Conf.
    void reiniciaMQTT();

    int counter = 0;
    // A history plot's request for fresh Firebase data (served by the poll worker).
    std::atomic<int> &FlagAtualizaDadosFirebase = scan.FlagAtualizaDadosFirebase;
    QTimer timer;

    // Windows, built once and shown on demand. Each model's own windows are in
    // its bundle (janelasDe); the names below reach them.
    QDialog *Tela_Sobre = nullptr;
    QMainWindow *Tela_App_Config = nullptr;
    QMainWindow *Tela_Device_Mapa = nullptr;
    QMainWindow *Tela_Status = nullptr;
    QDialog *Tela_Warning = nullptr;
    QMainWindow *Config_Time = nullptr;
    QMainWindow *Tela_Error = nullptr;
    QMainWindow *Tela_Msg_Erro_ok = nullptr;
    Warning_Close *tela_escolha = nullptr;

    Tela_Dispositivo *Tela_App_RVA() const { return janelas_[0].tela; }
    Tela_Dispositivo *Tela_App_RVB() const { return janelas_[1].tela; }
    Tela_Dispositivo *Tela_App_RVC() const { return janelas_[2].tela; }
    QMainWindow *Tela_RVA_Mapa() const { return janelas_[0].mapa; }
    QMainWindow *Tela_RVB_Mapa() const { return janelas_[1].mapa; }
    QMainWindow *Tela_RVC_Mapa() const { return janelas_[2].mapa; }
    QDialog *Tela_RVA_Simula() const { return janelas_[0].simulador; }
    QDialog *Tela_RVB_Simula() const { return janelas_[1].simulador; }
    QMainWindow *Tela_RVA_Status() const { return janelas_[0].status; }
    QMainWindow *Tela_RVB_Status() const { return janelas_[1].status; }
    QMainWindow *Tela_RVC_Status() const { return janelas_[2].status; }
    Warning_Exit *Tela_Draw_RVA() const { return janelas_[0].grafico; }
    Warning_Exit *Tela_Draw_RVB() const { return janelas_[1].grafico; }
    Warning_Exit *Tela_Draw_RVC() const { return janelas_[2].grafico; }
    // Opens a model's graph window from its device window (Janelas_Grafico.cpp).
    void Abre_Grafico_RV(int device);

    // Forms.
    std::unique_ptr<Ui::Maim_Mala_RV> App_show;
    std::unique_ptr<Ui::Dialog_Msg_Warning> App_Warning;

    // Statistics tree of the general statistics window, and each relay's own.
    QTreeWidget *Tabela_RX_TX = nullptr;
    QTreeWidget *Tabela_RX_TX_RVA() const { return janelas_[0].estatistica; }
    QTreeWidget *Tabela_RX_TX_RVB() const { return janelas_[1].estatistica; }
    QTreeWidget *Tabela_RX_TX_RVC() const { return janelas_[2].estatistica; }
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
    void show_Tela_Scan_Modelo(int device) { show_Tela_Scan(device); }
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
    // Parameter map files: open (Opcao 0) or open and write to the relay (Opcao 1).
    void Open_Mapa_Registrador(int device, int Opcao);
    std::unique_ptr<Arquivo_Parametros> arquivoParametros;

    // Register map windows (Janelas_Gerais.cpp).
    void Show_Mapa_RVA();
    void Show_Mapa_RVB();
    void Show_Mapa_RVC();
    void Show_Mapa_Device();
    void Habilita_Desabilita_Mapa_Variaveis(int Device);
    Mapas_Registro *mapas() const { return mapas_.get(); }

    // Statistics windows, equipment enable and poll timing (Janelas_Gerais.cpp).
    void Show_Tela_Status();
    void Show_Tela_RVA_Status() { Show_Tela_Status_Modelo(EQ_RVA); }
    void Show_Tela_RVB_Status() { Show_Tela_Status_Modelo(EQ_RVB); }
    void Show_Tela_RVC_Status() { Show_Tela_Status_Modelo(EQ_RVC); }
    void Atualiza_Tele_Status();
    void Reset_Statisca_ALL();
    void Habilita_Desabilita_Eqipamento(QTreeWidgetItem *item, int column);
    void Show_Config_Time();
    void Configura_TimeOut_PollTime(QTableWidget *tabela);
    QTableWidget *Tabela_Time = nullptr;

    // Small dialogs (Janelas_Gerais.cpp). Device: a model id or 0.
    void Show_Tela_Error_Comunicacao(int Device);
    void Exit_Tela_Error();
    void Sobre_Equipamento(int Device);
    void Abre_Web_site();
    // How the home page is opened (the desktop's service; tests replace it).
    std::function<bool(const QUrl &)> abreUrl;
    QMessageBox *avisoUrl() const { return avisoUrl_; }
    std::unique_ptr<Ui::Estatistica> App_Status;
    std::unique_ptr<Ui::Estatistica_RVA> App_Status_RVA;
    std::unique_ptr<Ui::Estatistica_RVB> App_Status_RVB;
    std::unique_ptr<Ui::Estatistica_RVC> App_Status_RVC;
    std::unique_ptr<Ui::Config_Time> App_Time;
    std::unique_ptr<Ui::Messagem_error> App_Error;
    std::unique_ptr<Ui::Mesg_erro_ok> App_Erro_ok;
    std::unique_ptr<Ui::Tela_Sobre> App_Sobre;

    // Observers of the timer's work (tests and diagnostics).
    std::function<void(int device)> aoAtualizarTela;
    std::function<void(int device)> aoSimular;
    std::function<void()> aoAtualizarMapa;
    std::function<void(int device)> aoGravarMapa;

    // The windows of a model (EQ_RVA, EQ_RVB, EQ_RVC; any other id: RVA).
    const Janelas_Modelo &janelasDe(int device) const;
    Tela_Dispositivo *telaDe(int device) const { return janelasDe(device).tela; }
    Atualiza_Tela *atualizaDe(int device) const { return janelasDe(device).atualiza.get(); }
    std::atomic<bool> &scanDe(int device);

private:
    void show_Tela_Scan(int device);
    void Reset_Statisca(int device, int Opcao);
    void conectaTela(int device);
    void mostraEmScan(int device, bool emScan);
    // The commands the road in use cannot carry are greyed in the device window.
    void ajustaComandosDaVia(int device);
    // A relay switched on by a run (not by its window): its window and
    // statistics row say it is read.
    void mostraLido(int device);
    void constroiJanelas();
    void constroiSimuladores();
    void constroiAtualizacao();
    void constroiGraficos();
    void constroiArquivosParametros();
    void conectaScan();
    void sincronizaIndicadores();
    void mostraWarning(int mask);
    void mostraAviso(const QString &texto);
    // The main window's and every device window's status bar (ms 0: until replaced).
    void mostraNasBarras(const QString &texto, int ms = 0);
    // Greys a polled relay's values whose last good read is too old.
    void mostraIdade(int device, bool emScan);
    QString ultimoAviso_;
    int warningMask_ = 0;
    void atualizaTela(int device);
    // Hides the model's device window and the windows opened from it.
    void fechaFamilia(int device);
    // One per relay of the site, in its order (Rele::posicao); built first of all windows.
    std::vector<Janelas_Modelo> janelas_;
    std::unique_ptr<Tela_Configuracao> telaConfiguracao_;
    void constroiJanelasGerais();
    void destroiJanelasGerais();
    void Show_Tela_Status_Modelo(int device);
    std::unique_ptr<Mapas_Registro> mapas_;
    QMessageBox *avisoUrl_ = nullptr;
    int deviceErro_ = 0;   // the model of the error question's latest showing
    bool statusConectado_ = false;
    bool tempoConectado_ = false;
};
