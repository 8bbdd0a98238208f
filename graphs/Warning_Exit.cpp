// SPDX-License-Identifier: GPL-3.0-or-later
#include "Warning_Exit.h"

#include "Defaut_Setup.h"
#include "Draw_Run_Plot.h"
#include "Medicao.h"
#include "Tarefa_Arquivo.h"

#include "ui_Grafico_RVA.h"
#include "ui_Grafico_RVB.h"
#include "ui_Grafico_RVC.h"

#include <qcustomplot.h>

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Builds the generated form of type Ui on w. It is returned type-erased, but shared_ptr still
// destroys it as a Ui.
template <class Ui>
std::shared_ptr<void> monta(QMainWindow *w)
{
    auto ui = std::make_shared<Ui>();
    ui->setupUi(w);
    return ui;
}

// The forms by name: "Grafico_" and the model's code.
std::shared_ptr<void> formulario(const Modelo_Rele &m, QMainWindow *w)
{
    // Each entry pairs a form's class name with the function that builds it.
    const struct {
        const char *nome;
        std::shared_ptr<void> (*monta)(QMainWindow *);
    } formularios[] = {
        {"Grafico_RVA", &monta<Ui_Grafico_RVA>},
        {"Grafico_RVB", &monta<Ui_Grafico_RVB>},
        {"Grafico_RVC", &monta<Ui_Grafico_RVC>},
    };
    // For example, code "RVB" gives "Grafico_RVB". A code with no entry gives nullptr, and no form
    // is set up on the window.
    const QByteArray nome = "Grafico_" + QByteArray(m.code);
    for (const auto &f : formularios)
        if (nome == f.nome)
            return f.monta(w);
    return nullptr;
}

// The layout is parented to `area`, and zero margins let the plot fill it.
void poeEm(QWidget *area, QWidget *plot)
{
    auto *l = new QVBoxLayout(area);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(plot);
}

} // namespace

