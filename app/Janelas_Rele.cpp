// SPDX-License-Identifier: GPL-3.0-or-later
#include "Janelas_Rele.h"

#include "Atualiza_Tela.h"
#include "Defaut_Setup.h"
#include "Draw_Run_Plot.h"
#include "Edicao_Parametros.h"
#include "Formularios_Modelo.h"
#include "Imagens.h"
#include "Janelas_Gerais.h"
#include "Mapa_Variaveis.h"
#include "Modelos.h"
#include "Nome_Rele.h"
#include "Port_Com_RS485.h"
#include "Rele.h"
#include "Simulador.h"
#include "Tela_Dispositivo.h"
#include "Warning_Exit.h"

#include "ui_Estatistica_RVA.h"
#include "ui_Estatistica_RVB.h"
#include "ui_Estatistica_RVC.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

void mostraNaFrente(QWidget *w)
{
    Mostra_Na_Tela(w);
    w->raise();
    w->activateWindow();
}

// The standard models' statistics forms (they differ only in their names and title).
bool registraEstatisticasPadrao()
{
    Registra_Formulario("RVA", Tipo_Formulario::Estatistica, [](QMainWindow *w) { Ui::Estatistica_RVA().setupUi(w); });
    Registra_Formulario("RVB", Tipo_Formulario::Estatistica, [](QMainWindow *w) { Ui::Estatistica_RVB().setupUi(w); });
    Registra_Formulario("RVC", Tipo_Formulario::Estatistica, [](QMainWindow *w) { Ui::Estatistica_RVC().setupUi(w); });
    return true;
}

const QString TABELA_ESTATISTICA = QStringLiteral("Tabela_RX_TX");

// The window a statistics form gives, for a model without one of its own.
void montaEstatisticaSimples(const Modelo_Rele &m, QMainWindow *janela)
{
    const QString code = QString::fromLatin1(m.code);
    janela->resize(468, 175);
    janela->setWindowTitle(QStringLiteral("Estatística de Comunicação ") + code);
    auto *central = new QWidget(janela);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *tabela = new QTreeWidget(central);
    tabela->setObjectName(TABELA_ESTATISTICA);
    tabela->setRootIsDecorated(false);
    tabela->setHeaderLabels({QStringLiteral("Item"), QStringLiteral("Descrição"), QStringLiteral("Valor")});
    layout->addWidget(tabela);
    janela->setCentralWidget(central);
    QAction *reset = janela->menuBar()->addMenu(QStringLiteral("Reset Statistica"))->addAction(QStringLiteral("Reset"));
    reset->setObjectName(QStringLiteral("actionReset_") + code);
}

// The own statistics window, from the model's form; a model without one, or
// whose form has no statistics table, gets the plain one.
QMainWindow *criaEstatistica(const Modelo_Rele &m)
{
    static const bool padrao = registraEstatisticasPadrao();
    Q_UNUSED(padrao);
    auto *janela = new QMainWindow;
    if (Monta_Formulario_Modelo(m, Tipo_Formulario::Estatistica, janela) &&
        janela->findChild<QTreeWidget *>(TABELA_ESTATISTICA))
        return janela;
    delete janela;
    janela = new QMainWindow;
    montaEstatisticaSimples(m, janela);
    return janela;
}

// The per-relay statistics rows: item, description, initial value.
void preencheTabelaPropria(QTreeWidget *t, const Modelo_Rele &m)
{
    const char *descricoes[] = {nullptr, "Mensagem Transmitida", "Mensagem Recebida", "Mensagem Perdidas",
                                "Percentual Recebida", "Percentual de Falhas"};
    for (int r = 0; r < 6; ++r) {
        auto *item = new QTreeWidgetItem(t);
        item->setText(0, QStringLiteral("%1").arg(r + 1, 2, 10, QLatin1Char('0')));
        item->setText(1, r == 0 ? QStringLiteral("Endereço Relé ") + QLatin1String(m.code)
                                : QString::fromUtf8(descricoes[r]));
        item->setText(2, r < 4 ? QStringLiteral("0") : Texto_Percentual(0.0));
    }
}

} // namespace

void Janelas_Rele::mostraTitulos()
{
    const QString nome = Nome_Rele_Janela(rele_, amb_.config->Get_Address_Modelo(rele_.id));
    tela_->setWindowTitle(QStringLiteral("Relé de Proteção Térmica - ") + nome);
    if (grafico_)
        grafico_->setWindowTitle(QStringLiteral("Gráfico - ") + nome);
    if (mapa_)
        mapa_->setWindowTitle(QStringLiteral("Mapa - ") + nome);
}

