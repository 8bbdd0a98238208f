// SPDX-License-Identifier: GPL-3.0-or-later
// application: VisualizerApp, the object that builds the program's windows
// and holds their owners: each relay's window bundle (Janelas_Rele), each
// general window's owner (Janelas_Gerais.h), the register maps, the event
// journal's windows and the settings window; and the scan control and the
// presentation timer that drive them.
#pragma once

#include "Comunicacao.h"
#include "Janelas_Gerais.h"
#include "Janelas_Rele.h"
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
#include <vector>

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
class Visao_Site;
class Warning_Close;

namespace Ui {
class Maim_Mala_RV;
}

class VisualizerApp : public QObject {
    Q_OBJECT
public:
    // `com` (settings, device transport, Firebase gateway) outlives the application.
    explicit VisualizerApp(Comunicacao &com);
    ~VisualizerApp() override;

    // The communication pieces the windows and the scan are handed.
    Comunicacao &com;

    // Scan control: run flag, per-model flags, thread pool, worker.
    ScanControl scan{com.config, com.transporte, com.firebase};
    // Publishing to an MQTT broker, when Conf/MQTT.Conf turns it on (null: off).
    std::unique_ptr<Ligacao_MQTT> mqtt;
    // Starts publishing again with the settings of Conf/MQTT.Conf.
    void reiniciaMQTT();

    int counter = 0;
    // A history plot's request for fresh Firebase data (served by the poll worker).
    Pedidos_Historico &FlagAtualizaDadosFirebase = scan.FlagAtualizaDadosFirebase;
    QTimer timer;

    // The main window and its form.
    Warning_Close *tela_escolha() const { return tela_escolha_; }
    const Ui::Maim_Mala_RV &App_show() const { return *App_show_; }

    // The general windows, each with its owner, and the names that reach them.
    Janela_Estatistica &estatisticaGeral() const { return *estatistica_; }
    Janela_Tempo &tempo() const { return *tempo_; }
    Janelas_Erro &erros() const { return *erros_; }
    Janela_Sobre &sobre() const { return *sobre_; }
    Aviso_Parametros &avisoParametros() const { return *avisoParametros_; }
    QDialog *Tela_Sobre() const { return sobre_->janela(); }
    QMainWindow *Tela_App_Config() const { return Tela_App_Config_; }
    QMainWindow *Tela_Device_Mapa() const { return Tela_Device_Mapa_; }
    QMainWindow *Tela_Status() const { return estatistica_->janela(); }
    QDialog *Tela_Warning() const { return avisoParametros_->janela(); }
    QMainWindow *Config_Time() const { return tempo_->janela(); }
    QMainWindow *Tela_Error() const { return erros_->pergunta(); }
    QMainWindow *Tela_Msg_Erro_ok() const { return erros_->mensagem(); }
    const Ui::Dialog_Msg_Warning &App_Warning() const { return avisoParametros_->formulario(); }
    const Ui::Estatistica &App_Status() const { return estatistica_->formulario(); }
    const Ui::Messagem_error &App_Error() const { return erros_->formularioPergunta(); }
    const Ui::Tela_Sobre &App_Sobre() const { return sobre_->formulario(); }
    // Statistics tree of the general statistics window, and each relay's own.
    QTreeWidget *Tabela_RX_TX() const { return estatistica_->tabela(); }
    QTableWidget *Tabela_Time() const { return tempo_->tabela(); }
    // Message label of the communication error window.
    QLabel *label_Msg_Erro_ok() const { return erros_->textoMensagem(); }

    // Each relay's own windows are in its bundle (janelasDe); the names below
    // reach the standard site's.
    Tela_Dispositivo *Tela_App_RVA() const { return janelasDe(EQ_RVA).tela(); }
    Tela_Dispositivo *Tela_App_RVB() const { return janelasDe(EQ_RVB).tela(); }
    Tela_Dispositivo *Tela_App_RVC() const { return janelasDe(EQ_RVC).tela(); }
    QMainWindow *Tela_RVA_Mapa() const { return janelasDe(EQ_RVA).mapa(); }
    QMainWindow *Tela_RVB_Mapa() const { return janelasDe(EQ_RVB).mapa(); }
    QMainWindow *Tela_RVC_Mapa() const { return janelasDe(EQ_RVC).mapa(); }
    QDialog *Tela_RVA_Simula() const { return janelasDe(EQ_RVA).simulador(); }
    QDialog *Tela_RVB_Simula() const { return janelasDe(EQ_RVB).simulador(); }
    QMainWindow *Tela_RVA_Status() const { return janelasDe(EQ_RVA).status(); }
    QMainWindow *Tela_RVB_Status() const { return janelasDe(EQ_RVB).status(); }
    QMainWindow *Tela_RVC_Status() const { return janelasDe(EQ_RVC).status(); }
    Warning_Exit *Tela_Draw_RVA() const { return janelasDe(EQ_RVA).grafico(); }
    Warning_Exit *Tela_Draw_RVB() const { return janelasDe(EQ_RVB).grafico(); }
    Warning_Exit *Tela_Draw_RVC() const { return janelasDe(EQ_RVC).grafico(); }
    QTreeWidget *Tabela_RX_TX_RVA() const { return janelasDe(EQ_RVA).estatistica(); }
    QTreeWidget *Tabela_RX_TX_RVB() const { return janelasDe(EQ_RVB).estatistica(); }
    QTreeWidget *Tabela_RX_TX_RVC() const { return janelasDe(EQ_RVC).estatistica(); }
    // Opens a relay's graph window as its device window does.
    void Abre_Grafico_RV(int device) { janelasDe(device).abreGrafico(); }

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
    // The Firebase gateway's heartbeat (true: no new heartbeat for too long).
    void mostraGatewayFirebase(bool falhou);

