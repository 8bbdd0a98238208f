// SPDX-License-Identifier: GPL-3.0-or-later
#include "Port_Com_RS485.h"

#include "Barramento_Gateway.h"
#include "Barramento_Supervisor.h"
#include "Config_Gateway.h"
#include "Clock.h"
#include "Defaut_Setup.h"
#include "Diagnostico.h"
#include "Estado_Scan.h"
#include "Modelos.h"
#include "Registro_Slot.h"
#include "Scan_Serial.h"
#include "Scan_TCP.h"
#include "Scan_Firebase.h"
#include "Firebase_Rest.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <typeinfo>

namespace {
// The run this worker thread belongs to (set at the start of each run).
thread_local unsigned t_runGeneration = 0;
}

// ---------------------------------------------------------------- Worker
Worker::Worker(Fn fn) : fn_(std::move(fn)), signals_(new WorkerSignals) { setAutoDelete(true); }

void Worker::run()
{
    const ProgressCallback progress = [s = signals_](int percent) { emit s->progress(percent); };
    try {
        const QVariant r = fn_(progress);
        emit signals_->result(r);
    } catch (const std::exception &e) {
        const QString kind = QString::fromLatin1(typeid(e).name());
        const QString trace = QStringLiteral("Worker failed: %1: %2").arg(kind, QString::fromLocal8Bit(e.what()));
        std::fprintf(stderr, "%s\n", qPrintable(trace));
        emit signals_->error(kind, QString::fromLocal8Bit(e.what()), trace);
    } catch (...) {
        const QString trace = QStringLiteral("Worker failed: unknown failure");
        std::fprintf(stderr, "%s\n", qPrintable(trace));
        emit signals_->error(QStringLiteral("unknown"), QString(), trace);
    }
    emit signals_->finished();
}

// ---------------------------------------------------------------- ScanControl
ScanControl::ScanControl(Config_Comunicacao &config, Transporte_Modbus &transporte, Gateway_Firebase &firebase,
                         QObject *parent)
    : QObject(parent), log(config, [&config](int device) { return config.Get_Address_Modelo(device); }),
      config_(config), transporte_(transporte), firebase_(firebase)
{
    fabricaBarramento = [this]() -> std::unique_ptr<Barramento_Serial> {
        if (Via_Leitura(config_) == COM_Gateway)
            return std::make_unique<Barramento_Gateway>(config_.Get_TCP_IP(), config_.Get_PORT_TCP_IP(),
                                                        config_.Get_Pulling_TCP());
        return std::make_unique<Barramento_Supervisor>(transporte_, config_);
    };
    threadpool.setMaxThreadCount(2);
    threadpool.setExpiryTimeout(-1);
    // Stop requests from the worker are carried out in the GUI thread.
    connect(this, &ScanControl::pedeScanStop, this, &ScanControl::Set_Scan_Stop, Qt::QueuedConnection);
    log.eventos = &diario.detector();
    // A new controller starts with every relay stopped.
    for (Rele *r : Site_Reles()) {
        r->scan = false;
        r->ligadoDesde = 0.0;
    }
    // A journal that cannot be written is told where a temperature log that
    // cannot be written is.
    connect(&diario, &Diario_Eventos::aviso, &log, &Log_Comunicacao::aviso);
    vigia_.setInterval(250);
    connect(&vigia_, &QTimer::timeout, this, &ScanControl::Verifica_Ligacoes);
    vigia_.start();
    // The deferred step's deadline is on the program's clock; the timer only looks.
    relogioPasso_.setInterval(50);
    connect(&relogioPasso_, &QTimer::timeout, this, &ScanControl::verificaPassoAdiado);
    loops_.serial = [this](ScanControl &) { scanSerial(); };
    loops_.tcp = [this](ScanControl &) { scanTCP(); };
    loops_.firebase = [this](ScanControl &) { scanFirebase(); };
}