Warning_Exit::Warning_Exit(const Rele &rele, Draw_Run_Plot *plot, Pedidos_Historico &pedidoFirebase, QWidget *parent)
    : QMainWindow(parent), rele_(rele), modelo_(*rele.modelo), plot_(plot), dono_(plot), pedidoFirebase_(pedidoFirebase)
{
    // The form must exist first, because every findChild below looks up its widgets by object
    // name.
    ui_ = formulario(modelo_, this);
    setWindowIcon(QIcon(QStringLiteral("Imagem/logo_vellomar7.png")));
    const QString code = QString::fromLatin1(modelo_.code);
    abas_ = findChild<QTabWidget *>(QStringLiteral("Escolha_Tela"));
    // The area names end in the model's code, for example "Area_Online_RVA".
    poeEm(findChild<QWidget *>(QStringLiteral("Area_Online_") + code), plot_->get_scrolling_timestamp_plot_widget());
    poeEm(findChild<QWidget *>(QStringLiteral("Area_Log_") + code), plot_->historico());

    // Button n is stored at index n - 1, which botaoOnline and botaoLog undo. Habilita_Sensor gets
    // Opcao 0 from the live-tab button and 1 from the history-tab button.
    for (int n = 1; n <= modelo_.sensors; ++n) {
        online_ << findChild<QPushButton *>(QStringLiteral("pushButton_Habilita_S%1").arg(n));
        log_ << findChild<QPushButton *>(QStringLiteral("pushButton_Log_S%1").arg(n));
        connect(online_.last(), &QPushButton::clicked, this, [this, n] { Habilita_Sensor(n, 0); });
        connect(log_.last(), &QPushButton::clicked, this, [this, n] { Habilita_Sensor(n, 1); });
    }
    const auto botao = [this](const char *nome) { return findChild<QPushButton *>(QLatin1String(nome)); };
    const auto acao = [this](const char *nome) { return findChild<QAction *>(QLatin1String(nome)); };
    connect(botao("pushButton_Clear_Grafico"), &QPushButton::clicked, this, [this] { Clear_Graphic(0); });
    connect(botao("pushButton_Clear_Log"), &QPushButton::clicked, this, [this] { Clear_Graphic(1); });
    connect(botao("pushButton_Atualizar"), &QPushButton::clicked, this, &Warning_Exit::Atualizar_Log_RV);
    connect(botao("pushButton_Browse"), &QPushButton::clicked, this, &Warning_Exit::Select_file);
    connect(acao("actionFechar"), &QAction::triggered, this, &Warning_Exit::Close_Draw_RV);
    connect(acao("actionExportar_CSV"), &QAction::triggered, this, &Warning_Exit::Exporta_CSV_Visivel);
    connect(acao("actionSalvar_PNG"), &QAction::triggered, this, &Warning_Exit::Salva_PNG);
    acaoCursor_ = acao("actionCursor");
    // Toggling the cursor starts a measurement over: the mark is dropped, the click count is reset
    // and both lines are hidden. Turning it on also switches to tab 1, the history.
    connect(acaoCursor_, &QAction::toggled, this, [this](bool ligado) {
        marca_.reset();
        cliques_ = 0;
        for (QCPItemStraightLine *l : linhas_)
            l->setVisible(false);
        cursor_->setText(ligado ? QStringLiteral("Cursor: clique no histórico") : QString());
        if (ligado)
            abas_->setCurrentIndex(1);
        // Dragging would move the view under the cursor's clicks.
        plot_->historico()->setInteraction(QCP::iRangeDrag, !ligado);
        plot_->historico()->replot();
    });

    QCustomPlot *h = plot_->historico();
    // The loop runs by reference so each new line is stored in linhas_. The lines stay hidden
    // until the first click.
    for (QCPItemStraightLine *&l : linhas_) {
        l = new QCPItemStraightLine(h);
        l->setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
        l->setVisible(false);
    }
    // The click's pixel x becomes a time on the history's x axis.
    connect(h, &QCustomPlot::mousePress, this, [this](QMouseEvent *e) {
        if (acaoCursor_->isChecked() && e->button() == Qt::LeftButton)
            Marca_Cursor(plot_->historico()->xAxis->pixelToCoord(e->pos().x()));
    });

    progresso_ = new QProgressBar(this);
    progresso_->setMaximumWidth(160);
    progresso_->setVisible(false);
    cursor_ = new QLabel(this);
    cursor_->setObjectName(QStringLiteral("label_Cursor"));
    // A long reading is cut at the window's edge (whole in the tooltip)
    // instead of widening the window.
    cursor_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A stretch of 1 gives the label the width left over. The permanent widgets sit at the right.
    statusBar()->addWidget(cursor_, 1);
    statusBar()->addPermanentWidget(progresso_);
    barraTarefa_ = new Barra_Tarefa(this);
    statusBar()->addPermanentWidget(barraTarefa_);

    connect(plot_, &Draw_Run_Plot::cargaIniciada, this, [this](qint64) {
        progresso_->setRange(0, 1000);
        progresso_->setValue(0);
        progresso_->setFormat(QStringLiteral("Lendo %p%"));
        progresso_->setVisible(true);
    });
    connect(plot_, &Draw_Run_Plot::cargaProgresso, this, [this](qint64 lidos, qint64 total) {
        // Shown in per-mille. A total of 0 shows 0 rather than dividing.
        progresso_->setValue(total > 0 ? static_cast<int>(lidos * 1000 / total) : 0);
    });
    connect(plot_, &Draw_Run_Plot::cargaConcluida, this, [this](const QString &texto) {
        progresso_->setVisible(false);
        // An empty text only hides the bar.
        if (!texto.isEmpty())
            mostra(texto, 10000);
    });
}

Warning_Exit::~Warning_Exit() = default;

void Warning_Exit::mostra(const QString &texto, int ms) { statusBar()->showMessage(texto, ms); }

