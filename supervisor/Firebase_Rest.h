// SPDX-License-Identifier: GPL-3.0-or-later
// Firebase_Rest: a Realtime Database client over the documented REST
// interface (GET, PATCH, PUT, DELETE on "<path>.json"), with libcurl.
//
// HTTPS with certificate checks and connect and total time limits. With an
// account (Firebase_Login) every request carries the user's ID token
// ("auth="), signed in with e-mail and password and refreshed before it
// expires; a 401 refreshes it once and the request is tried again. Without
// one, requests carry no sign-in. FIREBASE_AUTH_EMULATOR_HOST=host:port sends
// the sign-in requests to a local emulator over plain HTTP. A request in progress is given up within 0.1 s once this thread's
// stop condition (Parada_Firebase) holds, so Stop never waits for a stalled
// database. With FIREBASE_DATABASE_EMULATOR_HOST=host:port every request goes
// to that emulator over plain HTTP with "?ns=<project id>", as the official
// SDKs do. Each thread reuses one connection (one curl handle per thread).
// The API key goes only to the sign-in service; it, the password and the
// tokens are never traced, logged or put in an error text.
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>

namespace calvetra {

struct Config_Firebase {
    QString apiKey;
    QString projectId;
    QString macId;            // the gateway's node under the database root
    double limiteConexao = 5.0;   // seconds
    double limiteTotal = 10.0;    // seconds, per request
    QString email;                // empty: no sign-in
    QString senha;
};

// A value read from the database: absent (JSON null) is a value too.
struct Leitura_Firebase {
    bool ok = false;          // the request succeeded and its body parsed
    QJsonValue valor;         // Null when the node is absent
    QString erro;             // why not, for trace lines (never the key)
};

class Cliente_Firebase {
public:
    explicit Cliente_Firebase(Config_Firebase config);

    // The standard client configuration, formed from the project id.
    QString apiKey() const { return config_.apiKey; }
    QString authDomain() const;      // "<id>.firebaseapp.com"
    QString databaseURL() const;     // "https://<id>-default-rtdb.firebaseio.com/<mac id>"
    QString projectId() const { return config_.projectId; }
    QString storageBucket() const;   // "<id>.appspot.com"

    // The request URL of a path under the database URL ("status/address: 1"),
    // every segment percent-encoded; `consulta` is extra query text ("shallow=true").
    QString url(const QString &path, const QString &consulta = QString()) const;

    // Caps the total time of the following requests at `segundos` (a deadline
    // that is nearer than the configured limit); 0 lifts the cap.
    void limita(double segundos) { teto_ = segundos; }

    Leitura_Firebase get(const QString &path, bool shallow = false);
    // Updates the named children of a node; false on any failure.
    bool patch(const QString &path, const QByteArray &objetoJson, QString *erro = nullptr);
    bool put(const QString &path, const QByteArray &json, QString *erro = nullptr);
    bool remove(const QString &path, QString *erro = nullptr);

    // Requests sent and bytes moved by this thread's handle (figures, tests).
    static long long requisicoes();
    static long long bytesRecebidos();
    static long long bytesEnviados();

private:
    struct Resposta {
        long status = 0;
        QByteArray corpo;
        QString erro;
    };
    Resposta pede(const char *metodo, const QString &path, const QString &consulta, const QByteArray &corpo);
    // One transfer to `endereco` (never traced: it may hold a token or the key).
    Resposta transfere(const char *metodo, const QByteArray &endereco, const QByteArray &corpo, const char *tipo,
                       const QString &rotulo);
    QString base(const QString &servico) const;   // the sign-in services' root
    bool garanteToken(bool renovar, QString &erro);
    bool entra(QString &erro);
    bool renova(QString &erro);

    Config_Firebase config_;
    QString emulador_;   // host:port, or empty
    QString emuladorAuth_;
    double teto_ = 0;
};

// Parses a REST body: any JSON value, scalars and null included.
std::optional<QJsonValue> Json_Firebase(const QByteArray &corpo);

// libcurl's process-wide set-up, done once. libcurl asks for it on the main
// thread before other threads start: the state it leaves belongs to that thread
// rather than to a worker that ends. A request made without it does it itself.
void Prepara_Curl();
// Closes this thread's connection (a worker thread's, at the end of its run)
// and forgets its sign-in.
void Libera_Conexao_Firebase();
// Why this thread's last request could not be signed in or was refused for
// want of it (Portuguese, naming what to fix); empty once one goes through.
QString Aviso_Login_Firebase();

// While it lives, this thread's Firebase work stops as soon as `parar` says
// so: a request in progress is aborted, none is started, and Espera_Firebase
// returns early. `parar` is called on this thread, often.
class Parada_Firebase {
public:
    explicit Parada_Firebase(std::function<bool()> parar);
    ~Parada_Firebase();
    Parada_Firebase(const Parada_Firebase &) = delete;
    Parada_Firebase &operator=(const Parada_Firebase &) = delete;

private:
    std::function<bool()> anterior_;
};
bool Firebase_Parado();
// Waits `segundos` on the clock in steps of at most 0.1 s; false when this
// thread's Firebase work was stopped before the end.
bool Espera_Firebase(double segundos);

} // namespace calvetra
