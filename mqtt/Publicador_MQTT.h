// SPDX-License-Identifier: GPL-3.0-or-later
// Publicador_MQTT: publishes to an MQTT broker (libmosquitto) on a thread of
// its own, so the poll engine never waits for the network or the disk.
//
// Any thread hands it messages (publica: QoS 1, through the disk queue;
// publicaEstado: retained, the newest per topic) under a short lock. Its
// thread appends the QoS 1 messages to the disk queue (Fila_MQTT) and sends
// them in order while the broker confirms them; a message leaves the queue
// only once confirmed. When the link fails (broker down, refused, a wrong
// password, an untrusted certificate, network gone) the thread keeps queueing
// and tries again after 1 s, 2 s, 4 s ... up to 30 s (clock seam); on return
// it sends the presence, every state, and the queue from its oldest message.
// The presence topic is "online" while linked and the broker's last will
// makes it "offline" when the program dies or its cable is pulled.
//
// The link's loss (with why) and its return are told once each. Nothing it
// says ever holds the password.
#pragma once

#include "Config_MQTT.h"
#include "Fila_MQTT.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct mosquitto;
struct mosquitto_message;

class Publicador_MQTT {
public:
    struct Avisos {
        // A text for the operator (status bars and standard error).
        std::function<void(const QString &texto)> aviso;
        // The link to the broker lost (true, with why) or back (false): the journal.
        std::function<void(bool perdida, const QString &texto)> ligacao;
        // Old messages dropped by the queue's limits: the journal.
        std::function<void(qint64 quantas, const QString &texto)> descartadas;
    };

    // The queue file is `arquivoFila` (its position file beside it).
    Publicador_MQTT(Config_MQTT config, QString arquivoFila, Avisos avisos);
    // Stops the thread: the presence says "offline", what is queued stays on disk.
    ~Publicador_MQTT();
    Publicador_MQTT(const Publicador_MQTT &) = delete;
    Publicador_MQTT &operator=(const Publicador_MQTT &) = delete;

    void inicia();
    void para();

    // Any thread, never waits for I/O: a QoS 1 message, kept until the broker has it.
    void publica(QByteArray topico, QByteArray payload);
    // Any thread: the retained state of `topico` (a newer one replaces one not yet sent).
    void publicaEstado(QByteArray topico, QByteArray payload);

    const Config_MQTT &config() const { return config_; }
    QString prefixo() const { return prefixo_; }
    bool conectado() const { return conectado_; }
    // QoS 1 messages confirmed by the broker, and those queued and not yet confirmed.
    quint64 confirmadas() const { return confirmadas_; }
    qint64 naFila() const { return naFila_; }

    // The text said for a connection failure (libmosquitto's code, the
    // CONNACK's code, and errno for a system error).
    static QString motivoFalha(int rc, int codigoConnack, int erro);

private:
    void executa();
    void acorda();   // wakes the thread (any thread)
    void drenaEntrada(double agora);
    void conecta(double agora);
    void desconecta(const QString &porque, double agora);
    void envia();
    bool esperaEConversa(double proximaPassagem);
    bool janelaCheia() const;   // messages wait for room in the window
    void avisaDescartadas(qint64 n, const QString &porque);
    void falhaDisco();

    static void aoConectar(mosquitto *m, void *obj, int rc);
    static void aoPublicar(mosquitto *m, void *obj, int mid);

    const Config_MQTT config_;
    const QString prefixo_;
    const QString arquivoFila_;
    const Avisos avisos_;

    // Input, any thread.
    std::mutex entradaMutex_;
    std::deque<std::pair<QByteArray, QByteArray>> entrada_;
    std::map<QByteArray, QByteArray> estadosNovos_;
    qint64 entradaPerdidas_ = 0;
    int acorda_ = -1;   // eventfd that wakes the thread
    std::atomic<bool> esperando_{true};   // the thread waits for input (or is starting)

    std::atomic<bool> fim_{false};
    std::atomic<bool> conectado_{false};
    std::atomic<quint64> confirmadas_{0};
    std::atomic<qint64> naFila_{0};
    std::thread thread_;

    // Publisher thread only.
    std::unique_ptr<Fila_MQTT> fila_;
    mosquitto *mosq_ = nullptr;
    std::map<int, quint64> emVoo_;              // message id -> queue number
    quint64 ultimoEnviado_ = 0;
    std::map<QByteArray, QByteArray> estados_;  // every state, sent again on each link
    std::vector<QByteArray> estadosPendentes_;
    int tentativas_ = 0;
    double proximaTentativa_ = 0.0;
    int connack_ = -1;
    bool anunciadaPerda_ = false;
    bool avisouDisco_ = false;
};
