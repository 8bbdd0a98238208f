// SPDX-License-Identifier: GPL-3.0-or-later
// The device windows' part of VisualizerApp: opening a window, switching a
// relay's scan, closing, resetting a relay's statistics, and the statistics
// tables and simulator switches that the windows' refresh writes. Written
// once over the model; the per-model names are thin entry points.
#include "application.h"

#include "Atualiza_Tela.h"
#include "Defaut_Setup.h"
#include "Edicao_Parametros.h"
#include "Imagens.h"
#include "Janelas_Gerais.h"
#include "Mapa_Variaveis.h"
#include "Modelos.h"
#include "Simulador.h"
#include "Tela_Dispositivo.h"
#include "Warning_Close.h"
#include "Warning_Exit.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>
#include <QTreeWidget>

#include <functional>

namespace {

void mostraNaFrente(QWidget *w)
{
    Mostra_Na_Tela(w);
    w->raise();
    w->activateWindow();
}

} // namespace

// The simulator dialogs, for the models whose switches are not in their window.
void VisualizerApp::constroiSimuladores()
{
    for (Janelas_Modelo &j : janelas_)
        j.simulador = Cria_Simulador(*j.modelo, carregaImagem);
}

void VisualizerApp::constroiAtualizacao()
{
    const auto contexto = [this](int device, QTreeWidget *propria, QWidget *simulador) {
        Contexto_Tela c;
        c.emScan = &scanDe(device);
        c.counterMsgTx = scan.log.counterMsgTx(device);
        c.endereco = [device] { return supervisorio_Modbus.Get_Address_Modelo(device); };
        c.retries = [] { return supervisorio_Modbus.Get_Retries_Comunicacao(); };
        c.semGateway = [] { return supervisorio_Modbus.Get_SerialEnable() == COM_RS485; };
        c.gatewayResponde = [] { return supervisorio_Modbus.Get_SerialEnable() == COM_TCP; };
        c.idade = [this](int slot) { return scan.Idade_Leitura(slot); };
        c.tabelaGeral = Tabela_RX_TX;
        c.tabelaPropria = propria;
        const QString code = QString::fromLatin1(modeloRele(device).code);
        for (int n = 1; n <= modeloRele(device).sensors; ++n) {
            c.simulaSensor << simulador->findChild<QCheckBox *>(QStringLiteral("checkBox_%1_S%2").arg(code).arg(n));
            c.simulaSlider << simulador->findChild<QSlider *>(QStringLiteral("verticalSlider_%1_S%2").arg(code).arg(n));
        }
        return c;
    };
    for (Janelas_Modelo &j : janelas_) {
        // The simulator switches are in the dialog, or in the window itself.
        QWidget *simulador = j.simulador ? static_cast<QWidget *>(j.simulador) : j.tela;
        j.atualiza = std::make_unique<Atualiza_Tela>(*j.tela, contexto(j.modelo->device, j.estatistica, simulador));
    }
}

std::atomic<bool> &VisualizerApp::scanDe(int device)
{
    return scan.Scan_Modelo(device);
}

int VisualizerApp::cont_Scan_RVC() const { return atualizaDe(EQ_RVC)->cont_Scan_RVC; }

// Play / Start and the connection fields as the relay's scan flag says.
void VisualizerApp::mostraEmScan(int device, bool emScan)
{
    Tela_Dispositivo *tela = telaDe(device);
    if (QAction *play = tela->actionPlay())
        play->setChecked(emScan);
    if (QPushButton *start = tela->botaoStart())
        start->setText(emScan ? QStringLiteral("Stop") : QStringLiteral("Start"));
    // A lost line or connection is no network, whatever the relay's flag says.
    atualizaDe(device)->St_NetWork(emScan && !scan.Porta_Perdida());
}

void VisualizerApp::show_Tela_Scan(int device)
{
    const Janelas_Modelo &j = janelasDe(device);
    const Modelo_Rele &m = *j.modelo;
    Tela_Dispositivo *tela = j.tela;
    if (tela->isVisible())
        tela->hide();   // so that it comes up again in front

    bool emScan = scanDe(device).load();
    if (!scan.Set_Scan_Equipamento.load()) {
        for (Rele *outro : Site_Reles())
            outro->scan = false;
        Habilita_Leitura_Modelo(device, false);
        emScan = false;
    }
    mostraEmScan(device, emScan);
    if (!m.temperaturasAoAbrir) {
        if (!tela->conectada)
            conectaTela(device);
        mostraNaFrente(tela);
        return;
    }
    mostraNaFrente(tela);
    if (!tela->conectada)
        conectaTela(device);
    // Until the next refresh, the temperatures as the slots hold them.
    const QVector<QLineEdit *> &campos = tela->controles().temperatura;
    for (int n = 0; n < campos.size(); ++n)
        campos[n]->setText(Texto_Temperatura(Read_Registro_RS485.value(m.campos.tempS1 + n), m.tempOffset));
}