    // Device window commands (each relay's bundle carries them out).
    void show_Tela_Scan_RVA() { show_Tela_Scan(EQ_RVA); }
    void show_Tela_Scan_RVB() { show_Tela_Scan(EQ_RVB); }
    void show_Tela_Scan_RVC() { show_Tela_Scan(EQ_RVC); }
    void show_Tela_Scan_Modelo(int device) { show_Tela_Scan(device); }
    void Start_Stop_Device(int device) { janelasDe(device).alterna(); }
    void Close_Tela_Scan_RVB() { janelasDe(EQ_RVB).fechaFamilia(); }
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

    // Register map windows (their owner: Mapas_Registro).
    void Show_Mapa_RVA();
    void Show_Mapa_RVB();
    void Show_Mapa_RVC();
    void Show_Mapa_Device();
    void Habilita_Desabilita_Mapa_Variaveis(int Device);
    Mapas_Registro *mapas() const { return mapas_.get(); }

    // Statistics, equipment enable and poll timing (their owners: Janela_Estatistica, Janela_Tempo).
    void Show_Tela_Status() { estatistica_->mostra(); }
    void Show_Tela_RVA_Status() { Show_Tela_Status_Modelo(EQ_RVA); }
    void Show_Tela_RVB_Status() { Show_Tela_Status_Modelo(EQ_RVB); }
    void Show_Tela_RVC_Status() { Show_Tela_Status_Modelo(EQ_RVC); }
    void Atualiza_Tele_Status() { estatistica_->atualiza(); }
    void Reset_Statisca_ALL() { estatistica_->zeraTodas(); }
    void Habilita_Desabilita_Eqipamento(QTreeWidgetItem *item, int column) { estatistica_->habilitaEquipamento(item, column); }
    void Show_Config_Time() { tempo_->mostra(); }
    void Configura_TimeOut_PollTime(QTableWidget *tabela) { tempo_->configura(tabela); }

    // Small dialogs (their owners: Janelas_Erro, Janela_Sobre). Device: a model id or 0.
    void Show_Tela_Error_Comunicacao(int Device) { erros_->mostraPergunta(Device); }
    void Exit_Tela_Error() { erros_->fechaPergunta(); }
    void Sobre_Equipamento(int Device) { sobre_->mostra(Device); }
    void Abre_Web_site() { sobre_->abreWebSite(); }
    // How the home page is opened (the desktop's service; tests replace it).
    void setAbreUrl(std::function<bool(const QUrl &)> abre) { sobre_->abreUrl = std::move(abre); }
    QMessageBox *avisoUrl() const { return sobre_->avisoUrl(); }

    // Observers of the timer's work (tests and diagnostics).
    std::function<void(int device)> aoAtualizarTela;
    std::function<void(int device)> aoSimular;
    std::function<void()> aoAtualizarMapa;
    std::function<void(int device)> aoGravarMapa;

    // The windows of a relay (EQ_RVA, EQ_RVB, EQ_RVC; any other id: the first).
    Janelas_Rele &janelasDe(int device) const;
    const std::vector<std::unique_ptr<Janelas_Rele>> &janelas() const { return janelas_; }
    Tela_Dispositivo *telaDe(int device) const { return janelasDe(device).tela(); }
    Atualiza_Tela *atualizaDe(int device) const { return janelasDe(device).atualiza(); }
    std::atomic<bool> &scanDe(int device) { return scan.Scan_Modelo(device); }
    // The site overview of the main window.
    Visao_Site &visaoSite() const { return *visaoSite_; }

private:
    void show_Tela_Scan(int device) { janelasDe(device).mostra(); }
    void Reset_Statisca(int device, int Opcao) { janelasDe(device).zeraEstatistica(Opcao); }
    void Show_Tela_Status_Modelo(int device) { janelasDe(device).mostraEstatistica(); }
    void mostraEmScan(int device, bool emScan) { janelasDe(device).mostraEmScan(emScan); }
    void mostraLido(int device) { janelasDe(device).mostraLido(); }
    void constroiJanelas();
    void constroiJanelasGerais();
    void constroiReles();
    void constroiArquivosParametros();
    void conectaScan();
    void sincronizaIndicadores();
    void mostraAviso(const QString &texto);
    // The main window's and every device window's status bar (ms 0: until replaced).
    void mostraNasBarras(const QString &texto, int ms = 0);
    void atualizaTela(int device);

    QString ultimoAviso_;
    Warning_Close *tela_escolha_ = nullptr;
    std::unique_ptr<Ui::Maim_Mala_RV> App_show_;
    std::unique_ptr<Visao_Site> visaoSite_;
    QMainWindow *Tela_App_Config_ = nullptr;
    QMainWindow *Tela_Device_Mapa_ = nullptr;
    std::unique_ptr<Tela_Configuracao> telaConfiguracao_;
    std::unique_ptr<Mapas_Registro> mapas_;
    std::unique_ptr<Janela_Estatistica> estatistica_;
    std::unique_ptr<Janela_Tempo> tempo_;
    std::unique_ptr<Janelas_Erro> erros_;
    std::unique_ptr<Janela_Sobre> sobre_;
    std::unique_ptr<Aviso_Parametros> avisoParametros_;
    // One bundle per relay, in the order of the model registry.
    std::vector<std::unique_ptr<Janelas_Rele>> janelas_;
};