Janelas_Rele::Janelas_Rele(Rele &rele, Ambiente_Rele ambiente, QObject *parent)
    : QObject(parent), rele_(rele), modelo_(*rele.modelo), amb_(std::move(ambiente))
{
    tela_ = new Tela_Dispositivo(modelo_, carregaImagem);
    mapa_ = amb_.mapas->janela(rele_.id);
    constroiEstatistica();
    // The simulator dialog, for a model whose switches are not in its window.
    simulador_ = Cria_Simulador(modelo_, carregaImagem);
    constroiAtualizacao();
    conectaArquivosParametros();
    mostraTitulos();
}

Janelas_Rele::~Janelas_Rele()
{
    // The refresh goes before the window it writes.
    atualiza_.reset();
    // Each relay has a register map window of its own (Mapas_Registro::janela).
    for (QWidget *w : std::initializer_list<QWidget *>{tela_, status_, mapa_, grafico_, simulador_})
        delete w;
}

void Janelas_Rele::constroiEstatistica()
{
    status_ = criaEstatistica(modelo_);
    estatistica_ = status_->findChild<QTreeWidget *>(TABELA_ESTATISTICA);
    preencheTabelaPropria(estatistica_, modelo_);
    for (QAction *a : status_->findChildren<QAction *>())
        if (a->objectName().startsWith(QLatin1String("actionReset")))
            connect(a, &QAction::triggered, this, [this] { zeraEstatistica(1); });
}

std::atomic<bool> &Janelas_Rele::emScan() const
{
    return amb_.scan->Scan_Modelo(rele_.id);
}

void Janelas_Rele::constroiAtualizacao()
{
    ScanControl &scan = *amb_.scan;
    const int device = rele_.id;
    Contexto_Tela c;
    c.emScan = &emScan();
    c.counterMsgTx = scan.log.counterMsgTx(device);
    Config_Comunicacao &config = *amb_.config;
    c.endereco = [&config, device] { return config.Get_Address_Modelo(device); };
    c.retries = [&config] { return config.Get_Retries_Comunicacao(); };
    c.semGateway = [&config] { return config.Get_SerialEnable() == COM_RS485; };
    c.gatewayResponde = [&config] { return config.Get_SerialEnable() == COM_TCP; };
    c.idade = [&scan](int slot) { return scan.Idade_Leitura(slot); };
    c.tabelaGeral = amb_.tabelaGeral;
    c.tabelaPropria = estatistica_;
    // The simulator switches are in the dialog, or in the window itself.
    QWidget *simulador = simulador_ ? static_cast<QWidget *>(simulador_) : tela_;
    const QString code = QString::fromLatin1(modelo_.code);
    for (int n = 1; n <= modelo_.sensors; ++n) {
        c.simulaSensor << simulador->findChild<QCheckBox *>(QStringLiteral("checkBox_%1_S%2").arg(code).arg(n));
        c.simulaSlider << simulador->findChild<QSlider *>(QStringLiteral("verticalSlider_%1_S%2").arg(code).arg(n));
    }
    atualiza_ = std::make_unique<Atualiza_Tela>(*tela_, rele_, std::move(c));
}

// The parameter-file menu entries ("&Salvar arquivo de parâmetros..",
// "&Abrir arquivo de parâmetros..", "&Gravar parâmetros ...").
void Janelas_Rele::conectaArquivosParametros()
{
    if (!modelo_.mapaParametros)
        return;
    const int device = rele_.id;
    const struct {
        const char *acao;
        std::function<void()> faz;
    } entradas[] = {
        {"action_Salvar", [this, device] { amb_.gravaMapa(device); }},
        {"action_Abrir", [this, device] { amb_.abreMapa(device, 0); }},
        {"action_Gravar_Parametros", [this, device] { amb_.abreMapa(device, 1); }},
    };
    for (const auto &e : entradas)
        if (auto *a = tela_->findChild<QAction *>(QLatin1String(e.acao)))
            connect(a, &QAction::triggered, this, e.faz);
}

void Janelas_Rele::constroiGrafico()
{
    ScanControl &scan = *amb_.scan;
    auto *plot = new Draw_Run_Plot(modelo_, *amb_.config);
    plot->setRele(rele_);
    plot->setLeituraAtual([&scan](int slot) { return !scan.Slot_Sem_Leitura_Atual(slot); });
    grafico_ = new Warning_Exit(rele_, plot, *amb_.pedidoFirebase);
    grafico_->setObjectName(QStringLiteral("Grafico_") + QString::fromLatin1(modelo_.code));
    mostraTitulos();
}

