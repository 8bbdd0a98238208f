// SPDX-License-Identifier: GPL-3.0-or-later
#include "application.h"

#include "Arquivo_Parametros.h"
#include "Atualiza_Tela.h"
#include "Clock.h"
#include "Config_Gateway.h"
#include "Defaut_Setup.h"
#include "Eventos_App.h"
#include "Estado_Scan.h"
#include "Imagens.h"
#include "Modelos.h"
#include "Simulador.h"
#include "Tela_Configuracao.h"
#include "Tela_Dispositivo.h"
#include "Visao_Site.h"
#include "Warning_Close.h"
#include "Warning_Exit.h"

#include "Mapa_Variaveis.h"
#include "ui_Tela_Inic_V1_0.h"

#include <QAction>
#include <QDateTime>
#include <QStatusBar>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>

namespace {

QMainWindow *janela(const QString &objectName, const QString &titulo, int w, int h)
{
    auto *j = new QMainWindow;
    j->setObjectName(objectName);
    j->setWindowTitle(titulo);
    j->resize(w, h);
    j->setCentralWidget(new QWidget(j));
    return j;
}

} // namespace

VisualizerApp::VisualizerApp(Comunicacao &comunicacao) : com(comunicacao)
{
    // 1. Members take their initial values (see the header); 2. windows.
    constroiJanelas();

    // 4. Initial slot values and built-in slave addresses.
    Configura_Valores_Iniciais();
    Configura_Endereco_Equipamento();

    // 5. Presentation timer: first tick 2.5 s after the event loop starts.
    timer.setInterval(2500);
    connect(&timer, &QTimer::timeout, this, &VisualizerApp::Manipula_Tela_Apresentacao);
    timer.start();

    // 6. Reading disabled for every model until it is started; 7. statistics rows unchecked.
    for (const Rele *r : Site_Reles()) {
        Habilita_Leitura_Modelo(r->id, false);
        if (QTreeWidgetItem *linha = Tabela_RX_TX()->topLevelItem(r->linha))
            linha->setCheckState(0, Qt::Unchecked);
    }

    // 8. Graph windows and their plots.
    for (const auto &j : janelas_)
        j->constroiGrafico();
    // The worker fetched the Firebase history that a graph window asked for:
    // that window's plot reads the file, or says why it kept the old one (on
    // this thread, the signal is queued).
    connect(&scan, &ScanControl::historicoFirebase, this, [this](int device, const QString &motivo) {
        if (Warning_Exit *g = releOuNada(device) ? janelasDe(device).grafico() : nullptr)
            g->Historico_Firebase_Recebido(motivo);
    });

    // 9.
    FlagAtualizaDadosFirebase = 0;

    conectaScan();
    new Eventos_App(*this);
    reiniciaMQTT();
}

void VisualizerApp::reiniciaMQTT()
{
    mqtt.reset();
    mqtt = Inicia_MQTT(scan);
}

VisualizerApp::~VisualizerApp()
{
    scan.shutdown();
    mqtt.reset();
    timer.stop();
    visaoSite_.reset();
    mapas_.reset();
    janelas_.clear();
    sobre_.reset();
    estatistica_.reset();
    tempo_.reset();
    erros_.reset();
    avisoParametros_.reset();
    // The general register map window is not its owner's to delete.
    QList<QWidget *> janelas = {Tela_App_Config_, Tela_Device_Mapa_, tela_escolha_};
    for (QWidget *w : janelas)
        delete w;
}

