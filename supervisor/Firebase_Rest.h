// SPDX-License-Identifier: GPL-3.0-or-later
// Firebase_Rest: a Realtime Database client over the documented REST
// interface (GET, PATCH, PUT, DELETE on "<path>.json"), with libcurl.
//
// HTTPS with certificate checks and connect and total time limits; no user
// sign-in. With FIREBASE_DATABASE_EMULATOR_HOST=host:port every request goes
// to that emulator over plain HTTP with "?ns=<project id>", as the official
// SDKs do. Each thread reuses one connection (one curl handle per thread).
// The API key belongs to the client configuration only: it is never sent,
// traced, logged or put in an error text.
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace calvetra {

struct Config_Firebase {
    QString apiKey;
    QString projectId;
    QString macId;            // the gateway's node under the database root
    double limiteConexao = 5.0;   // seconds
    double limiteTotal = 10.0;    // seconds, per request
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

    Config_Firebase config_;
    QString emulador_;   // host:port, or empty
};

// Parses a REST body: any JSON value, scalars and null included.
std::optional<QJsonValue> Json_Firebase(const QByteArray &corpo);

// Closes this thread's connection (a worker thread's, at the end of its run).
void Libera_Conexao_Firebase();

} // namespace calvetra