void Janelas_Rele::abreGrafico()
{
    // Nothing to plot without a running scan: offer the relay's settings instead.
    if (!amb_.scan->Set_Scan_Equipamento.load()) {
        amb_.abreErroComunicacao(rele_.id);
        return;
    }
    grafico_->Abre_Grafico_RV(amb_.config->Get_Address_Modelo(rele_.id));
}

// Play / Start and the connection fields as the relay's scan flag says.
void Janelas_Rele::mostraEmScan(bool emScan)
{
    if (QAction *play = tela_->actionPlay())
        play->setChecked(emScan);
    if (QPushButton *start = tela_->botaoStart())
        start->setText(emScan ? QStringLiteral("Stop") : QStringLiteral("Start"));
    // A lost line or connection is no network, whatever the relay's flag says.
    atualiza_->St_NetWork(emScan && !amb_.scan->Porta_Perdida());
}

void Janelas_Rele::mostra()
{
    ScanControl &scan = *amb_.scan;
    const Modelo_Rele &m = modelo_;
    const int device = rele_.id;
    Tela_Dispositivo *tela = tela_;
    if (tela->isVisible())
        tela->hide();   // so that it comes up again in front
    mostraTitulos();   // the address may have changed in the settings

    bool emScan = this->emScan().load();
    if (!scan.Set_Scan_Equipamento.load()) {
        for (Rele *outro : Site_Reles())
            outro->scan = false;
        Habilita_Leitura_Modelo(device, false);
        emScan = false;
    }
    mostraEmScan(emScan);
    if (!m.temperaturasAoAbrir) {
        if (!tela->conectada)
            conecta();
        mostraNaFrente(tela);
        return;
    }
    mostraNaFrente(tela);
    if (!tela->conectada)
        conecta();
    // Until the next refresh, the temperatures as the slots hold them.
    const QVector<QLineEdit *> &campos = tela->controles().temperatura;
    for (int n = 0; n < campos.size(); ++n)
        campos[n]->setText(Texto_Temperatura(Read_Registro_RS485.value(rele_.slot(m.campos.tempS1 + n)), m.tempOffset));
}

// Every control of the device window, connected once for the life of the program.
void Janelas_Rele::conecta()
{
    Tela_Dispositivo *tela = tela_;
    const int device = rele_.id;
    tela->conectada = true;
    const Controles_Tela &c = tela->controles();

    if (c.acaoPlay)
        connect(c.acaoPlay, &QAction::triggered, this, [this] { alterna(); });
    if (c.botaoStart)
        connect(c.botaoStart, &QPushButton::clicked, this, [this] { alterna(); });
    if (modelo_.fechaFamilia)
        connect(c.acaoFechar, &QAction::triggered, this, [this] { fechaFamilia(); });
    else
        connect(c.acaoFechar, &QAction::triggered, tela, &QWidget::close);

    if (c.acaoSimulador && simulador_)
        connect(c.acaoSimulador, &QAction::triggered, this, [w = simulador_] { mostraNaFrente(w); });
    const struct {
        QAction *acao;
        std::function<void()> abre;
    } comandos[] = {
        {c.acaoStatus, [this] { mostraEstatistica(); }},
        {c.acaoMapa, [this, device] { amb_.mapas->Show_Mapa(device); }},
        {c.acaoSobre, [this, device] { amb_.abreSobre(device); }},
        {c.acaoHomePage, [this] { amb_.abreWebSite(); }},
        // With nothing polled there is nothing to plot: offer the settings instead.
        {c.acaoGrafico, [this] { abreGrafico(); }},
        {c.acaoComunicacao, [this, device] { amb_.abreConfiguracao(device); }},
    };
    for (const auto &a : comandos)
        if (a.acao)
            connect(a.acao, &QAction::triggered, this, a.abre);
    for (size_t i = 0; i < c.log.size(); ++i) {
        if (c.limpaLog[i] && c.log[i])
            connect(c.limpaLog[i], &QPushButton::clicked, c.log[i], &QTextEdit::clear);
    }

    // Parameter controls, sensor enables and relay commands; the editor lives with its window.
    Contexto_Edicao edicao;
    edicao.emScan = &emScan();
    edicao.simulaSensor = atualiza_->contexto().simulaSensor;
    edicao.simulaSlider = atualiza_->contexto().simulaSlider;
    edicao.simulaTemperatura = [this, device](int sensor, int v) {
        Simula_Temperatura(device, sensor, v, emScan().load());
    };
    edicao.marcaAlteracao = [this, device] { amb_.scan->Set_AlteracaoParametros(device, true); };
    Conecta_Sliders(rele_, edicao.simulaSlider, &emScan(), tela);
    (new Edicao_Parametros(*tela, rele_, std::move(edicao), tela))->Conecta();
}