void Warning_Exit::Abre_Grafico_RV(int address)
{
    plot_->start();
    plot_->Set_path_Aut(address);
    // Sampling is switched on only when it is not already running.
    if (!plot_->StartStopGraphic())
        plot_->setStartStopGraphic(true);
    if (modelo_.historicoAoAbrir)
        Atualizar_Log_RV();
    show();
    raise();
    activateWindow();
}

void Warning_Exit::Habilita_Sensor(int sensor, int Opcao)
{
    // Sensor numbers run from 1 to modelo_.sensors; anything else is ignored.
    if (sensor < 1 || sensor > modelo_.sensors)
        return;
    plot_->set_show_graphic(sensor, true);
    // The clicked button is `de`, the same sensor's button on the other tab is `para`. Copying the
    // checked state keeps both tabs alike.
    QPushButton *de = Opcao == 0 ? botaoOnline(sensor) : botaoLog(sensor);
    QPushButton *para = Opcao == 0 ? botaoLog(sensor) : botaoOnline(sensor);
    para->setChecked(de->isChecked());
}

void Warning_Exit::Clear_Graphic(int Opcao)
{
    if (Opcao == 0)
        plot_->clear_scrolling_timestamp_plot();
    else
        plot_->clear_log_plot();
}

void Warning_Exit::Atualizar_Log_RV()
{
    // Any road other than COM_Firebase goes straight to clickMethod.
    const QString via = plot_->config().Get_SerialEnable();
    if (via == COM_Firebase) {
        // The poll worker downloads the gateway's log at its next pass and then
        // has this plot read it; one download serves every relay that asked.
        pedidoFirebase_.pede(rele_.id);
        mostra(QStringLiteral("Pedido enviado ao gateway; o histórico chega no próximo ciclo"), 10000);
    } else {
        // RS-485 and Modbus TCP both write the relay's local temperature log.
        plot_->clickMethod(via);
    }
}

void Warning_Exit::Historico_Firebase_Recebido(const QString &motivo)
{
    // An empty motivo means the log was rewritten, so it is read through the Firebase road.
    if (motivo.isEmpty())
        plot_->clickMethod(COM_Firebase);
    else
        mostra(QStringLiteral("Histórico não atualizado (o gráfico mantém o anterior): ") + motivo);
}

void Warning_Exit::Select_file()
{
    // The test hook, when set, replaces the dialog. The dialog opens in the folder of the current
    // log.
    const QString caminho = escolheArquivo ? escolheArquivo()
                                           : QFileDialog::getOpenFileName(
                                                 this, QStringLiteral("Registro de temperaturas"),
                                                 QFileInfo(plot_->pathfileSerial).absolutePath(),
                                                 QStringLiteral("Registros (LogAddress_*);;Todos os arquivos (*)"));
    // A cancelled dialog keeps the file that was chosen. A chosen file is a
    // local log whatever the road in use, and it is read at once.
    if (caminho.isEmpty())
        return;
    // The file is read as a local log with COM_RS485, whatever road is configured.
    plot_->Set_path(caminho);
    plot_->clickMethod(COM_RS485);
}

// Returns the 1-based numbers of the sensors the plot currently shows.
std::vector<int> Warning_Exit::sensoresVisiveis() const
{
    std::vector<int> v;
    for (int n = 1; n <= modelo_.sensors; ++n)
        if (plot_->show_graphic(n))
            v.push_back(n);
    return v;
}

void Warning_Exit::Marca_Cursor(double t)
{
    QCPItemStraightLine *l = linhas_[cliques_ % 2 == 0 ? 0 : 1];
    if (cliques_ % 2 == 0) {
        marca_ = t;
        linhas_[1]->setVisible(false);
        cursor_->setText(Texto_Cursor(plot_->amostraEm(), sensoresVisiveis(), t));
    } else {
        cursor_->setText(Texto_Cursor(plot_->amostraEm(), sensoresVisiveis(), t, marca_));
    }
    cursor_->setToolTip(cursor_->text());
    ++cliques_;
    // Two points with the same x make a vertical line at t.
    l->point1->setCoords(t, 0);
    l->point2->setCoords(t, 1);
    l->setVisible(true);
    plot_->historico()->replot();
}

