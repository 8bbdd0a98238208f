// SPDX-License-Identifier: GPL-3.0-or-later
#include "Janelas_Gerais.h"

#include "Arquivo_Texto.h"
#include "Atualiza_Tela.h"
#include "Defaut_Setup.h"
#include "Imagens.h"
#include "Mapa_Variaveis.h"
#include "Janelas_Rele.h"
#include "Modelos.h"
#include "Port_Com_RS485.h"
#include "Rele.h"
#include "Tela_Dispositivo.h"

#include "ui_Config_Time.h"
#include "ui_Estatistica.h"
#include "ui_Mesg_erro_ok.h"
#include "ui_Messagem_error.h"
#include "ui_Msg_Warning.h"
#include "ui_Tela_Sobre.h"

#include <QAction>
#include <QDesktopServices>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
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

// Upper bound for Le_Milissegundos: 60000 ms, one minute.
constexpr double MAXIMO_MS = 60000.0;
// The version the About box names when opened from the main window.
const char *const VERSAO_PROGRAMA = "1.0.1";

// Closing first makes a window that is already open come back shown, raised and focused like a
// fresh one; unlike Mostra_Na_Tela it does no placement.
void mostraNaFrente(QWidget *w)
{
    w->close();
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace

// Reads key=value pairs from Conf/Fabricante.Conf; a missing or empty file is created with the
// built-in defaults, and an empty value or an unknown key leaves the default in place.
Dados_Fabricante Le_Dados_Fabricante()
{
    Dados_Fabricante d;
    const QString arquivo = QStringLiteral("Conf/Fabricante.Conf");
    const auto pares = Chaves_Conf(arquivo);
    // Both tests must find nothing: a file with text but no pairs is not overwritten, and its data
    // stay the defaults.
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
    // Whitespace is trimmed and a decimal comma accepted: " 2,5 " is read as 2.5.
    QString t = texto.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<double> v = Converte_Real(t);
    QString porque;
    // Example: "abc" fails to convert and "70000" is outside 0..60000; either way nothing is
    // returned and the reason goes to motivo when it is given.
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

// Shrinks the window, never below its minimum size, and moves it so its frame lies inside the
// given area or, when that is empty, its screen's available area; without a screen nothing
// changes.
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
    // extra is what the frame adds around the client area; a 1920x1040 area with a frame adding
    // 10x40 lets the client be at most 1910x1000, so a 2000x900 window becomes 1910x900.
    const QSize extra = moldura.size() - janela->size();
    const QSize cabe = (disponivel.size() - extra).expandedTo(janela->minimumSize());
    if (janela->width() > cabe.width() || janela->height() > cabe.height())
        janela->resize(janela->size().boundedTo(cabe));
    QRect r = janela->frameGeometry();
    // Right and bottom are pulled in first and left and top last, so a frame still bigger than the
    // area keeps its top-left corner, with the title bar, on screen.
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
    // Takes the first visible top-level window other than the one being placed whose frame differs
    // from its geometry; no such window gives zero margins.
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
    // Only a hidden window is placed; one already shown keeps its place and is just fitted by
    // Cabe_Na_Tela.
    if (!janela->isVisible() && tela) {
        // Where the window manager would put it is not known beforehand (it
        // may be partly below the screen): it comes up centred, whole.
        const QMargins m = molduraDasJanelas(janela);
        const QRect area = tela->availableGeometry();
        // The client size is bounded by the area less the frame margins, yet never goes below the
        // minimum size.
        QRect r(QPoint(), janela->size().boundedTo(area.marginsRemoved(m).size()).expandedTo(janela->minimumSize()));
        r.moveCenter(area.marginsRemoved(m).center());
        // When the minimum size is bigger than the area, centring would push the top-left off
        // screen; this keeps the client's top-left inside the area, below the title bar.
        r.moveTopLeft(QPoint(std::max(r.left(), area.left() + m.left()), std::max(r.top(), area.top() + m.top())));
        janela->resize(r.size());
        // move() positions the frame, so the left and top margins are taken off the client
        // position.
        janela->move(r.topLeft() - QPoint(m.left(), m.top()));
    }
    janela->show();
    Cabe_Na_Tela(janela);
}

// ---------------------------------------------------------------- statistics

Janela_Estatistica::Janela_Estatistica(ScanControl &scan, Config_Comunicacao &config, Janelas_De janelasDe, QObject *parent)
    : QObject(parent), scan_(scan), config_(config), janelasDe_(std::move(janelasDe))
{
    // The window has no Qt parent; the destructor deletes it.
    janela_ = new QMainWindow;
    ui_ = std::make_unique<Ui::Estatistica>();
    ui_->setupUi(janela_);
    tabela_ = ui_->Tabela_RX_TX;
    // Rows are numbered 01, 02, ... in site order; habilitaEquipamento reads that number back to
    // find the row's relay.
    int numero = 1;
    for (const Rele *r : Site_Reles()) {
        auto *item = new QTreeWidgetItem(tabela_);
        item->setText(0, QStringLiteral("%1").arg(numero++, 2, 10, QLatin1Char('0')));
        item->setCheckState(0, Qt::Unchecked);
        item->setText(1, QStringLiteral("None"));
        item->setText(2, QStringLiteral("Relé de Proteção Térmica ") + r->nome);
        for (int col : {3, 4, 5})
            item->setText(col, QStringLiteral("0"));
        for (int col : {6, 7})
            item->setText(col, Texto_Percentual(0.0));
    }
    const struct {
        QAction *acao;
        int device;
    } resets[] = {{ui_->actionReset_RVA, EQ_RVA},
                  {ui_->actionReset_RVB, EQ_RVB},
                  {ui_->actionReset_RVC, EQ_RVC}};
    // The three per-model resets and Reset All go through the device windows' zeraEstatistica with
    // option 0.
    for (const auto &r : resets)
        connect(r.acao, &QAction::triggered, this, [this, d = r.device] { janelasDe_(d).zeraEstatistica(0); });
    connect(ui_->actionReset_All, &QAction::triggered, this, &Janela_Estatistica::zeraTodas);
}

Janela_Estatistica::~Janela_Estatistica()
{
    delete janela_;
}

void Janela_Estatistica::mostra()
{
    mostraNaFrente(janela_);
    // At least as wide as the header texts ("Percentual Rx" does not fit in 90).
    const int larguras[] = {65, 65, 275, 75, 75, 75, 90, 90};
    // Each column gets the larger of its fixed width and its header's size hint, recomputed at
    // every showing.
    for (int c = 0; c < 8; ++c)
        tabela_->setColumnWidth(c, std::max(larguras[c], tabela_->header()->sectionSizeHint(c)));
    atualiza();
    // The Enable column switches a relay's polling; wired once, on first
    // opening, after the start-up has ticked its boxes.
    if (!conectado_) {
        conectado_ = true;
        connect(tabela_, &QTreeWidget::itemChanged, this, &Janela_Estatistica::habilitaEquipamento);
    }
}

void Janela_Estatistica::atualiza()
{
    for (const Rele *r : Site_Reles()) {
        // Rows are found by the relay's linha, and a relay without a row is skipped; only the
        // address and the counters are written, so columns 6 and 7 keep their text.
        QTreeWidgetItem *item = tabela_->topLevelItem(r->linha);
        if (!item)
            continue;
        item->setText(1, QString::number(config_.Get_Address_Modelo(r->id)));
        item->setText(3, Texto_Contador_Geral(r->tx.load()));
        item->setText(4, Texto_Contador_Geral(r->rx.load()));
        item->setText(5, Texto_Contador_Geral(r->err.load()));
        for (int col : {1, 6, 7})
            item->setTextAlignment(col, Qt::AlignCenter);
    }
}

void Janela_Estatistica::zeraTodas()
{
    for (const Rele *r : Site_Reles())
        janelasDe_(r->id).zeraEstatistica(0);
}

void Janela_Estatistica::habilitaEquipamento(QTreeWidgetItem *item, int column)
{
    // itemChanged also fires for text changes; only the check state of column 0 goes on, and a
    // partially checked state is ignored.
    if (!item || column != 0)
        return;
    const Qt::CheckState estado = item->checkState(0);
    if (estado != Qt::Checked && estado != Qt::Unchecked)
        return;
    // Example: row "02" gives indice 2 and the site's second relay; a number outside 1..relay
    // count switches no relay, but the stop check below still runs.
    const int indice = item->text(0).toInt();
    const bool ligado = estado == Qt::Checked;
    const auto &reles = Site_Reles();
    if (indice >= 1 && indice <= static_cast<int>(reles.size())) {
        const int device = reles[static_cast<std::size_t>(indice - 1)]->id;
        // A box the program ticked to match the relay's state (its window's
        // Play) changes nothing.
        if (scan_.Scan_Modelo(device).load() == ligado)
            return;
        std::printf("Item %d %s\n", indice, ligado ? "Checked" : "Unchecked");
        std::fflush(stdout);
        scan_.Liga_Modelo(device, ligado);
        // Checked while nothing runs: only the flag and the slots.
        if (!ligado || scan_.Set_Scan_Equipamento.load())
            janelasDe_(device).mostraEmScan(ligado);
    }
    // With no relay left polling, the scan is stopped.
    bool algum = false;
    for (const Rele *r : reles)
        algum = algum || r->scan.load();
    if (!algum)
        scan_.Set_Scan_Stop();
}

// ---------------------------------------------------------------- poll timing

Janela_Tempo::Janela_Tempo(Config_Comunicacao &config, QObject *parent) : QObject(parent), config_(config)
{
    janela_ = new QMainWindow;
    ui_ = std::make_unique<Ui::Config_Time>();
    ui_->setupUi(janela_);
    janela_->setWindowIcon(carregaIcone(QStringLiteral("Imagem/logo_vellomar7.gif")));
    tabela_ = ui_->Tabela_Time;
}

Janela_Tempo::~Janela_Tempo()
{
    delete janela_;
}

void Janela_Tempo::mostra()
{
    QTableWidget *Tabela_Time = tabela_;
    // Closed while the table is filled; mostraNaFrente shows it again in front afterwards.
    janela_->close();
    const int larguras[] = {65, 260, 70, 70, 90};
    for (int c = 0; c < 5; ++c)
        Tabela_Time->setColumnWidth(c, larguras[c]);
    {
        // Signals are blocked while filling, so these setText calls do not reach configura through
        // cellChanged.
        const QSignalBlocker bloqueio(Tabela_Time);
        // The reply time limit is the communication settings' one, for every
        // relay: shown here, changed there.
        const QString limite = QString::number(config_.Get_TimeOut() * 1000.0);
        for (const Rele *r : Site_Reles()) {
            // Rows are addressed by the relay's position; the loop stops at the first relay whose
            // position is past the form's rows.
            if (r->posicao >= Tabela_Time->rowCount())
                break;   // the form's rows
            const ReadSlot s = Read_Registro_RS485.get(r->base);
            Tabela_Time->item(r->posicao, 0)->setText(QString::number(config_.Get_Address_Modelo(r->id)));
            QTableWidgetItem *tempo = Tabela_Time->item(r->posicao, 2);
            tempo->setText(limite);
            tempo->setFlags(tempo->flags() & ~Qt::ItemIsEditable);
            tempo->setToolTip(QStringLiteral("Time Out da Configuração de Comunicação"));
            // Slot times are seconds, shown as whole milliseconds after truncation: 0.0255 s shows
            // as 25.
            Tabela_Time->item(r->posicao, 3)->setText(QString::number(static_cast<long long>(s.Sleep * 1000.0)));
            Tabela_Time->item(r->posicao, 4)->setText(QString::number(static_cast<long long>(s.InterDevice * 1000.0)));
        }
    }
    mostraNaFrente(janela_);
    if (!conectado_) {
        conectado_ = true;
        // Connected once, after the first filling; the signal's row and column are ignored and
        // configura reads the current cell instead.
        connect(Tabela_Time, &QTableWidget::cellChanged, this, [this](int, int) { configura(tabela_); });
    }
}

void Janela_Tempo::configura(QTableWidget *tabela)
{
    // The current cell is the one just edited; no current cell, a row beyond the site's relays, or
    // a column other than 3 (Sleep) and 4 (InterDevice) changes nothing.
    QTableWidgetItem *celula = tabela->currentItem();
    if (!celula)
        return;
    const int linha = celula->row(), coluna = celula->column();
    if (linha < 0 || linha >= static_cast<int>(Site_Reles().size()) || coluna < 3 || coluna > 4)
        return;
    const Rele &m = *Site_Reles()[static_cast<std::size_t>(linha)];
    // Blocked so the corrections written into the cell below do not call configura again.
    const QSignalBlocker bloqueio(tabela);

    QString motivo;
    const std::optional<double> ms = Le_Milissegundos(celula->text(), &motivo);
    if (!ms) {
        // The cell goes back to what the relay's slots hold, and says why.
        const ReadSlot s = Read_Registro_RS485.get(m.base);
        const double atual = coluna == 3 ? s.Sleep : s.InterDevice;
        // A rejected entry puts back the slot's value in milliseconds, and the reason stays in the
        // status bar for 10 s.
        celula->setText(Texto_Real(atual * 1000.0));
        janela_->statusBar()->showMessage(motivo + QStringLiteral(": mantido o valor anterior"), 10000);
        return;
    }
    const double segundos = *ms / 1000.0;
    // The cell shows whole milliseconds while the relay gets the exact value: "12,7" shows 12 and
    // configures 0.0127 s.
    celula->setText(QString::number(static_cast<long long>(*ms)));
    janela_->statusBar()->clearMessage();
    std::printf("linha: %d, Coluna: %d, Valor: %s\n", linha, coluna, qPrintable(Texto_Real(segundos)));
    std::fflush(stdout);
    if (coluna == 3)
        Configura_Sleep_Modelo(m.id, segundos);
    else
        Configura_InterDevice_Modelo(m.id, segundos);
}

// ---------------------------------------------------------------- communication errors

Janelas_Erro::Janelas_Erro(ScanControl &scan, std::function<void(int device)> abreConfiguracao, QObject *parent)
    : QObject(parent)
{
    // The question: one handler per button, for the model of the latest showing.
    pergunta_ = new QMainWindow;
    uiPergunta_ = std::make_unique<Ui::Messagem_error>();
    uiPergunta_->setupUi(pergunta_);
    pergunta_->setWindowIcon(carregaIcone(QStringLiteral("../Imagem/logo_vellomar7.gif")));
    uiPergunta_->label_Imagem->setPixmap(carregaImagem(QStringLiteral("../Imagem/warning.png")));
    // Yes opens the settings for device_, the device given to the latest mostraPergunta; No only
    // closes the question.
    connect(uiPergunta_->pushButton_Error_Yes, &QPushButton::clicked, this,
            [this, abre = std::move(abreConfiguracao)] { abre(device_); });
    connect(uiPergunta_->pushButton_Error_No, &QPushButton::clicked, this, &Janelas_Erro::fechaPergunta);
    // A serial port that cannot be opened when polling starts: offer to reconfigure.
    connect(&scan, &ScanControl::erroComunicacaoSerial, this, [this] {
        // The first relay whose scan flag is set, or 0 when none is.
        int device = 0;
        for (const Rele *r : Site_Reles())
            if (device == 0 && r->scan.load())
                device = r->id;
        mostraPergunta(device);
    });

    // The message.
    mensagem_ = new QMainWindow;
    uiMensagem_ = std::make_unique<Ui::Mesg_erro_ok>();
    uiMensagem_->setupUi(mensagem_);
    mensagem_->setWindowIcon(carregaIcone(QStringLiteral("../Imagem/warning.png")));
    uiMensagem_->label_Imagem->setPixmap(carregaImagem(QStringLiteral("../Imagem/warning.png")));
    connect(uiMensagem_->pushButton_ok, &QPushButton::clicked, mensagem_, &QWidget::close);
    // Only the text is updated here; the message appears when mostraMensagem is called.
    connect(&scan, &ScanControl::erroComunicacaoTCP, uiMensagem_->label_Msg, &QLabel::setText);
}

Janelas_Erro::~Janelas_Erro()
{
    delete pergunta_;
    delete mensagem_;
}

QLabel *Janelas_Erro::textoMensagem() const { return uiMensagem_->label_Msg; }

void Janelas_Erro::mostraPergunta(int device)
{
    device_ = device;
    mostraNaFrente(pergunta_);
}

void Janelas_Erro::fechaPergunta()
{
    pergunta_->close();
}

void Janelas_Erro::mostraMensagem()
{
    // The same close-then-show as mostraNaFrente, bringing an open message to the front.
    mensagem_->close();
    mensagem_->show();
    mensagem_->raise();
    mensagem_->activateWindow();
}

// ---------------------------------------------------------------- About box

Janela_Sobre::Janela_Sobre(QObject *parent) : QObject(parent)
{
    janela_ = new QDialog;
    ui_ = std::make_unique<Ui::Tela_Sobre>();
    ui_->setupUi(janela_);
    janela_->setWindowIcon(carregaIcone(QStringLiteral("Imagem/logo_vellomar7.png")));
    ui_->label_Imagem->setPixmap(carregaImagem(QStringLiteral("Imagem/vellomar_01.png")));
    ui_->label_Web->setOpenExternalLinks(true);
    connect(ui_->pushButton_ok, &QPushButton::clicked, janela_, &QWidget::close);
    // Parentless and non-modal, so a link that fails to open does not block the other windows;
    // deleted in the destructor.
    avisoUrl_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Open Url"), QStringLiteral("Could not open url"),
                                QMessageBox::Ok);
    avisoUrl_->setWindowModality(Qt::NonModal);
    // A replaceable opener; the default asks the desktop to open the URL and returns whether it
    // succeeded.
    abreUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

Janela_Sobre::~Janela_Sobre()
{
    delete avisoUrl_;
    delete janela_;
}

void Janela_Sobre::mostra(int Device)
{
    janela_->close();
    // A device that modeloOuNada does not know, such as 0 from the main window, gets the program's
    // version instead of a model's.
    const Modelo_Rele *m = modeloOuNada(Device);
    const QString versao = QString::fromLatin1(m ? m->programa.versao : VERSAO_PROGRAMA);
    // The manufacturer data are read at each showing, so edits to Fabricante.Conf appear without a
    // restart.
    const Dados_Fabricante d = Le_Dados_Fabricante();
    // The web site is HTML-escaped both as the link target and as its text, since it is set inside
    // an HTML anchor.
    ui_->label_Web->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(d.webSite.toHtmlEscaped(), d.webSite.toHtmlEscaped()));
    ui_->label_email->setText(d.email);
    ui_->label_Versao_edit->setText(versao);
    mostraNaFrente(janela_);
}

