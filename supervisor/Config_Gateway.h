// SPDX-License-Identifier: GPL-3.0-or-later
// Config_Gateway: the settings of the Modbus TCP road that Config.Conf has no
// line for, kept in a file of their own, Conf/Gateway.Conf, "key=value" lines:
//   Gateway=transparente   (or espelho: the gateway's block of registers 0..99)
//   Leitura_Bloco=1        (or 0: one register per request)
// '#' starts a comment; keys it does not know are left alone (a newer
// program's). Config.Conf keeps "COM_TCP" with the host and port either way.
#pragma once

#include <QByteArray>
#include <QString>

// The transparent gateway road inside the program: Modbus TCP, each relay at
// its own unit id and register numbers. Never written to Config.Conf.
extern const QString COM_Gateway;   // "COM_Gateway"
extern const QString ARQUIVO_GATEWAY;   // "Gateway.Conf"

struct Config_Gateway {
    // The Modbus TCP gateway passes each request to the relay at the unit's
    // address (transparent) instead of mirroring slots 0..99.
    bool transparente = false;
    // Each relay's registers are read in blocks (the serial and the
    // transparent road).
    bool leituraEmBloco = false;

    bool operator==(const Config_Gateway &o) const
    {
        return transparente == o.transparente && leituraEmBloco == o.leituraEmBloco;
    }

    // The settings a file's text gives; a line that cannot be used keeps its
    // setting's built-in value and is named in `erro` (the first such line).
    static Config_Gateway De_Texto(const QByteArray &texto, QString *erro = nullptr);
    QByteArray Texto() const;

    // Conf/Gateway.Conf under `dir`. A missing file gives the built-in
    // settings without an error; one that cannot be read says so in `erro`.
    static QString Arquivo(const QString &dir);
    static Config_Gateway Le(const QString &dir, QString *erro = nullptr);
    // Writes the file whole (a temporary file, then rename). False when it
    // cannot be written.
    bool Grava(const QString &dir) const;

    // The program's settings in force (any thread): loaded at start-up with
    // Config.Conf, replaced by the settings window.
    static Config_Gateway Atual();
    static void Define(const Config_Gateway &c);
};

// The road the poll cycles take: the selector of Config.Conf, COM_TCP read as
// COM_Gateway while the gateway is transparent. Any thread.
class Config_Comunicacao;
QString Via_Leitura(const Config_Comunicacao &config);
// Whether a road reads each relay at its own unit id and register numbers
// (RS-485, and the transparent gateway that passes requests to the line).
bool Via_Numeros_Proprios(const QString &via);