void VisualizerApp::constroiJanelas()
{
    const QIcon logo = carregaIcone(QStringLiteral("Imagem/logo_vellomar7.png"));

    // Windows whose contents their own modules lay out.
    const struct {
        QMainWindow **janela;
        const char *nome;
        const char *titulo;
        int w, h;
    } janelas[] = {
        {&Tela_App_Config_, "Configuration", "Port Comm", 350, 490},
    };
    for (const auto &j : janelas)
        *j.janela = janela(QString::fromLatin1(j.nome), QString::fromUtf8(j.titulo), j.w, j.h);

    constroiJanelasGerais();
    constroiArquivosParametros();
    constroiReles();
    telaConfiguracao_ = std::make_unique<Tela_Configuracao>(Tela_App_Config_, scan, com.config, Tela_Error());
    telaConfiguracao_->aoMudarMQTT = [this] { reiniciaMQTT(); };

    avisoParametros_ = std::make_unique<Aviso_Parametros>(scan);

    // 3. The main window.
    tela_escolha_ = new Warning_Close;
    App_show_ = std::make_unique<Ui::Maim_Mala_RV>();
    App_show_->setupUi(tela_escolha_);
    tela_escolha_->setWindowIcon(logo);
    const struct {
        QPushButton *button;
        QAction *action;
        const char *icon;
    } icons[] = {
        {App_show_->Button_Start_RVA, App_show_->action_Rele_RVA, "Imagem/RVA.png"},
        {App_show_->Button_Start_RVB, App_show_->action_Rele_RVB, "Imagem/RVB.png"},
        {App_show_->Button_Start_RVC, App_show_->action_Rele_RVC, "Imagem/RVC.png"},
        {App_show_->Button_Start_Config, nullptr, "Imagem/advancedsettings.png"},
    };
    for (const auto &i : icons) {
        const QIcon icon = carregaIcone(QString::fromLatin1(i.icon));
        i.button->setIcon(icon);
        if (i.action)
            i.action->setIcon(icon);
    }
    const struct {
        QAction *action;
        const char *icon;
    } actionIcons[] = {
        {App_show_->actionExit, "Imagem/cross-circle.png"},
        {App_show_->action_Config, "Imagem/monitor.png"},
        {App_show_->actionHome_Page, "Imagem/global-icon-13145.jpg"},
        {App_show_->actionSobre, "Imagem/options-icon.png"},
        {App_show_->action_Play, "Imagem/play-icon.png"},
        {App_show_->action_Pause, "Imagem/pause.png"},
        {App_show_->action_Stop, "Imagem/stop-icon.png"},
        {App_show_->actionStatus, "Imagem/statistic-icon.png"},
        {App_show_->actionTime, "Imagem/diagram-icon.png"},
        {App_show_->actionMapa, "Imagem/Mapa-icon.png"},
    };
    for (const auto &a : actionIcons)
        a.action->setIcon(carregaIcone(QString::fromLatin1(a.icon)));

    // The site overview below the model buttons.
    visaoSite_ = std::make_unique<Visao_Site>(
        [this](const Rele &r) {
            Entrada_Resumo e;
            e.emScan = scan.Set_Scan_Equipamento.load() && r.scan.load();
            e.velho = scan.log.valoresVelhos(r.id);
            e.ultimaLeitura = scan.log.ultimaResposta(r.id);
            e.endereco = com.config.Get_Address_Modelo(r.id);
            e.idade = [this](int slot) { return scan.Idade_Leitura(slot); };
            return e;
        },
        [this](int id) { janelasDe(id).mostra(); }, App_show_->centralwidget);
    App_show_->verticalLayout_central->addWidget(visaoSite_->tabela(), 1);
}

void VisualizerApp::constroiJanelasGerais()
{
    // Register map windows; the register column shows register numbers
    // while the running or last scan is over RS-485.
    // The register column shows register numbers while the running or last
    // scan reads the relays' own numbers (RS-485, transparent gateway).
    mapas_ = std::make_unique<Mapas_Registro>(
        [this] { return Via_Numeros_Proprios(scan.Set_Scan_Equipamento_Serial()); });
    mapas_->idade = [this](int slot) { return scan.Idade_Leitura(slot); };
    Tela_Device_Mapa_ = mapas_->janelaGeral();

    estatistica_ = std::make_unique<Janela_Estatistica>(scan, com.config, [this](int d) -> Janelas_Rele & { return janelasDe(d); });
    tempo_ = std::make_unique<Janela_Tempo>(com.config);
    erros_ = std::make_unique<Janelas_Erro>(scan, [this](int d) { Show_Tela_Configuracao(d); });
    sobre_ = std::make_unique<Janela_Sobre>();
}

