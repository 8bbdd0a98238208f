// SPDX-License-Identifier: GPL-3.0-or-later
// Draw_Run_Plot: one relay model's plots. The live plot samples the model's
// temperature slots every 500 ms into 50-point buffers; the history plot shows
// a temperature log file. A sensor's live and history curves share one
// visibility flag. The object owns the plot widgets but is never shown itself.
#pragma once

#include "Defaut_Setup.h"
#include "Historico_Temperatura.h"
#include "Medicao.h"
#include "Modelo_Rele.h"
#include "Resumo_Historico.h"

#include <QColor>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

struct Rele;
class QCustomPlot;
class QCPGraph;
class QThread;

// The register tokens and temperature rule of a model's log records, from its description.
Formato_Historico Formato_Modelo(const Modelo_Rele &m);
// Pen colour of sensor n (1-based), live and history alike.
QColor Cor_Sensor(int n);

class Draw_Run_Plot : public QWidget {
    Q_OBJECT
public:
    static constexpr double FREQUENCY = 0.5;
    static constexpr int SCROLLING_TIMESTAMP_PLOT_REFRESH_RATE = static_cast<int>(FREQUENCY * 1000);
    static constexpr int DATA_POINTS_TO_DISPLAY = 50;
    // A load of more bytes than this runs off the GUI thread.
    static constexpr qint64 LEITURA_EM_FUNDO = 4 << 20;
    // A log this large is drawn from its summaries and the raw records of the
    // visible range instead of being loaded whole.
    static constexpr qint64 RESUMO_A_PARTIR = qint64{512} << 20;
    // The visible range is drawn from the raw records where they span no more bytes.
    static constexpr qint64 BRUTO_ATE = 8 << 20;

    // `config` (the relay's address, the poll periods) outlives the plot.
    Draw_Run_Plot(const Modelo_Rele &modelo, const Config_Comunicacao &config, QWidget *parent = nullptr);
    ~Draw_Run_Plot() override;

    const Modelo_Rele &modelo() const { return modelo_; }
    const Config_Comunicacao &config() const { return config_; }
    int sensores() const { return modelo_.sensors; }

    // ------------------------------------------------------------ live plot
    QCustomPlot *get_scrolling_timestamp_plot_widget() const { return live_; }
    int get_scrolling_timestamp_plot_refresh_rate() const { return SCROLLING_TIMESTAMP_PLOT_REFRESH_RATE; }
    double get_scrolling_timestamp_plot_frequency() const { return FREQUENCY; }
    void start();
    void stop();
    void plot_updater();
    void clear_scrolling_timestamp_plot();
    QTimer *timer() const { return timer_; }
    QCPGraph *curvaOnline(int sensor) const;   // 1-based
    // The live buffer of a sensor (1-based), oldest first.
    const QVector<QCPGraphData> &buffer(int sensor) const { return buffers_[static_cast<std::size_t>(sensor - 1)]; }
    // Whether a read slot holds what the relay answered lately. A tick where
    // a sensor's slot does not (a polled relay silent, that register failing
    // or not yet read, a register the road never reads) adds a point without
    // a value, so its curve breaks there instead of drawing old or initial
    // values as readings. Unset: always.
    void setLeituraAtual(std::function<bool(int slot)> atual) { leituraAtual_ = std::move(atual); }
    // The relay whose slots the live curves sample (by default the standard
    // site's relay of the model).
    void setRele(const Rele &rele);

    // Writing either flag inverts it, whatever is written: the graph window
    // writes only when it wants the other value, or once per sensor click.
    bool StartStopGraphic() const { return startStop_; }
    void setStartStopGraphic(bool) { startStop_ = !startStop_; }
    bool show_graphic(int sensor) const { return show_[static_cast<std::size_t>(sensor - 1)]; }
    void set_show_graphic(int sensor, bool) { show_[static_cast<std::size_t>(sensor - 1)] = !show_[static_cast<std::size_t>(sensor - 1)]; }