void Janelas_Rele::ajustaComandosDaVia()
{
    const Controles_Tela &c = tela_->controles();
    if (!modelo_.comandosLocais)
        return;
    // The Firebase gateway takes no forced cooling or sensor switching.
    const bool firebase = amb_.config->Get_SerialEnable() == COM_Firebase;
    if (c.acaoVentilacao)
        c.acaoVentilacao->setEnabled(!firebase);
    for (QCheckBox *b : c.habilita)
        b->setEnabled(!firebase);
}

void Janelas_Rele::mostraLido()
{
    mostraEmScan(true);
    ajustaComandosDaVia();
    if (QTreeWidgetItem *linha = amb_.tabelaGeral->topLevelItem(rele_.linha))
        linha->setCheckState(0, Qt::Checked);
}

void Janelas_Rele::alterna()
{
    ScanControl &scan = *amb_.scan;
    ajustaComandosDaVia();

    // counterMsgTx, address, register numbering, slot enables and the flag.
    const bool emScan = scan.Alterna_Modelo(rele_.id);
    mostraEmScan(emScan);
    if (QTreeWidgetItem *linha = amb_.tabelaGeral->topLevelItem(rele_.linha))
        linha->setCheckState(0, emScan ? Qt::Checked : Qt::Unchecked);

    // The first relay started starts the scan; the last one stopped pauses it.
    bool algum = false;
    for (const Rele *r : Site_Reles())
        algum = algum || r->scan.load();
    if (algum && !scan.Set_Scan_Equipamento.load())
        scan.Set_Scan_Play();
    else if (!algum && scan.Set_Scan_Equipamento.load())
        scan.Set_Scan_Pause();
}

// They are hidden, as a title-bar close does, so the graph window's close
// question is not asked for a window the user did not close.
void Janelas_Rele::fechaFamilia()
{
    for (QWidget *w : std::initializer_list<QWidget *>{tela_, amb_.telaConfiguracao, grafico_, simulador_, mapa_, status_})
        if (w)
            w->hide();
}

void Janelas_Rele::zeraEstatistica(int Opcao)
{
    rele_.tx = 0;
    rele_.rx = 0;
    rele_.err = 0;
    if (auto *c = amb_.scan->log.counterMsgTx(rele_.id))
        *c = 0;
    atualiza_->Mostra_Estatistica_Zerada(Opcao);
    if (Opcao == 0 && amb_.atualizaEstatisticaGeral)
        amb_.atualizaEstatisticaGeral();
}

void Janelas_Rele::mostraEstatistica()
{
    // Closed first, so it comes up again in front.
    status_->close();
    status_->show();
    status_->raise();
    status_->activateWindow();
    for (int r = 0; r < estatistica_->topLevelItemCount(); ++r) {
        estatistica_->topLevelItem(r)->setTextAlignment(0, Qt::AlignCenter);
        estatistica_->topLevelItem(r)->setTextAlignment(2, Qt::AlignCenter);
    }
    estatistica_->setColumnWidth(0, 65);
    estatistica_->setColumnWidth(1, 280);
    estatistica_->setColumnWidth(2, 75);
}

void Janelas_Rele::mostraIdade(bool emScan, const QString &ultimoAviso)
{
    // Values not refreshed for too long are greyed out with the time of the
    // last good read, and the relay is shown off line: never stale as if live.
    ScanControl &scan = *amb_.scan;
    const int device = rele_.id;
    Tela_Dispositivo *tela = tela_;
    const bool velho = emScan && scan.log.valoresVelhos(device);
    QString dica;
    if (velho) {
        const double ultima = scan.log.ultimaLeituraBoa(device);
        dica = QStringLiteral("Sem leitura desde %1")
                   .arg(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ultima * 1000.0))
                            .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    }
    atualiza_->Mostra_Idade(velho, dica);
    if (velho) {
        if (tela->statusBar()->currentMessage() != dica)
            tela->statusBar()->showMessage(dica);
    } else if (!ultimoAviso.isEmpty() && tela->statusBar()->currentMessage().startsWith(QStringLiteral("Sem leitura"))) {
        tela->statusBar()->showMessage(ultimoAviso);
    }
}