void Janela_Sobre::abreWebSite()
{
    // The warning appears when there is no opener or the opener reports failure.
    if (abreUrl && abreUrl(QUrl(Le_Dados_Fabricante().homePage)))
        return;
    avisoUrl_->show();
    avisoUrl_->raise();
}

// ---------------------------------------------------------------- unsaved parameters

Aviso_Parametros::Aviso_Parametros(ScanControl &scan, QObject *parent) : QObject(parent)
{
    janela_ = new QDialog;
    ui_ = std::make_unique<Ui::Dialog_Msg_Warning>();
    ui_->setupUi(janela_);
    janela_->setWindowIcon(carregaIcone(QStringLiteral("Imagem/Error.png")));
    ui_->label_Imagem->setPixmap(carregaImagem(QStringLiteral("Imagem/Error.png")));
    // Each button answers the scan control with its own text; the scan's pedeSalvarParametros
    // shows the dialog and fechaWarning closes it.
    connect(ui_->pushButton_Salvar, &QPushButton::clicked, this,
            [&scan] { scan.Responde_Alteracoes(QStringLiteral("Salvar")); });
    connect(ui_->pushButton_NSalvar, &QPushButton::clicked, this,
            [&scan] { scan.Responde_Alteracoes(QStringLiteral("Não Salvar")); });
    connect(&scan, &ScanControl::pedeSalvarParametros, this, &Aviso_Parametros::mostra);
    connect(&scan, &ScanControl::fechaWarning, janela_, &QWidget::close);
}

Aviso_Parametros::~Aviso_Parametros()
{
    delete janela_;
}

void Aviso_Parametros::mostra()
{
    janela_->show();
    janela_->raise();
}
