// SPDX-License-Identifier: GPL-3.0-or-later
#include "Draw_Run_Plot.h"

#include "Clock.h"
#include "Curva_Historico.h"
#include "DateAxisItem.h"
#include "Defaut_Setup.h"
#include "Log_Comunicacao.h"
#include "Mapa_RS485.h"
#include "Modelos.h"

#include <qcustomplot.h>

#include <QDir>
#include <QThread>

Formato_Historico Formato_Modelo(const Modelo_Rele &m)
{
    Formato_Historico f;
    f.sensores = m.sensors;
    f.tempOffset = m.tempOffset;
    // The numbers the log writer records under the default register start:
    // the relays that number their own registers count one higher on the line.
    for (const RegistroModelo &r : Registros_Modelo(m.device)) {
        const int n = r.leitura - m.campos.tempS1;
        if (n >= 0 && n < m.sensors)
            f.registros[static_cast<std::size_t>(n)] = r.registro + (m.numeracaoPropria ? 1 : 0);
    }
    return f;
}

QColor Cor_Sensor(int n)
{
    static const QColor cores[] = {{0, 0, 255},    {255, 255, 0},  {255, 0, 0},     {85, 255, 0},   {0, 255, 255},
                                   {255, 85, 0},   {170, 85, 255}, {255, 170, 255}, {255, 255, 255}};
    return cores[(n - 1) % 9];
}

Draw_Run_Plot::Draw_Run_Plot(const Modelo_Rele &modelo, QWidget *parent)
    : QWidget(parent), modelo_(modelo), historico_(Formato_Modelo(modelo))
{
    show_.fill(true);

    live_ = criaPlot(QStringLiteral("Temperatura do Sensor"), QStringLiteral("Temperatura \n(°C)"), false);
    live_->setInteractions(QCP::Interactions());
    live_->axisRect()->setRangeDrag(Qt::Orientations());
    live_->axisRect()->setRangeZoom(Qt::Orientations());

    log_ = criaPlot(QStringLiteral("Temperatura dos Sensores"), QStringLiteral("Temperatura ºC"), true);
    log_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    log_->axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
    log_->axisRect()->setRangeZoom(Qt::Horizontal | Qt::Vertical);
    log_->setContentsMargins(0, 0, 0, 0);
    for (int n = 1; n <= sensores(); ++n)
        curvaLog(n)->setData(historico_.serie(n - 1));

    progressoTimer_.setInterval(100);
    connect(&progressoTimer_, &QTimer::timeout, this,
            [this] { emit cargaProgresso(progresso_.load(std::memory_order_relaxed), total_); });
    Set_path_Aut(supervisorio_Modbus.Get_Address_Modelo(modelo_.device));
}

Draw_Run_Plot::~Draw_Run_Plot()
{
    // A load still running is waited for and dropped (it only reads).
    if (thread_) {
        thread_->disconnect(this);
        thread_->wait();
        delete thread_;
    }
}

QCustomPlot *Draw_Run_Plot::criaPlot(const QString &titulo, const QString &rotuloY, bool historico)
{
    auto *p = new QCustomPlot(this);
    p->plotLayout()->insertRow(0);
    p->plotLayout()->addElement(0, 0, new QCPTextElement(p, titulo, QFont(QStringLiteral("DejaVu Sans"), 10, QFont::Bold)));
    p->xAxis->setTicker(QSharedPointer<DateAxisItem>::create(p->xAxis));
    p->xAxis->setLabel(QStringLiteral("Timestamp"));
    p->yAxis->setLabel(rotuloY);
    p->yAxis->setRange(0, 200);
    p->legend->setVisible(true);
    p->legend->setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    for (int n = 1; n <= sensores(); ++n) {
        QCPGraph *g = historico ? new Curva_Historico(p->xAxis, p->yAxis) : p->addGraph();
        g->setName(QStringLiteral("Sensor %1").arg(n));
        g->setPen(QPen(Cor_Sensor(n), 1.5));
        // Months of samples draw as their envelope per pixel, not point by point.
        g->setAdaptiveSampling(true);
    }
    return p;
}

QCPGraph *Draw_Run_Plot::curvaOnline(int sensor) const { return live_->graph(sensor - 1); }
QCPGraph *Draw_Run_Plot::curvaLog(int sensor) const { return log_->graph(sensor - 1); }

// ------------------------------------------------------------ live plot

void Draw_Run_Plot::start()
{
    // One timer for the life of the object; a later start only restarts it.
    if (!timer_) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, &Draw_Run_Plot::plot_updater);
    }
    timer_->start(SCROLLING_TIMESTAMP_PLOT_REFRESH_RATE);
    live_->yAxis->setRange(0, 200);
}

void Draw_Run_Plot::stop()
{
    if (timer_)
        timer_->stop();
}

void Draw_Run_Plot::plot_updater()
{
    if (!startStop_)
        return;
    const double t = calvetra::now();
    for (int n = 1; n <= sensores(); ++n) {
        QVector<QCPGraphData> &b = buffers_[static_cast<std::size_t>(n - 1)];
        if (show_graphic(n)) {
            const int slot = modelo_.campos.tempS1 + n - 1;
            const bool atual = !leituraAtual_ || leituraAtual_(slot);
            const int v = Read_Registro_RS485.value(slot);
            if (b.size() >= DATA_POINTS_TO_DISPLAY)
                b.remove(0, b.size() - DATA_POINTS_TO_DISPLAY + 1);
            b.append(QCPGraphData(t, atual ? static_cast<double>(v - modelo_.tempOffset) / 10.0 : qQNaN()));
            curvaOnline(n)->data()->set(b, true);
        } else {
            b.clear();
            curvaOnline(n)->data()->clear();
        }
    }
    live_->xAxis->rescale();
    if (live_->isVisible())
        live_->replot(QCustomPlot::rpQueuedReplot);
}

