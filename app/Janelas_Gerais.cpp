// SPDX-License-Identifier: GPL-3.0-or-later
// The part of VisualizerApp that builds and runs the register map windows, the
// statistics windows, the poll-timing window and the small dialogs (error
// question, error message, About box, home page).
#include "Janelas_Gerais.h"

#include "application.h"

#include "Arquivo_Texto.h"
#include "Atualiza_Tela.h"
#include "Config_Gateway.h"
#include "Defaut_Setup.h"
#include "Imagens.h"
#include "Mapa_Variaveis.h"
#include "Modelos.h"
#include "Tela_Dispositivo.h"

#include "ui_Config_Time.h"
#include "ui_Estatistica.h"
#include "ui_Estatistica_RVA.h"
#include "ui_Estatistica_RVB.h"
#include "ui_Estatistica_RVC.h"
#include "ui_Mesg_erro_ok.h"
#include "ui_Messagem_error.h"
#include "ui_Tela_Sobre.h"

#include <QAction>
#include <QDesktopServices>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>

#include <cstdio>

namespace {

constexpr double MAXIMO_MS = 60000.0;
// The version the About box names when opened from the main window.
const char *const VERSAO_PROGRAMA = "1.0.1";

void mostraNaFrente(QWidget *w)
{
    w->close();
    w->show();
    w->raise();
    w->activateWindow();
}

// The per-model statistics rows: item, description, initial value.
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

Dados_Fabricante Le_Dados_Fabricante()
{
    Dados_Fabricante d;
    const QString arquivo = QStringLiteral("Conf/Fabricante.Conf");
    const auto pares = Chaves_Conf(arquivo);
    if (pares.isEmpty() && Read_Conf_Salva(arquivo).isEmpty()) {
        QDir().mkpath(QStringLiteral("Conf"));
        const QString fim = QString::fromLatin1(FIM_DE_LINHA);
        Grava_Linhas(arquivo, {QStringLiteral("WebSite=") + d.webSite + fim, QStringLiteral("email=") + d.email + fim,
                               QStringLiteral("HomePage=") + d.homePage + fim});
        return d;
    }
    for (const auto &[chave, valor] : pares) {
        if (valor.isEmpty())
            continue;
        if (chave == QLatin1String("WebSite"))
            d.webSite = valor;
        else if (chave == QLatin1String("email"))
            d.email = valor;
        else if (chave == QLatin1String("HomePage"))
            d.homePage = valor;
    }
    return d;
}

std::optional<double> Le_Milissegundos(const QString &texto, QString *motivo)
{
    QString t = texto.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<double> v = Converte_Real(t);
    QString porque;
    if (!v)
        porque = QStringLiteral("\"%1\" não é um número de milissegundos").arg(texto);
    else if (*v < 0.0 || *v > MAXIMO_MS)
        porque = QStringLiteral("%1 ms está fora de 0 a %2 ms").arg(texto.trimmed()).arg(MAXIMO_MS, 0, 'f', 0);
    if (porque.isEmpty())
        return v;
    if (motivo)
        *motivo = porque;
    return std::nullopt;
}

void Cabe_Na_Tela(QWidget *janela, QRect disponivel)
{
    if (!janela)
        return;
    if (disponivel.isEmpty()) {
        const QScreen *tela = janela->screen();
        if (!tela)
            return;
        disponivel = tela->availableGeometry();
    }
    // The frame (title bar, borders) counts: it is what must fit.
    const QRect moldura = janela->frameGeometry();
    const QSize extra = moldura.size() - janela->size();
    const QSize cabe = (disponivel.size() - extra).expandedTo(janela->minimumSize());
    if (janela->width() > cabe.width() || janela->height() > cabe.height())
        janela->resize(janela->size().boundedTo(cabe));
    QRect r = janela->frameGeometry();
    if (r.right() > disponivel.right())
        r.moveRight(disponivel.right());
    if (r.bottom() > disponivel.bottom())
        r.moveBottom(disponivel.bottom());
    if (r.left() < disponivel.left())
        r.moveLeft(disponivel.left());
    if (r.top() < disponivel.top())
        r.moveTop(disponivel.top());
    if (r.topLeft() != moldura.topLeft())
        janela->move(r.topLeft());
}

namespace {

// The frame the window manager puts around a window, as one already shown has it.
QMargins molduraDasJanelas(const QWidget *exceto)
{
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        if (w == exceto || !w->isVisible())
            continue;
        const QRect f = w->frameGeometry(), g = w->geometry();
        if (f != g)
            return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
    }
    return {};
}

} // namespace

