// SPDX-License-Identifier: GPL-3.0-or-later
#include "Draw_Run_Plot.h"

#include "Clock.h"
#include "Curva_Historico.h"
#include "DateAxisItem.h"
#include "Firebase_Gateway.h"
#include "Log_Comunicacao.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "Rele.h"

#include <qcustomplot.h>

#include <QDir>
#include <QThread>

#include <limits>

// The history-log format of a model: sensor count, temperature offset, and the register number
// each sensor's value carries on a log line.
Formato_Historico Formato_Modelo(const Modelo_Rele &m)
{
    Formato_Historico f;
    f.sensores = m.sensors;
    f.tempOffset = m.tempOffset;
    // The numbers the log writer records under the default register start:
    // the relays that number their own registers count one higher on the line.
    for (const RegistroModelo &r : Registros_Modelo(m.device)) {
        // Sensor index of the register relative to the first temperature field; registers for
        // other readings fall outside 0..sensors-1 and are skipped.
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
    // Colours repeat every nine sensors: sensor 1 and sensor 10 are both blue. Sensor numbers
    // start at 1.
    return cores[(n - 1) % 9];
}

// Builds the live plot, with no drag or zoom, and the history plot, draggable and zoomable on both
// axes, both showing all sensors at first. The history curves show the whole-load series of
// `historico_` until a summary replaces them.
Draw_Run_Plot::Draw_Run_Plot(const Modelo_Rele &modelo, const Config_Comunicacao &config, QWidget *parent)
    : QWidget(parent), modelo_(modelo), config_(config), historico_(Formato_Modelo(modelo))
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
    // Drawn from a summary, a drag or a zoom redraws the range it shows.
    connect(log_->xAxis, QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged), this, [this] {
        if (resumo_)
            redesenha();
    });

    // Progress is reported every 100 ms while a background load runs; `emFundo` starts the timer
    // and its finish handler stops it.
    progressoTimer_.setInterval(100);
    connect(&progressoTimer_, &QTimer::timeout, this,
            [this] { emit cargaProgresso(progresso_.load(std::memory_order_relaxed), total_); });
    Set_path_Aut(config_.Get_Address_Modelo(modelo_.device));
}