void ScanControl::scanSerial()
{
    if (!barramento_)
        return;
    Scan_Serial serial(*barramento_, log, [this] { return Scan_Ativo(); });
    serial.leituraEmBloco = Config_Gateway::Atual().leituraEmBloco;
    serial.aoFimDoCiclo = [this](double duracao) { emit cicloConcluido(duracao); };
    // A port that is absent or lost is waited for, not given up on: the run
    // goes on in a visible waiting state until the line is back or Stop. A
    // port that cannot be opened at Play is also said in a message.
    serial.aoAviso = [this](const QString &texto) { log.avisa(texto); };
    serial.aoFalhaAbertura = [this] { emit erroComunicacaoSerial(barramento_->erroConexao()); };
    portaPerdida_ = false;
    serial.aoLigacao = [this](bool perdida, const QString &texto) {
        portaPerdida_ = perdida;
        diario.detector().porta(perdida, texto, calvetra::now());
    };
    serial.Scan_Eddress_Serial();
}

void ScanControl::scanTCP()
{
    Barramento_Supervisor_TCP bus(transporte_, config_);
    Scan_TCP tcp(bus, log, [this] { return Scan_Ativo(); });
    tcp.aoFimDoCiclo = [this](double duracao) { emit cicloConcluido(duracao); };
    tcp.aoAviso = [this](const QString &texto) { log.avisa(texto); };
    portaPerdida_ = false;
    tcp.aoLigacao = [this](bool perdida, const QString &texto) {
        portaPerdida_ = perdida;
        diario.detector().porta(perdida, texto, calvetra::now());
    };
    if (!tcp.Scan_Eddress_TCP())
        Set_Scan_Equipamento = false;
    // The worker's end stops the scan ("Off Line"), unless a newer run is
    // already waiting: a stop from here would cancel it.
}

void ScanControl::scanFirebase()
{
    Canal_Supervisor_Firebase canal(firebase_, config_);
    Scan_Firebase firebase(canal, log, FlagAtualizaDadosFirebase, [this] { return Scan_Ativo(); });
    firebase.aoFimDoCiclo = [this](double duracao) { emit cicloConcluido(duracao); };
    // The gateway's heartbeat is told every cycle; the journal keeps its changes.
    std::optional<bool> gatewayErro;
    firebase.aoEstadoGateway = [this, &gatewayErro](bool erro) {
        emit gatewayFirebase(erro);
        if (gatewayErro != erro && (gatewayErro || erro))
            diario.detector().porta(erro, erro ? QStringLiteral("Gateway Firebase sem sinal")
                                               : QStringLiteral("Gateway Firebase com sinal"),
                                    calvetra::now());
        gatewayErro = erro;
    };
    firebase.aoHistorico = [this](int device, const QString &motivo) { emit historicoFirebase(device, motivo); };
    // A refused sign-in or a gateway clock far ahead stops the reading: the
    // journal keeps when it began and ended.
    firebase.aoAvisoGateway = [this](const QString &aviso) {
        diario.detector().porta(!aviso.isEmpty(), aviso.isEmpty() ? QStringLiteral("Firebase: leitura normal de novo") : aviso,
                                calvetra::now());
    };
    firebase.Scan_Eddress_Firebase();
    calvetra::Libera_Conexao_Firebase();
}

ScanControl::~ScanControl() { shutdown(); }

int ScanControl::Get_AlteracaoParametros() const
{
    int mascara = 0;
    for (const Rele *r : Site_Reles())
        mascara |= r->alteracao.load() ? r->bitEdicao() : 0;
    return mascara;
}

bool ScanControl::Alguma_Alteracao() const
{
    for (const Rele *r : Site_Reles())
        if (r->alteracao.load())
            return true;
    return false;
}

void ScanControl::Set_AlteracaoParametros(int device, bool flag)
{
    if (Rele *r = releOuNada(device))
        r->alteracao = flag;
    else
        for (Rele *x : Site_Reles())
            x->alteracao = false;
}

QString ScanControl::Set_Scan_Equipamento_Serial() const
{
    std::lock_guard<std::mutex> g(serialMutex_);
    return serial_;
}

void ScanControl::set_Scan_Equipamento_Serial(const QString &s)
{
    std::lock_guard<std::mutex> g(serialMutex_);
    serial_ = s;
}

bool ScanControl::Scan_Ativo() const
{
    return Set_Scan_Equipamento.load() && runGeneration_.load() == t_runGeneration;
}

void ScanControl::Set_Scan_Play() { play(false); }