void Mostra_Na_Tela(QWidget *janela)
{
    if (!janela)
        return;
    const QScreen *tela = janela->screen();
    if (!janela->isVisible() && tela) {
        // Where the window manager would put it is not known beforehand (it
        // may be partly below the screen): it comes up centred, whole.
        const QMargins m = molduraDasJanelas(janela);
        const QRect area = tela->availableGeometry();
        QRect r(QPoint(), janela->size().boundedTo(area.marginsRemoved(m).size()).expandedTo(janela->minimumSize()));
        r.moveCenter(area.marginsRemoved(m).center());
        r.moveTopLeft(QPoint(std::max(r.left(), area.left() + m.left()), std::max(r.top(), area.top() + m.top())));
        janela->resize(r.size());
        janela->move(r.topLeft() - QPoint(m.left(), m.top()));
    }
    janela->show();
    Cabe_Na_Tela(janela);
}

// ---------------------------------------------------------------- building

void VisualizerApp::constroiJanelasGerais()
{
    // Register map windows; the register column shows register numbers
    // while the running or last scan is over RS-485.
    mapas_ = std::make_unique<Mapas_Registro>(
        [this] {
            const QString via = scan.Set_Scan_Equipamento_Serial();
            return via == COM_RS485 || via == COM_Gateway;   // the relays' own numbers
        });
    mapas_->idade = [this](int slot) { return scan.Idade_Leitura(slot); };
    Tela_Device_Mapa = mapas_->janelaGeral();

    // Statistics: the general window and each model's own.
    Tela_Status = new QMainWindow;
    App_Status = std::make_unique<Ui::Estatistica>();
    App_Status->setupUi(Tela_Status);
    Tabela_RX_TX = App_Status->Tabela_RX_TX;
    int numero = 1;
    for (const Modelo_Rele *m : todosModelos()) {
        auto *item = new QTreeWidgetItem(Tabela_RX_TX);
        item->setText(0, QStringLiteral("%1").arg(numero++, 2, 10, QLatin1Char('0')));
        item->setCheckState(0, Qt::Unchecked);
        item->setText(1, QStringLiteral("None"));
        item->setText(2, QStringLiteral("Relé de Proteção Térmica ") + QLatin1String(m->code));
        for (int col : {3, 4, 5})
            item->setText(col, QStringLiteral("0"));
        for (int col : {6, 7})
            item->setText(col, Texto_Percentual(0.0));
    }
    const struct {
        QAction *acao;
        int device;
    } resets[] = {{App_Status->actionReset_RVA, EQ_RVA},
                  {App_Status->actionReset_RVB, EQ_RVB},
                  {App_Status->actionReset_RVC, EQ_RVC}};
    for (const auto &r : resets)
        connect(r.acao, &QAction::triggered, this, [this, d = r.device] { Reset_Statisca(d, 0); });
    connect(App_Status->actionReset_All, &QAction::triggered, this, &VisualizerApp::Reset_Statisca_ALL);

    for (Janelas_Modelo &j : janelas_) {
        j.mapa = mapas_->janela(j.modelo->device);
        j.status = new QMainWindow;
    }
    App_Status_RVA = std::make_unique<Ui::Estatistica_RVA>();
    App_Status_RVA->setupUi(janelas_[0].status);
    App_Status_RVB = std::make_unique<Ui::Estatistica_RVB>();
    App_Status_RVB->setupUi(janelas_[1].status);
    App_Status_RVC = std::make_unique<Ui::Estatistica_RVC>();
    App_Status_RVC->setupUi(janelas_[2].status);
    QAction *resetsProprios[] = {App_Status_RVA->actionReset_RVA_2, App_Status_RVB->actionReset_RVB,
                                 App_Status_RVC->actionReset_RVC};
    for (Janelas_Modelo &j : janelas_) {
        j.estatistica = j.status->findChild<QTreeWidget *>(QStringLiteral("Tabela_RX_TX"));
        preencheTabelaPropria(j.estatistica, *j.modelo);
        connect(resetsProprios[j.modelo->indice], &QAction::triggered, this,
                [this, d = j.modelo->device] { Reset_Statisca(d, 1); });
    }

    // Poll timing.
    Config_Time = new QMainWindow;
    App_Time = std::make_unique<Ui::Config_Time>();
    App_Time->setupUi(Config_Time);
    Config_Time->setWindowIcon(carregaIcone(QStringLiteral("Imagem/logo_vellomar7.gif")));
    Tabela_Time = App_Time->Tabela_Time;

    // Communication error question: one handler per button, for the model
    // of the latest showing.
    Tela_Error = new QMainWindow;
    App_Error = std::make_unique<Ui::Messagem_error>();
    App_Error->setupUi(Tela_Error);
    Tela_Error->setWindowIcon(carregaIcone(QStringLiteral("../Imagem/logo_vellomar7.gif")));
    App_Error->label_Imagem->setPixmap(carregaImagem(QStringLiteral("../Imagem/warning.png")));
    connect(App_Error->pushButton_Error_Yes, &QPushButton::clicked, this,
            [this] { Show_Tela_Configuracao(deviceErro_); });
    connect(App_Error->pushButton_Error_No, &QPushButton::clicked, this, &VisualizerApp::Exit_Tela_Error);
    // A serial port that cannot be opened when polling starts: offer to reconfigure.
    connect(&scan, &ScanControl::erroComunicacaoSerial, this, [this] {
        int device = 0;
        for (const Modelo_Rele *m : todosModelos())
            if (device == 0 && scan.Scan_Modelo(m->device).load())
                device = m->device;
        Show_Tela_Error_Comunicacao(device);
    });

    // Communication error message.
    Tela_Msg_Erro_ok = new QMainWindow;
    App_Erro_ok = std::make_unique<Ui::Mesg_erro_ok>();
    App_Erro_ok->setupUi(Tela_Msg_Erro_ok);
    Tela_Msg_Erro_ok->setWindowIcon(carregaIcone(QStringLiteral("../Imagem/warning.png")));
    App_Erro_ok->label_Imagem->setPixmap(carregaImagem(QStringLiteral("../Imagem/warning.png")));
    label_Msg_Erro_ok = App_Erro_ok->label_Msg;
    connect(App_Erro_ok->pushButton_ok, &QPushButton::clicked, Tela_Msg_Erro_ok, &QWidget::close);

    // About box and the home page's failure warning.
    Tela_Sobre = new QDialog;
    App_Sobre = std::make_unique<Ui::Tela_Sobre>();
    App_Sobre->setupUi(Tela_Sobre);
    Tela_Sobre->setWindowIcon(carregaIcone(QStringLiteral("Imagem/logo_vellomar7.png")));
    App_Sobre->label_Imagem->setPixmap(carregaImagem(QStringLiteral("Imagem/vellomar_01.png")));
    App_Sobre->label_Web->setOpenExternalLinks(true);
    connect(App_Sobre->pushButton_ok, &QPushButton::clicked, Tela_Sobre, &QWidget::close);
    avisoUrl_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Open Url"), QStringLiteral("Could not open url"),
                                QMessageBox::Ok);
    avisoUrl_->setWindowModality(Qt::NonModal);
    abreUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