void VisualizerApp::Show_Mapa_RVA() { mapas_->Show_Mapa(EQ_RVA); }
void VisualizerApp::Show_Mapa_RVB() { mapas_->Show_Mapa(EQ_RVB); }
void VisualizerApp::Show_Mapa_RVC() { mapas_->Show_Mapa(EQ_RVC); }

void VisualizerApp::Show_Mapa_Device()
{
    mapas_->Show_Mapa_Device();
    Atualiza_Tele_Status();
}

void VisualizerApp::Habilita_Desabilita_Mapa_Variaveis(int Device)
{
    mapas_->Habilita_Desabilita_Mapa_Variaveis(Device);
}

void VisualizerApp::constroiReles()
{
    Ambiente_Rele amb;
    amb.scan = &scan;
    amb.config = &com.config;
    amb.mapas = mapas_.get();
    amb.tabelaGeral = Tabela_RX_TX();
    amb.telaConfiguracao = Tela_App_Config_;
    amb.pedidoFirebase = &FlagAtualizaDadosFirebase;
    amb.abreConfiguracao = [this](int device) { Show_Tela_Configuracao(device); };
    amb.abreSobre = [this](int device) { Sobre_Equipamento(device); };
    amb.abreErroComunicacao = [this](int device) { Show_Tela_Error_Comunicacao(device); };
    amb.abreWebSite = [this] { Abre_Web_site(); };
    amb.atualizaEstatisticaGeral = [this] { Atualiza_Tele_Status(); };
    amb.gravaMapa = [this](int device) { Grava_Mapa_Registrador(device); };
    amb.abreMapa = [this](int device, int opcao) { Open_Mapa_Registrador(device, opcao); };
    for (Rele *r : Site_Reles())
        janelas_.push_back(std::make_unique<Janelas_Rele>(*r, amb));
}

void VisualizerApp::conectaScan()
{
    connect(&scan, &ScanControl::actionsState, this, [this](bool play, bool pause, bool stop) {
        App_show_->action_Play->setEnabled(play);
        App_show_->action_Pause->setEnabled(pause);
        App_show_->action_Stop->setEnabled(stop);
    });
    // A stopped relay shows "Off Line" in every connection field, the RVA's too.
    connect(&scan, &ScanControl::indicadoresParados, this, [this] {
        for (const Rele *r : Site_Reles())
            mostraEmScan(r->id, false);
    });
    // Communication log lines into the RVA and RVB windows' Read, Write and Error boxes.
    connect(&scan.log, &Log_Comunicacao::linha, this, [this](int device, const QString &kind, const QString &text) {
        const auto &log = telaDe(device)->controles().log;
        const int i = kind == QLatin1String("Read") ? 0 : kind == QLatin1String("Write") ? 1 : 2;
        if (log[i])   // a window without a log view has none
            log[i]->append(text);
    });
    // Link states and temperature records that cannot be stored: one message
    // per change, kept in every status bar until the next one.
    connect(&scan.log, &Log_Comunicacao::aviso, this, &VisualizerApp::mostraAviso);
    if (!com.config.Aviso_Config().isEmpty())
        mostraAviso(com.config.Aviso_Config());
    for (const QString &aviso : com.avisosSite)
        mostraAviso(aviso);
    // A run started from the main window's Play shows in each device window
    // whether that relay is read.
    connect(&scan, &ScanControl::modeloEmScan, this, &VisualizerApp::mostraLido);
    // The Firebase gateway's heartbeat state shows in the windows of the
    // relays read through it.
    connect(&scan, &ScanControl::gatewayFirebase, this, &VisualizerApp::mostraGatewayFirebase);
    connect(&scan, &ScanControl::pausado, this, &VisualizerApp::Show_Msg_Erro_ok);
    connect(&scan, &ScanControl::erroComunicacaoSerial, this, &VisualizerApp::Mostra_Erro_Porta);
    scan.gravaMapaRegistrador = [this](int device) { Grava_Mapa_Registrador(device); };
}

