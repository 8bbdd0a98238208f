// SPDX-License-Identifier: GPL-3.0-or-later
// Port_Com_RS485: scan control (Play, Pause, Stop) and the poll worker.
//
// ScanControl lives in the GUI thread and owns the run flag, the per-model
// scan flags and unsaved-edit marks, and the thread pool. It is handed the
// communication settings, the device transport and the Firebase gateway. One worker at a time runs execute_this_fn on
// the pool; it never touches a widget. Everything it wants shown is emitted as
// a signal that reaches the GUI thread queued.
#pragma once

#include "Diario_Eventos.h"
#include "Firebase_Gateway.h"
#include "Log_Comunicacao.h"
#include "Scan_Serial.h"
#include "Transporte_Modbus.h"

#include <QObject>
#include <QRunnable>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class WorkerSignals : public QObject {
    Q_OBJECT
signals:
    void finished();
    void error(const QString &kind, const QString &value, const QString &trace);
    void result(const QVariant &value);
    void progress(int percent);
};

// A runnable around a callable. The callable gets the progress callback as its
// argument. A worker is never reused.
class Worker : public QRunnable {
public:
    using ProgressCallback = std::function<void(int)>;
    using Fn = std::function<QVariant(const ProgressCallback &progress_callback)>;

    explicit Worker(Fn fn);
    // Created in the constructing thread; the receiver of finished deletes it.
    WorkerSignals *workerSignals() const { return signals_; }
    void run() override;

private:
    Fn fn_;
    WorkerSignals *signals_;
};

class ScanControl : public QObject {
    Q_OBJECT
public:
    // The three outlive the scan control.
    ScanControl(Config_Comunicacao &config, Transporte_Modbus &transporte, Gateway_Firebase &firebase,
                QObject *parent = nullptr);
    ~ScanControl() override;

    // Run flag, read by the worker on every pass, and the standard site's
    // relays' own flags (Rele::scan) under their usual names.
    std::atomic<bool> Set_Scan_Equipamento{false};
    std::atomic<bool> &Set_Scan_Equipamento_RVA = Rele_Padrao(EQ_RVA).scan;
    std::atomic<bool> &Set_Scan_Equipamento_RVB = Rele_Padrao(EQ_RVB).scan;
    std::atomic<bool> &Set_Scan_Equipamento_RVC = Rele_Padrao(EQ_RVC).scan;

    // The scan flag of the relay `device` (an unknown key: the first relay's).
    std::atomic<bool> &Scan_Modelo(int device);
    // A polled model that has not answered lately, or at all: its slots hold
    // no current reading. (A model not polled holds what the user set or
    // simulated.)
    bool Sem_Leitura_Atual(int device);
    // What read slot n's value may be shown as: Log_Comunicacao::idadeValor,
    // and never Atual while its relay is not being polled (stopped, paused,
    // or the run over).
    Idade_Valor Idade_Leitura(int n);
    // Read slot n holds no current reading: the road in use never reads it,
    // or its relay is polled and the slot has not been read lately (or at
    // all). A slot of a relay not polled holds what the user set or simulated.
    bool Slot_Sem_Leitura_Atual(int n);
    // What of the model the road in use never reads, for the operator ("RVC:
    // 23 registros (100 a 122) não disponíveis por este gateway"); empty when
    // the road reads all of it.
    QString Parte_Indisponivel(int device) const;
    // The serial line or the TCP connection of the run is lost and not back.
    bool Porta_Perdida() const { return portaPerdida_.load(); }

    QString Set_Scan_Equipamento_Serial() const;
    void set_Scan_Equipamento_Serial(const QString &s);

    // Parameters changed while a relay was not polled: each relay's own mark
    // (Rele::alteracao). The mask form has one bit per relay that has one
    // (Rele::bitEdicao): 1 RVA, 2 RVB, 4 RVC on the standard site.
    int Get_AlteracaoParametros() const;
    // Whether any relay of the site is marked.
    bool Alguma_Alteracao() const;
    // Sets the mark of the relay `device`; any other key clears every relay's.
    void Set_AlteracaoParametros(int device = 0, bool flag = false);

    QThreadPool threadpool;

    // The relays whose history plots asked for fresh Firebase data; the next
    // Firebase cycle serves them instead of reading.
    Pedidos_Historico FlagAtualizaDadosFirebase;

    // The event journal: status changes and link events of the poll engine.
    Diario_Eventos diario;
    // Log lines, temperature records and message counters of the poll cycles.
    Log_Comunicacao log;

    // Tells the journal which polled relays answer: on line from the first
    // good read after they are switched on, off line while their values are
    // older than Log_Comunicacao::limiteVelho. Runs on a timer of
    // the GUI thread (headless too); tests call it directly.
    void Verifica_Ligacoes();

    // True while the calling worker's run may go on: the run flag is set and no
    // newer run has been requested. Scan loops check it on every pass.
    bool Scan_Ativo() const;