void VisualizerApp::destroiJanelasGerais()
{
    delete avisoUrl_;
    avisoUrl_ = nullptr;
    mapas_.reset();
}

// ---------------------------------------------------------------- register maps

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

// ---------------------------------------------------------------- statistics

void VisualizerApp::Show_Tela_Status()
{
    mostraNaFrente(Tela_Status);
    // At least as wide as the header texts ("Percentual Rx" does not fit in 90).
    const int larguras[] = {65, 65, 275, 75, 75, 75, 90, 90};
    for (int c = 0; c < 8; ++c)
        Tabela_RX_TX->setColumnWidth(c, std::max(larguras[c], Tabela_RX_TX->header()->sectionSizeHint(c)));
    Atualiza_Tele_Status();
    // The Enable column switches a relay's polling; wired once, on first
    // opening, after the start-up has ticked its boxes.
    if (!statusConectado_) {
        statusConectado_ = true;
        connect(Tabela_RX_TX, &QTreeWidget::itemChanged, this, &VisualizerApp::Habilita_Desabilita_Eqipamento);
    }
}

void VisualizerApp::Show_Tela_Status_Modelo(int device)
{
    const Janelas_Modelo &j = janelasDe(device);
    mostraNaFrente(j.status);
    for (int r = 0; r < j.estatistica->topLevelItemCount(); ++r) {
        j.estatistica->topLevelItem(r)->setTextAlignment(0, Qt::AlignCenter);
        j.estatistica->topLevelItem(r)->setTextAlignment(2, Qt::AlignCenter);
    }
    j.estatistica->setColumnWidth(0, 65);
    j.estatistica->setColumnWidth(1, 280);
    j.estatistica->setColumnWidth(2, 75);
}