QString Warning_Exit::caminhoSaida(const QString &tipo, const QString &titulo, const QString &nome)
{
    if (escolheSaida)
        return escolheSaida(tipo);
    // The suggested name is, for example, "Temperaturas_RVA.csv", with the filter "CSV (*.csv)".
    return QFileDialog::getSaveFileName(this, titulo, QStringLiteral("%1_%2.%3").arg(nome, QString::fromLatin1(modelo_.code), tipo),
                                        QStringLiteral("%1 (*.%2)").arg(tipo.toUpper(), tipo));
}

void Warning_Exit::Exporta_CSV_Visivel()
{
    // Only one export runs at a time. A second request is refused with a message.
    if (exportando()) {
        mostra(QStringLiteral("Uma exportação já está em andamento"), 5000);
        return;
    }
    const QString caminho = caminhoSaida(QStringLiteral("csv"), QStringLiteral("Exportar CSV"), QStringLiteral("Temperaturas"));
    if (caminho.isEmpty())
        return;
    // The visible range is taken now; later panning does not change the export.
    const QCPRange r = plot_->historico()->xAxis->range();
    // The samples (or the summarized log) as they are now; the rows are
    // written on the task's thread, a whole file or none.
    auto linhas = std::make_shared<std::atomic<long long>>(0);
    // Replacing the pointer destroys the previous task, which is no longer running since
    // exportando() was false.
    exportacao_ = std::make_unique<Tarefa_Arquivo>(
        caminho, [exporta = plot_->exportadorCSV(sensoresVisiveis(), r.lower, r.upper), linhas](QIODevice &saida,
                                                                                                Andamento &andamento) {
            const long long n = exporta(saida, andamento);
            *linhas = n;
            // A count of zero or more, or -2, is reported as success. Any other negative count
            // makes the task fail.
            return n >= 0 || n == -2;
        });
    connect(exportacao_.get(), &Tarefa_Arquivo::terminou, this,
            [this, caminho, linhas](Tarefa_Arquivo::Fim fim, const QString &erro) {
                mostra(Texto_Fim_Exportacao(fim, caminho, erro,
                                            QStringLiteral("%1 linhas exportadas para %2")
                                                .arg(linhas->load())
                                                .arg(QFileInfo(caminho).fileName())),
                       10000);
            });
    // The bar and the handler are connected before inicia(), so the end of the task cannot be
    // missed.
    barraTarefa_->acompanha(exportacao_.get(), QStringLiteral("Exportando"));
    exportacao_->inicia();
}

bool Warning_Exit::exportando() const { return exportacao_ && exportacao_->ativa(); }

void Warning_Exit::Salva_PNG()
{
    const QString caminho = caminhoSaida(QStringLiteral("png"), QStringLiteral("Salvar PNG"), QStringLiteral("Grafico"));
    if (caminho.isEmpty())
        return;
    // The PNG is taken from the plot of the current tab: tab 0 is the live plot, any other tab the
    // history.
    QCustomPlot *p = abas_->currentIndex() == 0 ? plot_->get_scrolling_timestamp_plot_widget() : plot_->historico();
    const bool ok = p->savePng(caminho);
    mostra(ok ? QStringLiteral("Gráfico salvo em %1").arg(QFileInfo(caminho).fileName())
              : QStringLiteral("Não foi possível gravar %1").arg(caminho),
           10000);
}

void Warning_Exit::closeEvent(QCloseEvent *event)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Warning..."), QStringLiteral("Fechar o gráfico?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("Pergunta_Fechar"));
    // With No as the default, pressing Enter keeps the window open.
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    // On a confirmed close, live sampling is stopped only if it is running.
    if (plot_->StartStopGraphic())
        plot_->setStartStopGraphic(false);
    event->accept();
}
