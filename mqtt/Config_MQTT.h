// SPDX-License-Identifier: GPL-3.0-or-later
// Config_MQTT: the settings of publishing to an MQTT broker, kept in
// "Conf/MQTT.Conf" of the working directory as "name=value" lines. The file
// holds the broker's password, so it is written with mode 0600 and its text
// never goes to a console, a log or a window: describe() leaves it out.
#pragma once

#include <QString>

#include <optional>

struct Config_MQTT {
    static constexpr int kPortaPadrao = 1883;
    static constexpr qint64 kFilaBytesPadrao = 32LL * 1024 * 1024;
    static constexpr double kFilaIdadePadrao = 7.0 * 24 * 3600;

    bool ativo = false;          // publishing is off unless configured
    QString host;
    int porta = kPortaPadrao;
    bool tls = false;
    QString ca;                  // PEM file of the authorities to trust (empty: the system's)
    QString certificado;         // client certificate and its key (PEM; both or neither)
    QString chave;
    QString usuario;
    QString senha;               // never printed, logged or shown
    QString clientId;            // empty: "calvetra-<host name>"
    QString prefixo;             // empty: "calvetra/<host name>"
    qint64 filaBytes = kFilaBytesPadrao;    // disk queue: most bytes kept
    double filaIdade = kFilaIdadePadrao;    // and oldest message kept, in seconds

    // The prefix and client id in force (the defaults filled in).
    QString prefixoEfetivo() const;
    QString clientIdEfetivo() const;
    // "host:port (TLS)" for messages; never the password.
    QString describe() const;
};

// "Conf/MQTT.Conf" under `pasta` (the working directory by default).
QString Arquivo_Config_MQTT(const QString &pasta = QString());

// The settings of a file's text. Unknown names are passed over; a value that is
// not valid keeps its default. Publishing is on with a host, unless "publicar=0".
Config_MQTT Le_Texto_Config_MQTT(const QByteArray &texto);
// The settings of `arquivo` (missing or unreadable: publishing off).
Config_MQTT Le_Config_MQTT(const QString &arquivo);
// The file's text for the settings.
QByteArray Texto_Config_MQTT(const Config_MQTT &c);
// Writes the settings whole (a temporary file of mode 0600, then rename).
// False, with why, when it cannot be written.
bool Grava_Config_MQTT(const QString &arquivo, const Config_MQTT &c, QString *porque = nullptr);