// Every control of a device window, connected once for the life of the program.
void VisualizerApp::conectaTela(int device)
{
    Tela_Dispositivo *tela = telaDe(device);
    tela->conectada = true;
    const Controles_Tela &c = tela->controles();

    if (c.acaoPlay)
        connect(c.acaoPlay, &QAction::triggered, this, [this, device] { Start_Stop_Device(device); });
    if (c.botaoStart)
        connect(c.botaoStart, &QPushButton::clicked, this, [this, device] { Start_Stop_Device(device); });
    const Janelas_Modelo &j = janelasDe(device);
    if (j.modelo->fechaFamilia)
        connect(c.acaoFechar, &QAction::triggered, this, [this, device] { fechaFamilia(device); });
    else
        connect(c.acaoFechar, &QAction::triggered, tela, &QWidget::close);

    const struct {
        QAction *acao;
        QWidget *janela;
    } aberturas[] = {
        {c.acaoSimulador, j.simulador},
    };
    for (const auto &a : aberturas) {
        if (a.acao && a.janela)
            connect(a.acao, &QAction::triggered, this, [w = a.janela] { mostraNaFrente(w); });
    }
    const struct {
        QAction *acao;
        std::function<void()> abre;
    } comandos[] = {
        {c.acaoStatus, [this, device] { Show_Tela_Status_Modelo(device); }},
        {c.acaoMapa, [this, device] { mapas_->Show_Mapa(device); }},
        {c.acaoSobre, [this, device] { Sobre_Equipamento(device); }},
        {c.acaoHomePage, [this] { Abre_Web_site(); }},
        // With nothing polled there is nothing to plot: offer the settings instead.
        {c.acaoGrafico, [this, device] { Abre_Grafico_RV(device); }},
    };
    for (const auto &a : comandos)
        if (a.acao)
            connect(a.acao, &QAction::triggered, this, a.abre);
    if (c.acaoComunicacao)
        connect(c.acaoComunicacao, &QAction::triggered, this, [this, device] { Show_Tela_Configuracao(device); });
    for (size_t i = 0; i < c.log.size(); ++i) {
        if (c.limpaLog[i] && c.log[i])
            connect(c.limpaLog[i], &QPushButton::clicked, c.log[i], &QTextEdit::clear);
    }

    // Parameter controls, sensor enables and relay commands; the editor lives with its window.
    Contexto_Edicao edicao;
    edicao.emScan = &scanDe(device);
    edicao.simulaSensor = atualizaDe(device)->contexto().simulaSensor;
    edicao.simulaSlider = atualizaDe(device)->contexto().simulaSlider;
    edicao.simulaTemperatura = [this, device](int sensor, int v) {
        Simula_Temperatura(device, sensor, v, scanDe(device).load());
    };
    Conecta_Sliders(*j.modelo, edicao.simulaSlider, &scanDe(device), tela);
    (new Edicao_Parametros(*tela, std::move(edicao), tela))->Conecta();
}

void VisualizerApp::ajustaComandosDaVia(int device)
{
    const Controles_Tela &c = telaDe(device)->controles();
    if (!modeloRele(device).comandosLocais)
        return;
    // The Firebase gateway takes no forced cooling or sensor switching.
    const bool firebase = supervisorio_Modbus.Get_SerialEnable() == COM_Firebase;
    if (c.acaoVentilacao)
        c.acaoVentilacao->setEnabled(!firebase);
    for (QCheckBox *b : c.habilita)
        b->setEnabled(!firebase);
}

void VisualizerApp::mostraLido(int device)
{
    mostraEmScan(device, true);
    ajustaComandosDaVia(device);
    if (QTreeWidgetItem *linha = Tabela_RX_TX->topLevelItem(Rele_Padrao(device).linha))
        linha->setCheckState(0, Qt::Checked);
}

void VisualizerApp::Start_Stop_Device(int device)
{
    ajustaComandosDaVia(device);

    // counterMsgTx, address, register numbering, slot enables and the flag.
    const bool emScan = scan.Alterna_Modelo(device);
    mostraEmScan(device, emScan);
    if (QTreeWidgetItem *linha = Tabela_RX_TX->topLevelItem(Rele_Padrao(device).linha))
        linha->setCheckState(0, emScan ? Qt::Checked : Qt::Unchecked);

    // The first relay started starts the scan; the last one stopped pauses it.
    bool algum = false;
    for (const Rele *r : Site_Reles())
        algum = algum || r->scan.load();
    if (algum && !scan.Set_Scan_Equipamento.load())
        Set_Scan_Play();
    else if (!algum && scan.Set_Scan_Equipamento.load())
        Set_Scan_Pause();
}

// "&Fechar" of the RVB window: the window and the windows opened from it.
// They are hidden, as a title-bar close does, so the graph window's close
// question is not asked for a window the user did not close.
void VisualizerApp::Close_Tela_Scan_RVB() { fechaFamilia(EQ_RVB); }

void VisualizerApp::fechaFamilia(int device)
{
    const Janelas_Modelo &j = janelasDe(device);
    for (QWidget *w : std::initializer_list<QWidget *>{j.tela, Tela_App_Config, j.grafico, j.simulador, j.mapa, j.status})
        if (w)
            w->hide();
}

void VisualizerApp::Reset_Statisca(int device, int Opcao)
{
    Rele &r = Rele_Padrao(modeloRele(device).device);
    r.tx = 0;
    r.rx = 0;
    r.err = 0;
    if (auto *c = scan.log.counterMsgTx(device))
        *c = 0;
    atualizaDe(device)->Mostra_Estatistica_Zerada(Opcao);
    if (Opcao == 0)
        Atualiza_Tele_Status();
}