    // GUI thread.
    // Starts polling the relays switched on (or asks about unsaved parameters first).
    void Set_Scan_Play();
    // The main window's Play: the same, and with no relay switched on, every relay is.
    void Play_Todos();
    // The answer to the unsaved-parameters question. "Salvar" saves each
    // marked model's parameter file; a save cancelled or failed keeps its
    // mark and starts nothing. "Não Salvar" drops the marks. Half a second
    // later (on the clock, without blocking) the question closes and polling
    // starts; a Play, Pause or Stop in between replaces that step. The answer
    // covers the relays marked when the question was asked (pedeSalvarParametros).
    void Responde_Alteracoes(const QString &option);
    // The same for the relays whose bits are in `mask` (Rele::bitEdicao).
    void Salvar_Mapa_Warning(int mask, const QString &option);
    void Set_Scan_Pause();
    void Set_Scan_Stop();
    void Set_Scan();
    void Supervisorio_Pause();

    // Worker thread: the run function.
    void execute_this_fn(const Worker::ProgressCallback &progress_callback);

    // Switches one relay's scan (EQ_RVA, EQ_RVB, EQ_RVC) as its window's
    // Play / Stop does, without the widgets: register numbering (RS-485),
    // configured address, slot enables, its per-model flag and on-line count.
    // Returns the new flag. Starting or pausing the global scan is the caller's.
    bool Alterna_Modelo(int device);
    void Liga_Modelo(int device, bool ligado);

    // A worker is running or still ending.
    bool workerActive() const { return workerActive_; }
    // Number of workers started so far.
    int workersStarted() const { return workersStarted_; }

    // Clears the run flag and waits for the worker to end (program exit).
    void shutdown();

    // The transport scan loops. Each returns when Scan_Ativo() turns false.
    // By default the serial and TCP loops run over the supervisor's client and
    // the Firebase loop over its gateway channel.
    struct Loops {
        std::function<void(ScanControl &)> serial;
        std::function<void(ScanControl &)> tcp;
        std::function<void(ScanControl &)> firebase;
    };
    void setLoops(Loops loops) { loops_ = std::move(loops); }

    // Makes the serial bus of each RS-485 run; by default the supervisor's
    // serial line. Tests give a scripted bus.
    using Fabrica_Barramento = std::function<std::unique_ptr<Barramento_Serial>()>;
    Fabrica_Barramento fabricaBarramento;
    // The bus of the current RS-485 run (worker thread; null between runs).
    Barramento_Serial *barramento() const { return barramento_.get(); }

    // Saves the parameter map of a model before a scan starts ("Salvar").
    std::function<void(int device)> gravaMapaRegistrador;

signals:
    // Enabled state of the main window's Play, Pause and Stop actions.
    void actionsState(bool play, bool pause, bool stop);
    // The scan stopped: RVA/RVB Play unchecked, RVC "Start", network fields off.
    void indicadoresParados();
    // Ask whether to save the parameters changed while off line: the mask
    // form of the marks (Get_AlteracaoParametros); the answer, through
    // Responde_Alteracoes, covers every relay marked.
    void pedeSalvarParametros(int mask);
    void fechaWarning();
    // From the worker: the model's window shows it as polled.
    void modeloEmScan(int device);
    // From the worker: the TCP connection could not be opened.
    void erroComunicacaoTCP(const QString &text);
    // From the worker: the serial port could not be opened; the text names
    // the port and what the system said.
    void erroComunicacaoSerial(const QString &text);
    // From the worker: a complete poll cycle and its duration in seconds.
    void cicloConcluido(double duracao);
    // From the worker: the Firebase gateway state (true: no heartbeat for too long).
    void gatewayFirebase(bool erro);
    // From the worker: the Firebase history fetch asked for by `device`'s plot
    // is over: the data log was rewritten (`motivo` empty) or kept, and why.
    void historicoFirebase(int device, const QString &motivo);
    // From the worker (TCP and Firebase loops): stop the scan.
    void pedeScanStop();
    // A worker's end has been handled and the scan is stopped.
    void pausado();

private:
    void play(bool todos);
    // Sets the run flag and starts a worker (the unsaved parameters answered).
    void inicia();
    void onWorkerFinished(unsigned generation);
    void scanSerial();
    void scanTCP();
    void scanFirebase();
    void startWorker();
    // One step run `segundos` later on the program's clock, from the GUI
    // thread's event loop; a newer one replaces it.
    void adia(double segundos, std::function<void()> passo);
    void cancelaPassoAdiado();
    void verificaPassoAdiado();

    Config_Comunicacao &config_;
    Transporte_Modbus &transporte_;
    Gateway_Firebase &firebase_;
    Loops loops_;
    QTimer vigia_;
    QTimer relogioPasso_;
    std::function<void()> passoAdiado_;
    double prazoPassoAdiado_ = 0.0;
    std::atomic<bool> portaPerdida_{false};
    std::unique_ptr<Barramento_Serial> barramento_;
    mutable std::mutex serialMutex_;
    QString serial_ = QStringLiteral("COM_RS485");
    std::atomic<unsigned> runGeneration_{0};
    bool workerActive_ = false;
    bool pendingStart_ = false;
    bool ligaTodosAoIniciar_ = false;   // the pending start came from the main window's Play
    std::vector<int> perguntados_;      // the relays marked when the save question was asked
    int workersStarted_ = 0;
};