void ScanControl::Play_Todos() { play(true); }

void ScanControl::play(bool todos)
{
    cancelaPassoAdiado();
    ligaTodosAoIniciar_ = todos;
    emit fechaWarning();
    if (Alguma_Alteracao()) {
        perguntados_.clear();
        for (const Rele *r : Site_Reles())
            if (r->alteracao.load())
                perguntados_.push_back(r->id);
        emit pedeSalvarParametros(Get_AlteracaoParametros());
        return;
    }
    inicia();
}

void ScanControl::inicia()
{
    // The main window's Play with no relay switched on reads every relay.
    bool algum = false;
    for (const Rele *r : Site_Reles())
        algum = algum || r->scan.load();
    if (ligaTodosAoIniciar_ && !algum)
        for (const Rele *r : Site_Reles())
            Liga_Modelo(r->id, true);
    ligaTodosAoIniciar_ = false;
    emit actionsState(false, true, true);
    Set_Scan_Equipamento = true;
    Set_Scan();
}

void ScanControl::Salvar_Mapa_Warning(int mask, const QString &option)
{
    perguntados_.clear();
    for (const Rele *r : Site_Reles())
        if (mask & r->bitEdicao())
            perguntados_.push_back(r->id);
    Responde_Alteracoes(option);
}

void ScanControl::Responde_Alteracoes(const QString &option)
{
    const bool salvar = option == QStringLiteral("Salvar");
    QStringList naoSalvos;
    for (const Rele *r : Site_Reles()) {
        const Modelo_Rele *m = r->modelo;
        if (std::find(perguntados_.begin(), perguntados_.end(), r->id) == perguntados_.end())
            continue;
        // A model without parameter files has nothing a save could keep; the
        // others lose their mark only by a save that wrote the file (the save
        // clears it), or by "Não Salvar".
        if (salvar && m->mapaParametros && gravaMapaRegistrador)
            gravaMapaRegistrador(r->id);
        else
            Set_AlteracaoParametros(r->id, false);
        if (r->alteracao.load())
            naoSalvos << r->nome;
    }
    // The answer stays on view a moment before the question closes and the
    // scan starts; the GUI thread goes on meanwhile (never sleeps).
    adia(0.5, [this, naoSalvos] {
        emit fechaWarning();
        if (!naoSalvos.isEmpty()) {
            // A save cancelled or failed: polling would read the relay's values
            // back over the edits not yet kept, so nothing starts.
            ligaTodosAoIniciar_ = false;
            log.avisa(QStringLiteral("Parâmetros do %1 não salvos: a leitura não foi iniciada").arg(naoSalvos.join(QStringLiteral(", "))));
            Set_Scan_Stop();
            return;
        }
        inicia();
    });
}

void ScanControl::adia(double segundos, std::function<void()> passo)
{
    passoAdiado_ = std::move(passo);
    prazoPassoAdiado_ = calvetra::now() + segundos;
    relogioPasso_.start();
}

void ScanControl::cancelaPassoAdiado()
{
    relogioPasso_.stop();
    passoAdiado_ = nullptr;
}

void ScanControl::verificaPassoAdiado()
{
    if (!passoAdiado_ || calvetra::now() < prazoPassoAdiado_)
        return;
    const std::function<void()> passo = std::move(passoAdiado_);
    cancelaPassoAdiado();
    passo();
}

void ScanControl::Set_Scan_Pause()
{
    // A later command wins over a start still waiting.
    cancelaPassoAdiado();
    emit actionsState(true, false, true);
    Set_Scan_Equipamento = false;
}

void ScanControl::Set_Scan_Stop()
{
    cancelaPassoAdiado();
    emit actionsState(true, false, false);
    // A stopped relay is not read: its slots go off with its flag, or the
    // next Play would read relays whose windows say they are stopped.
    for (Rele *r : Site_Reles()) {
        r->scan = false;
        Habilita_Leitura_Modelo(r->id, false);
    }
    Set_Scan_Equipamento = false;
    emit indicadoresParados();
}

void ScanControl::Set_Scan()
{
    if (workerActive_) {
        // The previous worker is still ending. Never two at once: retire its
        // run (it stops at its next check even if the run flag is set again)
        // and start the new worker when it has finished.
        ++runGeneration_;
        pendingStart_ = true;
        return;
    }
    startWorker();
}