Janelas_Rele &VisualizerApp::janelasDe(int device) const
{
    for (const auto &j : janelas_)
        if (j->device() == device)
            return *j;
    return *janelas_.front();
}

void VisualizerApp::show_tela_escolha()
{
    for (Rele *r : Site_Reles()) {
        r->scan = false;
        if (QTreeWidgetItem *linha = Tabela_RX_TX()->topLevelItem(r->linha))
            linha->setCheckState(0, Qt::Checked);
    }

    Ui::Maim_Mala_RV &ui = *App_show_;
    connect(ui.actionExit, &QAction::triggered, tela_escolha_, &QWidget::close);
    connect(ui.action_Config, &QAction::triggered, this, [this] { Show_Tela_Configuracao(0); });
    connect(ui.Button_Start_Config, &QPushButton::clicked, this, [this] { Show_Tela_Configuracao(0); });
    connect(ui.action_Rele_RVA, &QAction::triggered, this, &VisualizerApp::show_Tela_Scan_RVA);
    connect(ui.Button_Start_RVA, &QPushButton::clicked, this, &VisualizerApp::show_Tela_Scan_RVA);
    connect(ui.action_Rele_RVB, &QAction::triggered, this, &VisualizerApp::show_Tela_Scan_RVB);
    connect(ui.Button_Start_RVB, &QPushButton::clicked, this, &VisualizerApp::show_Tela_Scan_RVB);
    connect(ui.action_Rele_RVC, &QAction::triggered, this, &VisualizerApp::show_Tela_Scan_RVC);
    connect(ui.Button_Start_RVC, &QPushButton::clicked, this, &VisualizerApp::show_Tela_Scan_RVC);
    connect(ui.actionSobre, &QAction::triggered, this, [this] { Sobre_Equipamento(0); });
    connect(ui.actionHome_Page, &QAction::triggered, this, &VisualizerApp::Abre_Web_site);
    // With no relay started in its window, the main window's Play starts them all.
    connect(ui.action_Play, &QAction::triggered, this, [this] { scan.Play_Todos(); });
    connect(ui.action_Pause, &QAction::triggered, this, &VisualizerApp::Set_Scan_Pause);
    connect(ui.action_Stop, &QAction::triggered, this, &VisualizerApp::Set_Scan_Stop);
    connect(ui.actionStatus, &QAction::triggered, this, &VisualizerApp::Show_Tela_Status);
    connect(ui.actionTime, &QAction::triggered, this, &VisualizerApp::Show_Config_Time);
    connect(ui.actionMapa, &QAction::triggered, this, &VisualizerApp::Show_Mapa_Device);
    tela_escolha_->show();
}

void VisualizerApp::Show_Tela_Configuracao(int Device)
{
    telaConfiguracao_->Show_Tela_Configuracao(Device);
}

void VisualizerApp::Manipula_Tela_Apresentacao()
{
    ++counter;

    for (Rele *r : Site_Reles()) {
        if (r->atualiza.exchange(false)) {
            atualizaTela(r->id);
        } else if (!r->scan.load()) {
            // A relay that is not polled alternates a simulation step and a refresh.
            r->atualiza = true;
            Simula_Acionamento(*r);
            if (aoSimular)
                aoSimular(r->id);
        }
    }

    Atualiza_Mapa_Variaveis();
    visaoSite_->atualiza();

    if (counter % 3 == 0)
        sincronizaIndicadores();

    for (const auto &j : janelas_)
        j->mostraIdade(scanDe(j->device()).load(), ultimoAviso_);
}

void VisualizerApp::mostraNasBarras(const QString &texto, int ms)
{
    tela_escolha_->statusBar()->showMessage(texto, ms);
    for (const auto &j : janelas_)
        j->tela()->statusBar()->showMessage(texto, ms);
}