    // ------------------------------------------------------------ history plot
    QCustomPlot *historico() const { return log_; }
    QCPGraph *curvaLog(int sensor) const;   // 1-based
    Historico_Temperatura &dados() { return historico_; }
    // The RS-485 file: the log the poll worker appends to for `address`.
    void Set_path_Aut(int address);
    void Set_path(const QString &caminho) { pathfileSerial = caminho; }
    QString pathfileSerial;
    // The Firebase history file, named from the current settings.
    QString pathFirebase() const;
    // Reload the history from the RS-485 file ("COM_RS485") or the Firebase
    // file ("COM_Firebase"), then redraw. A large read runs in the background
    // and redraws when done; a reload asked for meanwhile waits for it.
    void clickMethod(const QString &modo);
    // Redraws the history curves from the series (hidden sensors empty).
    void AtualizaGrafico();
    void clear_log_plot();
    bool carregando() const { return thread_ != nullptr; }
    void setLimiteResumo(qint64 bytes) { limiteResumo_ = bytes; }
    void setBrutoAte(qint64 bytes) { brutoAte_ = bytes; }
    // The summary the history is drawn from (null: the series, loaded whole).
    const Resumo *resumo() const { return resumo_.get(); }
    // Draws the visible range from the summary (see BRUTO_ATE).
    void redesenha();
    // The raw sample nearest to t of sensor n (1-based), from the series or the log.
    Amostra_Em amostraEm() const;
    // The raw records of [t0, t1] as CSV (Exporta_CSV / Exporta_CSV_Log), as a
    // task for another thread: it works on a snapshot of the series or of the
    // summary taken now, so a reload meanwhile changes nothing it reads.
    // Returns the rows written, -1 when a write failed, -2 when cancelled.
    std::function<long long(QIODevice &, Andamento &)> exportadorCSV(const std::vector<int> &sensores, double t0,
                                                                     double t1) const;
    // Waits for a background load (tests, shutdown).
    void esperaCarga();

signals:
    // A load began (total bytes to read) or made progress (bytes read so far).
    void cargaIniciada(qint64 total);
    void cargaProgresso(qint64 lidos, qint64 total);
    // A load ended; `texto` says what happened (empty for a plain good load).
    void cargaConcluida(const QString &texto);
    // A summary being built drew its levels from `nivel` on (the finer ones
    // follow while the load goes on).
    void nivelDesenhado(int nivel);

private:
    QCustomPlot *criaPlot(const QString &titulo, const QString &rotuloY, bool historico);
    void termina(Historico_Temperatura::Leitura &&l);
    // Runs `trabalho` (a load of `total` bytes) on a thread of its own, then `fim` here.
    void emFundo(qint64 total, std::function<void()> trabalho, std::function<void()> fim);
    void carregaResumo(const QString &caminho, qint64 tamanho);
    void terminaResumo(resumo_historico::Resultado &&r, const QString &caminho);
    // Draws from `r`, a summary built this far (GUI thread).
    void mostraResumo(std::shared_ptr<Resumo> r, const QString &caminho);
    QString avisoDe(Historico_Temperatura::Estado estado, const QString &caminho, long linha) const;

    const Modelo_Rele &modelo_;
    const Config_Comunicacao &config_;
    QCustomPlot *live_ = nullptr;
    QCustomPlot *log_ = nullptr;
    std::array<QVector<QCPGraphData>, 9> buffers_;
    std::array<bool, 9> show_{};
    bool startStop_ = true;
    std::function<bool(int slot)> leituraAtual_;
    int deslocamento_ = 0;   // the relay's slot of a model slot n is n + deslocamento_
    const Rele *rele_ = nullptr;   // set by setRele: whose Firebase history it plots
    QTimer *timer_ = nullptr;

    Historico_Temperatura historico_;
    QThread *thread_ = nullptr;
    bool repetir_ = false;
    QString modoRepetir_;
    QTimer progressoTimer_;
    std::atomic<qint64> progresso_{0};
    qint64 total_ = 0;
    std::unique_ptr<Historico_Temperatura::Leitura> resultado_;
    qint64 limiteResumo_ = RESUMO_A_PARTIR;
    qint64 brutoAte_ = BRUTO_ATE;
    std::shared_ptr<Resumo> resumo_;
    QString caminhoResumo_;
    std::unique_ptr<resumo_historico::Resultado> resultadoResumo_;
    bool parcialMostrado_ = false;   // the running build drew its coarser levels
};

// The three models' plot objects.
class Draw_Run_RVA_Plot : public Draw_Run_Plot {
public:
    explicit Draw_Run_RVA_Plot(const Config_Comunicacao &config, QWidget *parent = nullptr)
        : Draw_Run_Plot(Modelo_RVA(), config, parent) {}
};
class Draw_Run_RVB_Plot : public Draw_Run_Plot {
public:
    explicit Draw_Run_RVB_Plot(const Config_Comunicacao &config, QWidget *parent = nullptr)
        : Draw_Run_Plot(Modelo_RVB(), config, parent) {}
};
class Draw_Run_RVC_Plot : public Draw_Run_Plot {
public:
    explicit Draw_Run_RVC_Plot(const Config_Comunicacao &config, QWidget *parent = nullptr)
        : Draw_Run_Plot(Modelo_RVC(), config, parent) {}
};