void ScanControl::startWorker()
{
    const unsigned gen = ++runGeneration_;
    auto *w = new Worker([this, gen](const Worker::ProgressCallback &progress) {
        t_runGeneration = gen;
        execute_this_fn(progress);
        return QVariant();
    });
    WorkerSignals *sig = w->workerSignals();
    sig->setParent(this);   // freed with us if the program ends before its finished is handled
    connect(sig, &WorkerSignals::finished, this, [this, gen, sig] {
        sig->deleteLater();
        onWorkerFinished(gen);
    }, Qt::QueuedConnection);
    workerActive_ = true;
    ++workersStarted_;
    threadpool.start(w);
}

void ScanControl::onWorkerFinished(unsigned generation)
{
    Q_UNUSED(generation);
    workerActive_ = false;
    if (pendingStart_) {
        pendingStart_ = false;
        if (Set_Scan_Equipamento.load()) {
            // A start was requested while this worker was ending: its end
            // must not stop the new run.
            startWorker();
            return;
        }
    }
    // An answer to the unsaved-parameters question is about to start or stop
    // the scan: the end of an older run decides nothing.
    if (passoAdiado_)
        return;
    Supervisorio_Pause();
}

void ScanControl::Supervisorio_Pause()
{
    Set_Scan_Stop();
    std::printf("Pause!\n");
    std::fflush(stdout);
    emit pausado();
}

void ScanControl::execute_this_fn(const Worker::ProgressCallback &progress_callback)
{
    Q_UNUSED(progress_callback);
    Diag::Error = 0;
    Diag::Scan = 0;
    // The cycles of an earlier run, maybe on another road, say nothing of this one's.
    log.esqueceCiclos();

    // Exactly the relays switched on are read, and their windows say so.
    for (const Rele *r : Site_Reles()) {
        const bool ligado = r->scan.load();
        Habilita_Leitura_Modelo(r->id, ligado);
        if (ligado)
            emit modeloEmScan(r->id);
    }

    const QString selector = Via_Leitura(config_);
    if (Via_Numeros_Proprios(selector)) {
        set_Scan_Equipamento_Serial(selector);
        Eddress_Show = 255;   // no relay yet: the first read switches the bus
        barramento_ = fabricaBarramento ? fabricaBarramento() : nullptr;
        try {
            if (!barramento_)
                throw std::runtime_error("no serial bus");
            barramento_->prepara();
        } catch (const std::exception &e) {
            barramento_.reset();
            Transporte_Modbus::Print_Error(QString::fromLocal8Bit(e.what()));
            emit erroComunicacaoSerial(QString::fromLocal8Bit(e.what()));
            emit pedeScanStop();
            return;
        }
        std::printf("%s\n", qPrintable(barramento_->descricao()));
        if (loops_.serial)
            loops_.serial(*this);
        barramento_.reset();
    } else if (selector == COM_TCP) {
        set_Scan_Equipamento_Serial(COM_TCP);
        Eddress_Show = 1;
        bool opened = false;
        try {
            opened = transporte_.Open_Port_TCP(Set_Scan_Equipamento.load());
        } catch (const std::exception &e) {
            Transporte_Modbus::Print_Error(QString::fromLocal8Bit(e.what()));
            return;
        }
        if (!opened) {
            emit erroComunicacaoTCP(QStringLiteral(" Erro de Comunicação \n Address: %1 \n Porta: %2 ")
                                        .arg(config_.Get_TCP_IP())
                                        .arg(config_.Get_PORT_TCP_IP()));
            Set_Scan_Equipamento = false;
            transporte_.viewError = 1;
        }
        std::printf("%s\n", qPrintable(config_.describe()));
        if (opened && loops_.tcp)
            loops_.tcp(*this);
        // Only ever closes: the run is over, whatever the flag says by now.
        transporte_.Open_Port_TCP(false);
    } else if (selector == COM_Firebase) {
        set_Scan_Equipamento_Serial(COM_Firebase);
        Eddress_Show = 1;
        std::printf("%s\n", qPrintable(config_.describe()));
        if (loops_.firebase)
            loops_.firebase(*this);
    }
    std::fflush(stdout);
}