void VisualizerApp::mostraAviso(const QString &texto)
{
    const QString linha = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(calvetra::now() * 1000.0))
                              .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss  ")) +
                          texto;
    mostraNasBarras(linha);
    // And one line in the communication log's error view, where the window has one.
    for (const auto &j : janelas_)
        if (QTextEdit *erros = j->tela()->controles().log[2])
            erros->append(linha);
    ultimoAviso_ = linha;
}

void VisualizerApp::sincronizaIndicadores()
{
    for (const Rele *r : Site_Reles())
        mostraEmScan(r->id, r->scan.load());
}

void VisualizerApp::atualizaTela(int device)
{
    atualizaDe(device)->Atualiza_tela();
    if (aoAtualizarTela)
        aoAtualizarTela(device);
}

int VisualizerApp::cont_Scan_RVC() const { return atualizaDe(EQ_RVC)->cont_Scan_RVC; }

void VisualizerApp::Atualiza_tela_RVA() { atualizaTela(EQ_RVA); }
void VisualizerApp::Atualiza_tela_RVB() { atualizaTela(EQ_RVB); }
void VisualizerApp::Atualiza_tela_RVC() { atualizaTela(EQ_RVC); }

void VisualizerApp::Simula_Acionamento_RVA() { Simula_Acionamento(Modelo_RVA()); if (aoSimular) aoSimular(EQ_RVA); }
void VisualizerApp::Simula_Acionamento_RVB() { Simula_Acionamento(Modelo_RVB()); if (aoSimular) aoSimular(EQ_RVB); }
void VisualizerApp::Simula_Acionamento_RVC() { Simula_Acionamento(Modelo_RVC()); if (aoSimular) aoSimular(EQ_RVC); }
void VisualizerApp::Atualiza_Mapa_Variaveis()
{
    mapas_->Atualiza_Mapa_Variaveis();
    if (aoAtualizarMapa)
        aoAtualizarMapa();
}

void VisualizerApp::St_NetWork_RVA(bool online) { atualizaDe(EQ_RVA)->St_NetWork(online); }
void VisualizerApp::St_NetWork_RVB(bool online) { atualizaDe(EQ_RVB)->St_NetWork(online); }
void VisualizerApp::St_Equipamento_RVA(bool flag) { atualizaDe(EQ_RVA)->St_Equipamento(flag); }
void VisualizerApp::St_Equipamento_RVB(bool flag) { atualizaDe(EQ_RVB)->St_Equipamento(flag); }
void VisualizerApp::St_Gateway_RVA(bool falhou) { atualizaDe(EQ_RVA)->St_Gateway(falhou); }
void VisualizerApp::St_Gateway_RVB(bool falhou) { atualizaDe(EQ_RVB)->St_Gateway(falhou); }

// On the standard site only the RVB is read through the Firebase gateway; a
// site of the site file reads every relay through it from its own node, so
// every window with a gateway field shows the heartbeat.
void VisualizerApp::mostraGatewayFirebase(bool falhou)
{
    if (!Site_Definido()) {
        St_Gateway_RVB(falhou);
        return;
    }
    for (const auto &j : janelas_)
        if (Atualiza_Tela *a = j->atualiza())
            a->St_Gateway(falhou);
}

void VisualizerApp::Grava_Mapa_Registrador(int device)
{
    arquivoParametros->Grava_Mapa_Registrador(device);
    if (aoGravarMapa)
        aoGravarMapa(device);
}

void VisualizerApp::Mostra_Erro_Porta(const QString &motivo)
{
    const QString texto = QStringLiteral("Erro ao abrir a porta serial ") + motivo;
    mostraNasBarras(texto, 30000);
    label_Msg_Erro_ok()->setText(texto);
    erros_->mostraMensagem();
    std::printf("%s\n", qPrintable(texto));
    std::fflush(stdout);
}

void VisualizerApp::Show_Msg_Erro_ok()
{
    if (com.transporte.viewError.load() != 1)
        return;
    Tela_Msg_Erro_ok()->close();
    Set_Scan_Stop();
    erros_->mostraMensagem();
    com.transporte.viewError = 0;
    std::printf("Pause Error!\n");
    std::fflush(stdout);
}