void VisualizerApp::Atualiza_Tele_Status()
{
    for (const Modelo_Rele *m : todosModelos()) {
        QTreeWidgetItem *item = Tabela_RX_TX->topLevelItem(m->linha);
        if (!item)
            continue;
        item->setText(1, QString::number(supervisorio_Modbus.Get_Address_Modelo(m->device)));
        item->setText(3, Texto_Contador_Geral(m->tx->load()));
        item->setText(4, Texto_Contador_Geral(m->rx->load()));
        item->setText(5, Texto_Contador_Geral(m->err->load()));
        for (int col : {1, 6, 7})
            item->setTextAlignment(col, Qt::AlignCenter);
    }
}

void VisualizerApp::Reset_Statisca_ALL()
{
    for (const Modelo_Rele *m : todosModelos())
        Reset_Statisca(m->device, 0);
}

void VisualizerApp::Habilita_Desabilita_Eqipamento(QTreeWidgetItem *item, int column)
{
    if (!item || column != 0)
        return;
    const Qt::CheckState estado = item->checkState(0);
    if (estado != Qt::Checked && estado != Qt::Unchecked)
        return;
    const int indice = item->text(0).toInt();
    const bool ligado = estado == Qt::Checked;
    const auto &modelos = todosModelos();
    if (indice >= 1 && indice <= static_cast<int>(modelos.size())) {
        const int device = modelos[static_cast<std::size_t>(indice - 1)]->device;
        // A box the program ticked to match the relay's state (its window's
        // Play) changes nothing.
        if (scan.Scan_Modelo(device).load() == ligado)
            return;
        std::printf("Item %d %s\n", indice, ligado ? "Checked" : "Unchecked");
        std::fflush(stdout);
        scan.Liga_Modelo(device, ligado);
        // Checked while nothing runs: only the flag and the slots.
        if (!ligado || scan.Set_Scan_Equipamento.load())
            mostraEmScan(device, ligado);
    }
    bool algum = false;
    for (const Modelo_Rele *m : modelos)
        algum = algum || scan.Scan_Modelo(m->device).load();
    if (!algum)
        Set_Scan_Stop();
}

// ---------------------------------------------------------------- poll timing