Draw_Run_Plot::~Draw_Run_Plot()
{
    // A load still running is waited for and dropped (it only reads).
    if (thread_) {
        // Disconnected first, so the finish handler never runs on a half-destroyed object. The
        // wait keeps the worker, which writes into this object's result members, from outliving
        // them.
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
    // Each plot gets its own date ticker, which measures its own axis.
    p->xAxis->setTicker(QSharedPointer<DateAxisItem>::create(p->xAxis));
    p->xAxis->setLabel(QStringLiteral("Timestamp"));
    p->yAxis->setLabel(rotuloY);
    p->yAxis->setRange(0, 200);
    p->legend->setVisible(true);
    p->legend->setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    for (int n = 1; n <= sensores(); ++n) {
        // Only the history plot uses `Curva_Historico`, so only it breaks lines at gaps; the live
        // plot shows stale readings as NaN points instead.
        QCPGraph *g = historico ? new Curva_Historico(p->xAxis, p->yAxis) : p->addGraph();
        g->setName(QStringLiteral("Sensor %1").arg(n));
        g->setPen(QPen(Cor_Sensor(n), 1.5));
        // Months of samples draw as their envelope per pixel, not point by point.
        g->setAdaptiveSampling(true);
    }
    return p;
}

// Sensors are numbered from 1; graph i-1 is sensor i, in the order `criaPlot` created them.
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

void Draw_Run_Plot::setRele(const Rele &rele)
{
    // The relay's register offset from the model base; `plot_updater` adds it to every temperature
    // slot. The relay is kept by pointer and must stay alive while this object uses it.
    deslocamento_ = rele.slot(modelo_.base) - modelo_.base;
    rele_ = &rele;
}

void Draw_Run_Plot::stop()
{
    if (timer_)
        timer_->stop();
}

// Each tick appends one point per shown sensor at the current time. A raw 275 with offset 0 plots
// as 27.5 °C. A reading `leituraAtual_` calls stale becomes NaN, a break in the line.
void Draw_Run_Plot::plot_updater()
{
    if (!startStop_)
        return;
    const double t = calvetra::now();
    for (int n = 1; n <= sensores(); ++n) {
        QVector<QCPGraphData> &b = buffers_[static_cast<std::size_t>(n - 1)];
        if (show_graphic(n)) {
            const int slot = modelo_.campos.tempS1 + n - 1 + deslocamento_;
            const bool atual = !leituraAtual_ || leituraAtual_(slot);
            const int v = Read_Registro_RS485.value(slot);
            // Keeps the buffer at `DATA_POINTS_TO_DISPLAY` points after the append: with the
            // buffer full, exactly one oldest point is dropped.
            if (b.size() >= DATA_POINTS_TO_DISPLAY)
                b.remove(0, b.size() - DATA_POINTS_TO_DISPLAY + 1);
            b.append(QCPGraphData(t, atual ? static_cast<double>(v - modelo_.tempOffset) / 10.0 : qQNaN()));
            curvaOnline(n)->data()->set(b, true);
        } else {
            // A hidden sensor loses its buffered points, so showing it again starts an empty line.
            b.clear();
            curvaOnline(n)->data()->clear();
        }
    }
    // The x range follows the buffered points, so the window scrolls with time.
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

QString Draw_Run_Plot::pathFirebase() const
{
    // The relay's own Firebase address when a relay is set, otherwise the configured one.
    return Arquivo_Log_Firebase(rele_ ? Endereco_Firebase(*rele_, config_) : config_.FirebaseAddress());
}

void Draw_Run_Plot::clickMethod(const QString &modo)
{
    // Only the latest mode is remembered. The finish handler in `emFundo` runs it once the current
    // load has ended.
    if (thread_) {
        // The running load ends first; then this one, from where it stopped.
        repetir_ = true;
        modoRepetir_ = modo;
        return;
    }
    const QString caminho = modo == COM_Firebase ? pathFirebase() : pathfileSerial;
    // A line breaks where a sensor went without a sample for over a minute,
    // or three poll periods of the road that writes the file where longer.
    const double periodo = modo == COM_Firebase ? config_.Get_Pulling_Firebaise()
                                                : std::max(config_.Get_Pulling_RS485() / 1000.0,
                                                           static_cast<double>(config_.Get_Pulling_TCP()));
    for (int n = 1; n <= sensores(); ++n)
        if (auto *c = dynamic_cast<Curva_Historico *>(curvaLog(n)))
            c->setLacuna(std::max(60.0, Log_Comunicacao::limiteValoresVelhos(periodo)));
    // A missing file has size 0, so it is read the whole-load way, which reports it.
    const qint64 tamanho = QFileInfo(caminho).size();
    if (tamanho >= limiteResumo_) {
        carregaResumo(caminho, tamanho);
        return;
    }
    const Historico_Temperatura::Pedido pedido = historico_.pedido(caminho);
    // Only the bytes from `pedido.inicio` on are read, so only they count towards the background
    // threshold.
    if (tamanho - pedido.inicio <= LEITURA_EM_FUNDO) {
        termina(Historico_Temperatura::le(pedido));
        return;
    }
    // Written by the worker thread, read only by the finish handler after the thread has ended.
    resultado_ = std::make_unique<Historico_Temperatura::Leitura>();
    emFundo(
        tamanho - pedido.inicio, [this, pedido] { *resultado_ = Historico_Temperatura::le(pedido, &progresso_); },
        [this] {
            termina(std::move(*resultado_));
            resultado_.reset();
        });
}

// `thread_` is cleared in the finish handler before `fim` and the repeat, so either can start the
// next load. `fim` and any repeat run on this object's thread.
void Draw_Run_Plot::emFundo(qint64 total, std::function<void()> trabalho, std::function<void()> fim)
{
    total_ = total;
    progresso_ = 0;
    thread_ = QThread::create(std::move(trabalho));
    connect(thread_, &QThread::finished, this, [this, fim = std::move(fim)] {
        thread_->deleteLater();
        thread_ = nullptr;
        progressoTimer_.stop();
        fim();
        if (repetir_) {
            repetir_ = false;
            clickMethod(modoRepetir_);
        }
    });
    emit cargaIniciada(total_);
    progressoTimer_.start();
    thread_->start();
}

// Loops because a finish handler can start another load, for a repeated click. Processing events
// runs the queued finish handler, which clears `thread_`.
void Draw_Run_Plot::esperaCarga()
{
    while (thread_) {
        thread_->wait();
        QCoreApplication::sendPostedEvents(thread_, QEvent::MetaCall);
        QCoreApplication::processEvents();
    }
}

// An empty text means the load succeeded, and `cargaConcluida` gets it as is.
QString Draw_Run_Plot::avisoDe(Historico_Temperatura::Estado estado, const QString &caminho, long linha) const
{
    switch (estado) {
    case Historico_Temperatura::Estado::Ok:
        break;
    case Historico_Temperatura::Estado::Sem_Arquivo:
        return caminho.isEmpty() ? QStringLiteral("Nenhum arquivo escolhido")
                                 : QStringLiteral("Arquivo não encontrado: %1").arg(QFileInfo(caminho).fileName());
    case Historico_Temperatura::Estado::Malformado:
        return QStringLiteral("Registro inválido em %1 (linha %2 lida agora); mostrando a última leitura boa")
            .arg(QFileInfo(caminho).fileName())
            .arg(linha);
    case Historico_Temperatura::Estado::Sem_Memoria:
        return QStringLiteral("Memória insuficiente para ler %1; mostrando a última leitura boa").arg(QFileInfo(caminho).fileName());
    }
    return QString();
}

void Draw_Run_Plot::termina(Historico_Temperatura::Leitura &&l)
{
    // Copied before `l` is moved into `aplica`.
    const QString caminho = l.caminho;
    const long linha = l.linhaMalformada;
    // On failure the summary stays and the last good series is kept, as the messages tell the
    // user.
    const Historico_Temperatura::Estado estado = historico_.aplica(std::move(l));
    if (estado == Historico_Temperatura::Estado::Ok)
        resumo_.reset();
    AtualizaGrafico();
    emit cargaConcluida(avisoDe(estado, caminho, linha));
}

void Draw_Run_Plot::carregaResumo(const QString &caminho, qint64 tamanho)
{
    namespace rh = resumo_historico;
    const Formato_Historico formato = historico_.formato();
    // A summary no longer the log's (replaced or rewritten) is built again
    // as at a first open: in the background, never here.
    const bool mesmo = resumo_ && caminho == caminhoResumo_ && rh::Ainda_Do_Log(caminho, *resumo_);
    if (mesmo && tamanho - resumo_->fim <= LEITURA_EM_FUNDO) {
        // A few appended records: read here, into the summary itself.
        rh::Resultado r = rh::Atualiza(caminho, formato, std::move(*resumo_));
        terminaResumo(std::move(r), caminho);
        return;
    }
    // A first open (the cached summary, or built on every core) or much
    // appended: in the background, the plot as it was meanwhile.
    resultadoResumo_ = std::make_unique<rh::Resultado>();
    parcialMostrado_ = false;
    // Shared, not moved, so the plot can keep drawing it while the worker reads it.
    const std::shared_ptr<const Resumo> atual = mesmo ? resumo_ : nullptr;
    emFundo(
        tamanho - (mesmo ? resumo_->fim : 0),
        [this, caminho, formato, atual] {
            rh::Opcoes o;
            o.progresso = &progresso_;
            // The coarser levels drawn as they are ready (queued: this object
            // waits for this thread before it goes, dropping what is queued).
            o.nivelPronto = [this, caminho](const Resumo &r) {
                // Runs on the worker thread, which keeps building the summary, so a copy crosses
                // to this object's thread.
                auto copia = std::make_shared<Resumo>(r);
                QMetaObject::invokeMethod(
                    this, [this, copia, caminho] { mostraResumo(copia, caminho); }, Qt::QueuedConnection);
            };
            if (!atual) {
                *resultadoResumo_ = rh::Abre(caminho, formato, rh::Pasta_Cache(), o);
                return;
            }
            *resultadoResumo_ = rh::Atualiza(caminho, formato, *atual, o);
            if (resultadoResumo_->estado == Historico_Temperatura::Estado::Ok)
                rh::Grava(rh::Arquivo_Cache(rh::Pasta_Cache(), caminho, formato), resultadoResumo_->resumo, caminho);
        },
        [this, caminho] {
            terminaResumo(std::move(*resultadoResumo_), caminho);
            resultadoResumo_.reset();
        });
}

// Any summary, partial or final, frees the whole-load series. The first one shown for a load fits
// the whole span; later ones keep the range the user is looking at.
void Draw_Run_Plot::mostraResumo(std::shared_ptr<Resumo> r, const QString &caminho)
{
    const bool primeiro = !parcialMostrado_;
    const int nivel = static_cast<int>(r->prontoDesde);
    resumo_ = std::move(r);
    caminhoResumo_ = caminho;
    // The whole-load series are not needed any more.
    for (int n = 0; n < sensores(); ++n)
        historico_.serie(n)->pontos() = QVector<QCPGraphData>();
    historico_.esquece();
    if (primeiro) {
        AtualizaGrafico();   // the whole span, as a load shows it
    } else {
        // Finer levels of the same log: the range the user may have moved to stays.
        redesenha();
        log_->replot(QCustomPlot::rpQueuedReplot);
    }
    parcialMostrado_ = true;
    emit nivelDesenhado(nivel);
}

void Draw_Run_Plot::terminaResumo(resumo_historico::Resultado &&r, const QString &caminho)
{
    // With a partial level already shown, the final summary goes through `mostraResumo` as a later
    // level, keeping the current range. Otherwise it is drawn as a first one. The flag is left
    // false for the next load.
    const bool parcial = parcialMostrado_;
    parcialMostrado_ = false;
    if (r.estado == Historico_Temperatura::Estado::Ok) {
        parcialMostrado_ = parcial;
        mostraResumo(std::make_shared<Resumo>(std::move(r.resumo)), caminho);
        parcialMostrado_ = false;
        emit cargaConcluida(QString());
        return;
    }
    // Only a summary given back unchanged by an update is restored; a failed first build leaves
    // nothing to restore.
    if (resumo_ && !r.construido && r.resumo.fim > 0)
        *resumo_ = std::move(r.resumo);   // the summary given back as it was
    AtualizaGrafico();
    emit cargaConcluida(avisoDe(r.estado, caminho, r.linhaMalformada));
}

void Draw_Run_Plot::redesenha()
{
    if (!resumo_)
        return;
    const Resumo &r = *resumo_;
    const QCPRange x = log_->xAxis->range();
    // Seconds of time per horizontal pixel of the current view.
    const double porPixel = x.size() / std::max(1, log_->axisRect()->width());
    std::vector<QVector<QCPGraphData>> pontos(static_cast<std::size_t>(sensores()));
    const auto trechos = resumo_historico::Trechos(r, x.lower, x.upper);
    const qint64 bytes = resumo_historico::Bytes_Dos_Trechos(trechos);
    // The raw records are read when the log bytes under the view fit `brutoAte_`; otherwise the
    // buckets are drawn.
    if (bytes <= brutoAte_) {
        // Zoomed in: the raw records of the range, each series sized once
        // for the records those bytes can hold.
        for (QVector<QCPGraphData> &v : pontos)
            v.reserve(static_cast<int>(bytes / leitor_historico::LINHA_DO_GRAVADOR / std::max(1, sensores()) + 64));
        resumo_historico::Le_Trechos(caminhoResumo_, r, trechos, x.lower, x.upper, [&pontos](int s, double t, double y) {
            pontos[static_cast<std::size_t>(s)].append(QCPGraphData(t, y));
        });
        const auto antes = [](const QCPGraphData &a, const QCPGraphData &b) { return a.key < b.key; };
        for (QVector<QCPGraphData> &v : pontos)
            if (!std::is_sorted(v.begin(), v.end(), antes))   // only where the clock was set back
                std::stable_sort(v.begin(), v.end(), antes);
    } else {
        // Zoomed out: per bucket its lowest and highest value, from the
        // coarsest level with a bucket per pixel or more, so a single
        // sample's spike stays drawn at any zoom and no bucket means a gap.
        std::size_t nivel = std::min<std::size_t>(r.prontoDesde, NIVEIS_RESUMO - 1);
        while (nivel + 1 < LARGURA_RESUMO.size() && static_cast<double>(LARGURA_RESUMO[nivel + 1]) <= porPixel)
            ++nivel;
        const std::int64_t w = LARGURA_RESUMO[nivel];
        // The view is clamped to the summary's time limits before bucket indices are taken, plus
        // one bucket each side so the line runs past both edges.
        const std::int64_t de = Balde_De(std::max(x.lower, -TEMPO_LIMITE_RESUMO), w) - 1;
        const std::int64_t ate = Balde_De(std::min(x.upper, TEMPO_LIMITE_RESUMO), w) + 1;
        for (int s = 0; s < sensores(); ++s) {
            const std::vector<Balde> &b = r.niveis[nivel][static_cast<std::size_t>(s)];
            // Relies on each level's buckets being sorted by index.
            auto it = std::lower_bound(b.begin(), b.end(), de, [](const Balde &k, std::int64_t i) { return k.indice < i; });
            QVector<QCPGraphData> &v = pontos[static_cast<std::size_t>(s)];
            for (; it != b.end() && it->indice <= ate; ++it) {
                // Both points sit at the bucket's middle, a vertical stroke from lowest to
                // highest: index 5 with width 60 puts it at 330 s.
                const double meio = (static_cast<double>(it->indice) + 0.5) * static_cast<double>(w);
                v.append(QCPGraphData(meio, it->minimo));
                v.append(QCPGraphData(meio, it->maximo));
            }
        }
    }
    for (int n = 1; n <= sensores(); ++n) {
        QSharedPointer<QCPGraphDataContainer> d = QSharedPointer<QCPGraphDataContainer>::create();
        // A hidden sensor gets an empty container. The points are already in time order, so
        // sorting is skipped.
        if (show_graphic(n))
            d->set(pontos[static_cast<std::size_t>(n - 1)], true);
        curvaLog(n)->setData(d);
    }
}

Amostra_Em Draw_Run_Plot::amostraEm() const
{
    // Holds its own reference to the summary and its path, so it keeps working after `resumo_` is
    // replaced. The whole-load version captures `this` and must not outlive the object.
    if (resumo_)
        return [r = resumo_, log = caminhoResumo_](int n, double t) { return Amostra_Proxima_Log(log, *r, n - 1, t); };
    return [this](int n, double t) { return Amostra_Proxima(*historico_.serie(n - 1), t); };
}

std::function<long long(QIODevice &, Andamento &)> Draw_Run_Plot::exportadorCSV(const std::vector<int> &sensores,
                                                                                double t0, double t1) const
{
    if (resumo_) {
        // A copy, so the export reads a fixed summary while later updates change `resumo_`.
        auto r = std::make_shared<const Resumo>(*resumo_);
        return [r, log = caminhoResumo_, sensores, t0, t1](QIODevice &saida, Andamento &andamento) {
            return Exporta_CSV_Log(log, *r, sensores, t0, t1, saida, [&andamento](qint64 feito, qint64 total) {
                andamento.total = total;
                andamento.feito = feito;
                // Returning false stops the export when the user cancels.
                return !andamento.cancelou();
            });
        };
    }
    return [series = Series_Para_Exportar(historico_, sensores), t0, t1](QIODevice &saida, Andamento &andamento) {
        const long long n = Exporta_CSV(series, t0, t1, saida, &andamento);
        // A cancelled export that had not already failed reports -2.
        return n >= 0 && andamento.cancelou() ? -2 : n;
    };
}

void Draw_Run_Plot::AtualizaGrafico()
{
    if (resumo_) {
        // The whole span of the summary, drawn as redesenha() sees it.
        const std::size_t nivel = std::min<std::size_t>(resumo_->prontoDesde, NIVEIS_RESUMO - 1);
        const std::int64_t w = LARGURA_RESUMO[nivel];
        double de = std::numeric_limits<double>::infinity(), ate = -de;
        for (int s = 0; s < sensores(); ++s) {
            const std::vector<Balde> &b = resumo_->niveis[nivel][static_cast<std::size_t>(s)];
            if (!b.empty()) {
                de = std::min(de, static_cast<double>(b.front().indice * w));
                ate = std::max(ate, static_cast<double>((b.back().indice + 1) * w));
            }
        }
        if (de < ate)
            log_->xAxis->setRange(de, ate);
        redesenha();
        log_->yAxis->setRange(0, 200);
        log_->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    for (int n = 1; n <= sensores(); ++n) {
        if (show_graphic(n))
            curvaLog(n)->setData(historico_.serie(n - 1));
        else
            curvaLog(n)->setData(QSharedPointer<QCPGraphDataContainer>::create());
    }
    // Fits x to the series; y is always reset to 0..200 °C.
    log_->xAxis->rescale();
    log_->yAxis->setRange(0, 200);
    log_->replot(QCustomPlot::rpQueuedReplot);
}

void Draw_Run_Plot::clear_log_plot()
{
    // Only the curves are emptied; the series and any summary stay, so a later drag over a summary
    // redraws it.
    for (int n = 1; n <= sensores(); ++n)
        curvaLog(n)->setData(QSharedPointer<QCPGraphDataContainer>::create());
    log_->replot(QCustomPlot::rpQueuedReplot);
}
