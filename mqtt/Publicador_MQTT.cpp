// SPDX-License-Identifier: GPL-3.0-or-later
#include "Publicador_MQTT.h"

#include "Clock.h"
#include "Mensagens_MQTT.h"

#include <mosquitto.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr int kJanela = 100;               // QoS 1 messages sent and not yet confirmed
constexpr int kKeepAlive = 30;             // seconds
constexpr double kEsperaMaxima = 30.0;     // longest pause between two attempts
constexpr std::size_t kEntradaMaxima = 200000;   // messages waiting for the thread
// Seconds between two passes: readings handed over relay by relay are
// gathered into one pass (its disk append, corked send and socket work) for
// at most this delay; a backlog (the window full, messages waiting) goes on
// at the shorter pace, so a queue built up while the broker was away drains fast.
// For a 32-relay site read relay by relay, 150 ms instead of 50 ms takes a
// third off the publisher's CPU (a pass every 150 ms instead of every 50),
// for a median delay of about 80 ms instead of 27 ms.
constexpr double kLote = 0.15;
constexpr double kLoteAtraso = 0.01;

std::once_flag g_init;

} // namespace

Publicador_MQTT::Publicador_MQTT(Config_MQTT config, QString arquivoFila, Avisos avisos)
    : config_(std::move(config)), prefixo_(config_.prefixoEfetivo()), arquivoFila_(std::move(arquivoFila)),
      avisos_(std::move(avisos))
{
    std::call_once(g_init, [] { mosquitto_lib_init(); });
    acorda_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

Publicador_MQTT::~Publicador_MQTT()
{
    para();
    if (acorda_ >= 0)
        ::close(acorda_);
}

void Publicador_MQTT::inicia()
{
    if (thread_.joinable())
        return;
    fim_ = false;
    thread_ = std::thread([this] { executa(); });
}

void Publicador_MQTT::para()
{
    fim_ = true;
    acorda();
    if (thread_.joinable())
        thread_.join();
}

void Publicador_MQTT::acorda()
{
    if (acorda_ >= 0) {
        const uint64_t um = 1;
        [[maybe_unused]] const ssize_t n = ::write(acorda_, &um, sizeof um);
    }
}

void Publicador_MQTT::publica(QByteArray topico, QByteArray payload)
{
    {
        std::lock_guard<std::mutex> g(entradaMutex_);
        if (entrada_.size() >= kEntradaMaxima) {
            ++entradaPerdidas_;
            return;
        }
        entrada_.emplace_back(std::move(topico), std::move(payload));
    }
    // Only a thread waiting for input is woken; one between passes finds the
    // message at its next pass (the poll worker then makes no system call).
    if (esperando_)
        acorda();
}

void Publicador_MQTT::publicaEstado(QByteArray topico, QByteArray payload)
{
    {
        std::lock_guard<std::mutex> g(entradaMutex_);
        estadosNovos_[std::move(topico)] = std::move(payload);
    }
    acorda();
}

QString Publicador_MQTT::motivoFalha(int rc, int codigoConnack, int erro)
{
    switch (codigoConnack) {
    case 1: return QStringLiteral("o broker não aceita esta versão do protocolo MQTT");
    case 2: return QStringLiteral("o broker recusou o identificador do cliente");
    case 3: return QStringLiteral("o broker está indisponível");
    case 4: return QStringLiteral("usuário ou senha recusados pelo broker");
    case 5: return QStringLiteral("usuário ou senha recusados pelo broker (não autorizado)");
    default: break;
    }
    if (codigoConnack > 5)
        return QStringLiteral("o broker recusou a ligação (código %1)").arg(codigoConnack);
    switch (rc) {
    case MOSQ_ERR_TLS:
        return QStringLiteral("falha TLS: o certificado do broker não é confiável para a CA configurada, ou a "
                              "ligação segura foi recusada");
    case MOSQ_ERR_EAI: return QStringLiteral("nome do broker não encontrado");
    case MOSQ_ERR_ERRNO:
        return erro ? QString::fromLocal8Bit(std::strerror(erro)) : QStringLiteral("erro do sistema");
    case MOSQ_ERR_CONN_LOST: return QStringLiteral("o broker fechou a ligação, ou a rede caiu");
    case MOSQ_ERR_NO_CONN: return QStringLiteral("sem ligação");
    case MOSQ_ERR_KEEPALIVE: return QStringLiteral("o broker deixou de responder");
    default: return QString::fromUtf8(mosquitto_strerror(rc));
    }
}

void Publicador_MQTT::avisaDescartadas(qint64 n, const QString &porque)
{
    if (n <= 0)
        return;
    const QString texto = QStringLiteral("MQTT: %1 mensagens antigas descartadas da fila (%2)").arg(n).arg(porque);
    if (avisos_.aviso)
        avisos_.aviso(texto);
    if (avisos_.descartadas)
        avisos_.descartadas(n, texto);
}

void Publicador_MQTT::falhaDisco()
{
    // Said once per failure and once when the disk takes the queue again.
    const bool falhou = !fila_->falha().isEmpty();
    if (falhou == avisouDisco_)
        return;
    avisouDisco_ = falhou;
    if (avisos_.aviso)
        avisos_.aviso(falhou ? QStringLiteral("MQTT: fila NÃO gravada em disco (%1); as mensagens ficam na memória")
                                   .arg(fila_->falha())
                             : QStringLiteral("MQTT: fila gravada em disco de novo"));
}

void Publicador_MQTT::drenaEntrada(double agora)
{
    std::deque<std::pair<QByteArray, QByteArray>> novas;
    std::map<QByteArray, QByteArray> estados;
    qint64 perdidas = 0;
    // The wake-up is cleared before the input is taken: a message handed
    // over meanwhile wakes the next pass instead of waiting for a timeout.
    if (acorda_ >= 0) {
        uint64_t v = 0;
        [[maybe_unused]] const ssize_t n = ::read(acorda_, &v, sizeof v);
    }
    {
        std::lock_guard<std::mutex> g(entradaMutex_);
        novas.swap(entrada_);
        estados.swap(estadosNovos_);
        std::swap(perdidas, entradaPerdidas_);
    }
    avisaDescartadas(perdidas, QStringLiteral("a entrada do publicador estava cheia"));
    qint64 descartadas = fila_->descartaVelhas(agora);
    const qint64 idade = descartadas;
    for (auto &[topico, payload] : novas)
        descartadas += fila_->acrescenta(topico, payload, agora);
    if (!novas.empty() || !fila_->falha().isEmpty()) {
        fila_->gravaPendentes();
        falhaDisco();
    }
    if (idade > 0)
        avisaDescartadas(idade, QStringLiteral("mais velhas que o limite da fila"));
    avisaDescartadas(descartadas - idade, QStringLiteral("fila cheia"));
    for (auto &[topico, payload] : estados) {
        if (std::find(estadosPendentes_.begin(), estadosPendentes_.end(), topico) == estadosPendentes_.end())
            estadosPendentes_.push_back(topico);
        estados_[topico] = std::move(payload);
    }
    naFila_ = static_cast<qint64>(fila_->mensagens().size());
}

void Publicador_MQTT::aoConectar(mosquitto *, void *obj, int rc)
{
    auto *self = static_cast<Publicador_MQTT *>(obj);
    self->connack_ = rc;
    if (rc != 0)
        return;
    self->conectado_ = true;
    self->tentativas_ = 0;
    // Everything retained again: a broker that restarted without them may have lost them.
    const QByteArray status = Topico_Status(self->prefixo_);
    mosquitto_publish(self->mosq_, nullptr, status.constData(), 6, "online", 1, true);
    self->estadosPendentes_.clear();
    for (const auto &par : self->estados_)
        self->estadosPendentes_.push_back(par.first);
    self->ultimoEnviado_ = 0;
    self->emVoo_.clear();
    if (self->anunciadaPerda_) {
        self->anunciadaPerda_ = false;
        const QString texto = QStringLiteral("Broker MQTT %1: ligação restabelecida").arg(self->config_.describe());
        if (self->avisos_.aviso)
            self->avisos_.aviso(texto);
        if (self->avisos_.ligacao)
            self->avisos_.ligacao(false, texto);
    }
}

void Publicador_MQTT::aoPublicar(mosquitto *, void *obj, int mid)
{
    auto *self = static_cast<Publicador_MQTT *>(obj);
    const auto it = self->emVoo_.find(mid);
    if (it == self->emVoo_.end())
        return;   // a state or the presence
    if (self->fila_->confirma(it->second))
        ++self->confirmadas_;
    self->emVoo_.erase(it);
}

void Publicador_MQTT::conecta(double agora)
{
    connack_ = -1;
    mosq_ = mosquitto_new(config_.clientIdEfetivo().toUtf8().constData(), true, this);
    if (!mosq_) {
        desconecta(QStringLiteral("sem memória para o cliente MQTT"), agora);
        return;
    }
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // Small messages at a modest rate: each goes at once instead of waiting
    // for the previous one's acknowledgement (Nagle).
    mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_callback_set(mosq_, &Publicador_MQTT::aoConectar);
    mosquitto_publish_callback_set(mosq_, &Publicador_MQTT::aoPublicar);
    mosquitto_max_inflight_messages_set(mosq_, kJanela);
    const QByteArray status = Topico_Status(prefixo_);
    mosquitto_will_set(mosq_, status.constData(), 7, "offline", 1, true);
    if (!config_.usuario.isEmpty())
        mosquitto_username_pw_set(mosq_, config_.usuario.toUtf8().constData(),
                                  config_.senha.isEmpty() ? nullptr : config_.senha.toUtf8().constData());
    int rc = MOSQ_ERR_SUCCESS;
    if (config_.tls) {
        const QByteArray ca = QFile::encodeName(config_.ca), cert = QFile::encodeName(config_.certificado),
                         chave = QFile::encodeName(config_.chave);
        if (config_.ca.isEmpty())
            mosquitto_int_option(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        rc = mosquitto_tls_set(mosq_, config_.ca.isEmpty() ? nullptr : ca.constData(), nullptr,
                               config_.certificado.isEmpty() ? nullptr : cert.constData(),
                               config_.chave.isEmpty() ? nullptr : chave.constData(), nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            desconecta(QStringLiteral("configuração TLS inválida (CA, certificado ou chave ilegíveis)"), agora);
            return;
        }
    }
    errno = 0;
    rc = mosquitto_connect_async(mosq_, config_.host.toUtf8().constData(), config_.porta, kKeepAlive);
    if (rc != MOSQ_ERR_SUCCESS)
        desconecta(motivoFalha(rc, -1, errno), agora);
}

void Publicador_MQTT::desconecta(const QString &porque, double agora)
{
    conectado_ = false;
    if (mosq_) {
        mosquitto_destroy(mosq_);
        mosq_ = nullptr;
    }
    // What was sent and not confirmed goes again, in order, on the next link.
    emVoo_.clear();
    ultimoEnviado_ = 0;
    const double espera = std::min(kEsperaMaxima, std::pow(2.0, std::min(tentativas_, 5)));
    ++tentativas_;
    proximaTentativa_ = agora + espera;
    if (!anunciadaPerda_) {
        anunciadaPerda_ = true;
        const QString texto = QStringLiteral("Broker MQTT %1: ligação perdida: %2").arg(config_.describe(), porque);
        if (avisos_.aviso)
            avisos_.aviso(texto);
        if (avisos_.ligacao)
            avisos_.ligacao(true, texto);
    }
}

void Publicador_MQTT::envia()
{
    const std::deque<Mensagem_Fila> &fila = fila_->mensagens();
    auto it = std::upper_bound(fila.begin(), fila.end(), ultimoEnviado_,
                               [](quint64 n, const Mensagem_Fila &m) { return n < m.numero; });
    if (estadosPendentes_.empty() && (it == fila.end() || static_cast<int>(emVoo_.size()) >= kJanela))
        return;
    // libmosquitto writes each message as soon as it is given: corked, a
    // pass's messages leave in a few segments instead of one each, and go
    // out together when the cork is removed at the end of the pass.
    const int sock = mosquitto_socket(mosq_);
    const auto rolha = [sock](int ligada) {
        if (sock >= 0)
            ::setsockopt(sock, IPPROTO_TCP, TCP_CORK, &ligada, sizeof ligada);
    };
    rolha(1);
    for (const QByteArray &topico : estadosPendentes_) {
        const QByteArray &p = estados_[topico];
        mosquitto_publish(mosq_, nullptr, topico.constData(), static_cast<int>(p.size()), p.constData(), 1, true);
    }
    estadosPendentes_.clear();
    for (; it != fila.end() && static_cast<int>(emVoo_.size()) < kJanela; ++it) {
        int mid = 0;
        const int rc = mosquitto_publish(mosq_, &mid, it->topico.constData(), static_cast<int>(it->payload.size()),
                                         it->payload.constData(), 1, false);
        if (rc != MOSQ_ERR_SUCCESS)
            break;
        emVoo_[mid] = it->numero;
        ultimoEnviado_ = it->numero;
    }
    rolha(0);
}

bool Publicador_MQTT::esperaEConversa(double proximaPassagem)
{
    // Sleeps until the next pass may run, then waits for new input or, when
    // something is needed from the broker, its socket (at most a fifth of a
    // second, so keep-alives run), then lets libmosquitto read, write and
    // keep time. Input that came during the sleep needs no waiting at all.
    const double resta = proximaPassagem - calvetra::now();
    if (resta > 0)
        calvetra::sleepFor(resta);
    esperando_ = true;
    bool haEntrada = false;
    {
        // After esperando_ is set: a message handed over later wakes the poll.
        std::lock_guard<std::mutex> g(entradaMutex_);
        haEntrada = !entrada_.empty() || !estadosNovos_.empty() || entradaPerdidas_ > 0;
    }
    const int sock = mosquitto_socket(mosq_);
    const bool ligado = conectado_;
    const bool escrever = mosquitto_want_write(mosq_);
    // Linked, the broker's acknowledgements wake the thread only when the
    // window is full and messages wait for room; otherwise they are read in
    // the next pass, so a reading costs no pass of its own for its answer.
    const bool ler = !ligado || janelaCheia();
    pollfd fds[2] = {};
    int n = 0;
    if (sock >= 0 && (ler || escrever)) {
        fds[n].fd = sock;
        fds[n].events = static_cast<short>((ler ? POLLIN : 0) | (escrever ? POLLOUT : 0));
        ++n;
    }
    if (acorda_ >= 0) {
        fds[n].fd = acorda_;
        fds[n].events = POLLIN;
        ++n;
    }
    if (!haEntrada && !fim_)
        ::poll(fds, static_cast<nfds_t>(n), 200);
    esperando_ = false;
    errno = 0;
    int rc = MOSQ_ERR_SUCCESS;
    if (!ligado) {
        // Connecting (TCP, TLS, the broker's answer): libmosquitto's own loop.
        rc = mosquitto_loop(mosq_, 0, 1);
    } else {
        // Linked: its parts straight, without the select over its wake-up
        // pair that mosquitto_loop adds (nothing here waits on that pair).
        rc = mosquitto_loop_read(mosq_, 1);
        if (rc == MOSQ_ERR_SUCCESS && mosquitto_want_write(mosq_))
            rc = mosquitto_loop_write(mosq_, 1);
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mosquitto_loop_misc(mosq_);
    }
    if (rc == MOSQ_ERR_SUCCESS && connack_ <= 0)
        return true;
    desconecta(motivoFalha(rc, connack_, errno), calvetra::now());
    return false;
}

bool Publicador_MQTT::janelaCheia() const
{
    if (static_cast<int>(emVoo_.size()) < kJanela)
        return false;
    const std::deque<Mensagem_Fila> &fila = fila_->mensagens();
    return !fila.empty() && fila.back().numero > ultimoEnviado_;
}

void Publicador_MQTT::executa()
{
    fila_ = std::make_unique<Fila_MQTT>(arquivoFila_, config_.filaBytes, config_.filaIdade);
    avisaDescartadas(fila_->abre(calvetra::now()), QStringLiteral("mais velhas que o limite da fila"));
    naFila_ = static_cast<qint64>(fila_->mensagens().size());
    proximaTentativa_ = calvetra::now();
    double ultimaPassagem = 0.0;
    while (!fim_) {
        // Messages handed over in a burst (a poll cycle's, or a few relays')
        // are taken, written and sent together.
        const double desde = calvetra::now() - ultimaPassagem;
        if (desde >= 0 && desde < kLoteAtraso)
            calvetra::sleepFor(kLoteAtraso - desde);
        const double agora = calvetra::now();
        ultimaPassagem = agora;
        drenaEntrada(agora);
        if (!mosq_) {
            if (agora < proximaTentativa_) {
                calvetra::sleepFor(std::min(0.1, proximaTentativa_ - agora));
                continue;
            }
            conecta(agora);
            if (!mosq_)
                continue;
        }
        if (conectado_)
            envia();
        esperaEConversa(ultimaPassagem + (conectado_ && !janelaCheia() ? kLote : kLoteAtraso));
        fila_->salvaPosicao(calvetra::now());
        naFila_ = static_cast<qint64>(fila_->mensagens().size());
    }
    // The end: what came in is queued on disk, the presence says "offline"
    // (a clean disconnect sends no last will), and the position is saved.
    drenaEntrada(calvetra::now());
    if (mosq_ && conectado_) {
        int mid = 0;
        const QByteArray status = Topico_Status(prefixo_);
        mosquitto_publish(mosq_, &mid, status.constData(), 7, "offline", 1, true);
        for (int i = 0; i < 20 && mosquitto_want_write(mosq_); ++i)
            mosquitto_loop(mosq_, 50, 1);
        mosquitto_disconnect(mosq_);
        mosquitto_loop(mosq_, 50, 1);
    }
    if (mosq_) {
        mosquitto_destroy(mosq_);
        mosq_ = nullptr;
    }
    conectado_ = false;
    fila_->salvaPosicao(calvetra::now(), true);
}