void VisualizerApp::Show_Config_Time()
{
    Config_Time->close();
    const int larguras[] = {65, 260, 70, 70, 90};
    for (int c = 0; c < 5; ++c)
        Tabela_Time->setColumnWidth(c, larguras[c]);
    {
        const QSignalBlocker bloqueio(Tabela_Time);
        // The reply time limit is the communication settings' one, for every
        // relay: shown here, changed there.
        const QString limite = QString::number(supervisorio_Modbus.Get_TimeOut() * 1000.0);
        for (const Modelo_Rele *m : todosModelos()) {
            const ReadSlot s = Read_Registro_RS485.get(m->base);
            Tabela_Time->item(m->indice, 0)->setText(QString::number(supervisorio_Modbus.Get_Address_Modelo(m->device)));
            QTableWidgetItem *tempo = Tabela_Time->item(m->indice, 2);
            tempo->setText(limite);
            tempo->setFlags(tempo->flags() & ~Qt::ItemIsEditable);
            tempo->setToolTip(QStringLiteral("Time Out da Configuração de Comunicação"));
            Tabela_Time->item(m->indice, 3)->setText(QString::number(static_cast<long long>(s.Sleep * 1000.0)));
            Tabela_Time->item(m->indice, 4)->setText(QString::number(static_cast<long long>(s.InterDevice * 1000.0)));
        }
    }
    mostraNaFrente(Config_Time);
    if (!tempoConectado_) {
        tempoConectado_ = true;
        connect(Tabela_Time, &QTableWidget::cellChanged, this,
                [this](int, int) { Configura_TimeOut_PollTime(Tabela_Time); });
    }
}

void VisualizerApp::Configura_TimeOut_PollTime(QTableWidget *tabela)
{
    QTableWidgetItem *celula = tabela->currentItem();
    if (!celula)
        return;
    const int linha = celula->row(), coluna = celula->column();
    if (linha < 0 || linha >= static_cast<int>(todosModelos().size()) || coluna < 3 || coluna > 4)
        return;
    const Modelo_Rele &m = *todosModelos()[static_cast<std::size_t>(linha)];
    const QSignalBlocker bloqueio(tabela);

    QString motivo;
    const std::optional<double> ms = Le_Milissegundos(celula->text(), &motivo);
    if (!ms) {
        // The cell goes back to what the relay's slots hold, and says why.
        const ReadSlot s = Read_Registro_RS485.get(m.base);
        const double atual = coluna == 3 ? s.Sleep : s.InterDevice;
        celula->setText(Texto_Real(atual * 1000.0));
        Config_Time->statusBar()->showMessage(motivo + QStringLiteral(": mantido o valor anterior"), 10000);
        return;
    }
    const double segundos = *ms / 1000.0;
    celula->setText(QString::number(static_cast<long long>(*ms)));
    Config_Time->statusBar()->clearMessage();
    std::printf("linha: %d, Coluna: %d, Valor: %s\n", linha, coluna, qPrintable(Texto_Real(segundos)));
    std::fflush(stdout);
    if (coluna == 3)
        Configura_Sleep_Modelo(m.device, segundos);
    else
        Configura_InterDevice_Modelo(m.device, segundos);
}

// ---------------------------------------------------------------- small dialogs

void VisualizerApp::Show_Tela_Error_Comunicacao(int Device)
{
    deviceErro_ = Device;
    mostraNaFrente(Tela_Error);
}

void VisualizerApp::Exit_Tela_Error()
{
    Tela_Error->close();
}

void VisualizerApp::Sobre_Equipamento(int Device)
{
    Tela_Sobre->close();
    const Modelo_Rele *m = modeloOuNada(Device);
    const QString versao = QString::fromLatin1(m ? m->programa.versao : VERSAO_PROGRAMA);
    const Dados_Fabricante d = Le_Dados_Fabricante();
    App_Sobre->label_Web->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(d.webSite.toHtmlEscaped(), d.webSite.toHtmlEscaped()));
    App_Sobre->label_email->setText(d.email);
    App_Sobre->label_Versao_edit->setText(versao);
    mostraNaFrente(Tela_Sobre);
}

void VisualizerApp::Abre_Web_site()
{
    if (abreUrl && abreUrl(QUrl(Le_Dados_Fabricante().homePage)))
        return;
    avisoUrl_->show();
    avisoUrl_->raise();
}