void Draw_Run_Plot::clear_scrolling_timestamp_plot()
{
    for (int n = 1; n <= sensores(); ++n) {
        buffers_[static_cast<std::size_t>(n - 1)].clear();
        curvaOnline(n)->data()->clear();
    }
    live_->replot(QCustomPlot::rpQueuedReplot);
}

// ------------------------------------------------------------ history plot

void Draw_Run_Plot::Set_path_Aut(int address)
{
    pathfileSerial = Log_Comunicacao::arquivoTemperatura(modelo_.device, address);
}

QString Draw_Run_Plot::pathFirebase() { return supervisorio_Modbus.Arquivo_Log_Firebase(); }

void Draw_Run_Plot::clickMethod(const QString &modo)
{
    if (thread_) {
        // The running load ends first; then this one, from where it stopped.
        repetir_ = true;
        modoRepetir_ = modo;
        return;
    }
    const QString caminho = modo == COM_Firebase ? pathFirebase() : pathfileSerial;
    // A line breaks where a sensor went without a sample for over a minute,
    // or three poll periods of the road that writes the file where longer.
    const double periodo = modo == COM_Firebase ? supervisorio_Modbus.Get_Pulling_Firebaise()
                                                : std::max(supervisorio_Modbus.Get_Pulling_RS485() / 1000.0,
                                                           static_cast<double>(supervisorio_Modbus.Get_Pulling_TCP()));
    for (int n = 1; n <= sensores(); ++n)
        if (auto *c = dynamic_cast<Curva_Historico *>(curvaLog(n)))
            c->setLacuna(std::max(60.0, Log_Comunicacao::limiteValoresVelhos(periodo)));
    const Historico_Temperatura::Pedido pedido = historico_.pedido(caminho);
    const qint64 tamanho = QFileInfo(caminho).size();
    if (tamanho - pedido.inicio <= LEITURA_EM_FUNDO) {
        termina(Historico_Temperatura::le(pedido));
        return;
    }
    total_ = tamanho - pedido.inicio;
    progresso_ = 0;
    resultado_ = std::make_unique<Historico_Temperatura::Leitura>();
    thread_ = QThread::create([this, pedido] { *resultado_ = Historico_Temperatura::le(pedido, &progresso_); });
    connect(thread_, &QThread::finished, this, [this] {
        thread_->deleteLater();
        thread_ = nullptr;
        progressoTimer_.stop();
        termina(std::move(*resultado_));
        resultado_.reset();
        if (repetir_) {
            repetir_ = false;
            clickMethod(modoRepetir_);
        }
    });
    emit cargaIniciada(total_);
    progressoTimer_.start();
    thread_->start();
}

void Draw_Run_Plot::esperaCarga()
{
    while (thread_) {
        thread_->wait();
        QCoreApplication::sendPostedEvents(thread_, QEvent::MetaCall);
        QCoreApplication::processEvents();
    }
}

void Draw_Run_Plot::termina(Historico_Temperatura::Leitura &&l)
{
    const QString caminho = l.caminho;
    const long linha = l.linhaMalformada;
    QString texto;
    switch (historico_.aplica(std::move(l))) {
    case Historico_Temperatura::Estado::Ok:
        break;
    case Historico_Temperatura::Estado::Sem_Arquivo:
        texto = caminho.isEmpty() ? QStringLiteral("Nenhum arquivo escolhido")
                                  : QStringLiteral("Arquivo não encontrado: %1").arg(QFileInfo(caminho).fileName());
        break;
    case Historico_Temperatura::Estado::Malformado:
        texto = QStringLiteral("Registro inválido em %1 (linha %2 lida agora); mostrando a última leitura boa")
                    .arg(QFileInfo(caminho).fileName())
                    .arg(linha);
        break;
    case Historico_Temperatura::Estado::Sem_Memoria:
        texto = QStringLiteral("Memória insuficiente para ler %1; mostrando a última leitura boa")
                    .arg(QFileInfo(caminho).fileName());
        break;
    }
    AtualizaGrafico();
    emit cargaConcluida(texto);
}

void Draw_Run_Plot::AtualizaGrafico()
{
    for (int n = 1; n <= sensores(); ++n) {
        if (show_graphic(n))
            curvaLog(n)->setData(historico_.serie(n - 1));
        else
            curvaLog(n)->setData(QSharedPointer<QCPGraphDataContainer>::create());
    }
    log_->xAxis->rescale();
    log_->yAxis->setRange(0, 200);
    log_->replot(QCustomPlot::rpQueuedReplot);
}

void Draw_Run_Plot::clear_log_plot()
{
    for (int n = 1; n <= sensores(); ++n)
        curvaLog(n)->setData(QSharedPointer<QCPGraphDataContainer>::create());
    log_->replot(QCustomPlot::rpQueuedReplot);
}