void ScanControl::Verifica_Ligacoes()
{
    const double agora = calvetra::now();
    for (Rele *r : Site_Reles()) {
        if (!Set_Scan_Equipamento.load() || !r->scan.load()) {
            r->ligadoDesde = 0.0;   // not polled: nothing to tell about it
            continue;
        }
        const QString parte = Parte_Indisponivel(r->id);
        if (r->ligadoDesde.load() == 0.0) {
            r->ligadoDesde = agora;
            if (!parte.isEmpty())
                log.avisa(parte);   // once a run: the window greys that part
        }
        if (log.valoresVelhos(r->id))
            diario.detector().ligacao(r->id, false, agora, parte);
        else if (log.ultimaResposta(r->id) >= r->ligadoDesde.load())
            diario.detector().ligacao(r->id, true, agora, parte);
    }
}

bool ScanControl::Sem_Leitura_Atual(int device)
{
    return Set_Scan_Equipamento.load() && Scan_Modelo(device).load() && log.semRespostaRecente(device);
}

Idade_Valor ScanControl::Idade_Leitura(int n)
{
    const Idade_Valor idade = log.idadeValor(n);
    const Rele *r = releDoSlot(n);
    const bool polled = r && Set_Scan_Equipamento.load() && r->scan.load();
    return idade == Idade_Valor::Atual && !polled ? Idade_Valor::Velho : idade;
}

QString ScanControl::Parte_Indisponivel(int device) const
{
    const Rele *r = releOuNada(device);
    if (!r)
        return {};
    const QString via = Via_Leitura(config_);
    int quantos = 0, primeiro = -1, ultimo = -1;
    for (int n = r->base; n < r->fim(); ++n) {
        if (!Registro_Da_Leitura(n) || Slot_Lido_Pela_Via(n, via))
            continue;
        ++quantos;
        if (primeiro < 0)
            primeiro = n;
        ultimo = n;
    }
    if (quantos == 0)
        return {};
    return QStringLiteral("%1: %2 registros (%3 a %4) não disponíveis por este gateway")
        .arg(r->nome)
        .arg(quantos)
        .arg(primeiro)
        .arg(ultimo);
}

bool ScanControl::Slot_Sem_Leitura_Atual(int n)
{
    const Idade_Valor idade = Idade_Leitura(n);
    if (idade == Idade_Valor::Indisponivel)
        return true;
    const Rele *r = releDoSlot(n);
    return r && Set_Scan_Equipamento.load() && r->scan.load() && idade != Idade_Valor::Atual;
}

std::atomic<bool> &ScanControl::Scan_Modelo(int device)
{
    Rele *r = releOuNada(device);
    return r ? r->scan : Site_Reles().front()->scan;
}

bool ScanControl::Alterna_Modelo(int device)
{
    const bool ligado = !Scan_Modelo(device).load();
    Liga_Modelo(device, ligado);
    return ligado;
}

void ScanControl::Liga_Modelo(int device, bool ligado)
{
    Rele *r = releOuNada(device);
    if (!r)
        return;
    const Modelo_Rele *m = r->modelo;
    const int a = config_.Get_Address_Modelo(device);
    Scan_Modelo(device) = ligado;
    if (ligado)
        log.marcaInicio(device);
    Habilita_Leitura_Modelo(device, ligado);
    // Starting a model applies its configured address, the RVC's too:
    // otherwise an RVC configured away from 7 would be polled at 7.
    Configura_Endereco_Modelo(device, a);
    if (!m->numeracaoPropria)
        return;   // no on-line count, current address or numbering of its own
    *log.counterMsgTx(device) = r->tx.load();
    config_.Set_Address_Modelo(device, a);
    // Register numbering on the RS-485 line (behind a transparent gateway
    // too): the table numbers as they are for older firmware, otherwise one more.
    if (Via_Numeros_Proprios(Via_Leitura(config_)))
        Aplica_Registros_Modelo(device, Deslocamento_Registros(device, config_.Get_Inicio_Registro()));
}

void ScanControl::shutdown()
{
    Set_Scan_Equipamento = false;
    ++runGeneration_;
    threadpool.waitForDone();
}
