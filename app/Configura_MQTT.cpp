// SPDX-License-Identifier: GPL-3.0-or-later
#include "Configura_MQTT.h"

#include "Arquivo_Texto.h"
#include "Config_MQTT.h"

#include <string>

// Walks the arguments after the program name, each option taking its value from the following
// argument; --pasta-usuario is passed over here. For "--configure-mqtt broker 8883 --tls" the host
// is broker, the port 8883 and TLS is on.
Opcoes_Config_MQTT Le_Opcoes_Config_MQTT(const QStringList &args)
{
    Opcoes_Config_MQTT o;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Options that need a value only match when one follows; without it they fall through to
        // the unknown-option error below.
        const bool temValor = i + 1 < args.size();
        if (a == QLatin1String("--configure-mqtt")) {
            o.pedido = true;
            // Host and port are both taken even when the host looks like another option; that case
            // is caught after the loop.
            if (i + 2 < args.size()) {
                o.host = args.at(++i);
                const std::optional<int> p = Converte_Inteiro(args.at(++i));
                // A port that is not a number, or is 0 or above 65535, leaves the default 1883 in
                // place and records the error.
                if (!p || *p <= 0 || *p > 65535)
                    o.erro = QStringLiteral("--configure-mqtt needs the broker's host and a port 1..65535");
                else
                    o.porta = *p;
            } else {
                o.erro = QStringLiteral("--configure-mqtt needs the broker's host and port");
            }
        } else if (a == QLatin1String("--prefix") && temValor) {
            o.prefixo = args.at(++i);
        } else if (a == QLatin1String("--user") && temValor) {
            o.usuario = args.at(++i);
        } else if (a == QLatin1String("--ca") && temValor) {
            o.ca = args.at(++i);
            o.tls = true;
        } else if (a == QLatin1String("--tls")) {
            o.tls = true;
        } else if (a == QLatin1String("--password") || a.startsWith(QLatin1String("--password="))) {
            o.erro = QStringLiteral("the password is read from standard input, never from the command line");
        } else if (a == QLatin1String("--pasta-usuario")) {
            // taken before (the working directory)
        } else if (o.erro.isEmpty()) {
            // A mistyped option never goes unnoticed: the settings would be
            // written without what it meant to say.
            o.erro = a.startsWith(QLatin1String("--")) ? QStringLiteral("unknown option or missing value: %1").arg(a)
                                                       : QStringLiteral("unexpected argument: %1").arg(a);
        }
    }
    // Checked only when no other error is pending, so the earlier message is the one reported.
    if (o.pedido && o.erro.isEmpty() && (o.host.isEmpty() || o.host.startsWith(QLatin1String("--"))))
        o.erro = QStringLiteral("--configure-mqtt needs the broker's host");
    return o;
}

int Executa_Config_MQTT(const Opcoes_Config_MQTT &o, std::FILE *entrada)
{
    if (!o.erro.isEmpty()) {
        std::fprintf(stderr,
                     "Calvetra: %s\nusage: Calvetra --configure-mqtt HOST PORT [--prefix P] [--user U] [--tls] "
                     "[--ca FILE]   (the password on standard input)\n",
                     qPrintable(o.erro));
        return 2;
    }
    // Starts from the file's current settings so those no option names are kept; the broker fields
    // and the user are overwritten, the prefix only when one was given.
    const QString arquivo = Arquivo_Config_MQTT();
    Config_MQTT c = Le_Config_MQTT(arquivo);
    c.ativo = true;
    c.host = o.host;
    c.porta = o.porta;
    c.tls = o.tls;
    c.ca = o.ca;
    if (!o.prefixo.isEmpty())
        c.prefixo = o.prefixo;
    c.usuario = o.usuario;
    // The stored password is always dropped; without --user the written settings carry none.
    c.senha.clear();
    if (!o.usuario.isEmpty()) {
        std::string linha;
        // Reads up to the first newline or end of input; an input ending without a newline still
        // gives what was read, and a trailing carriage return from CRLF input is removed.
        for (int ch; (ch = std::fgetc(entrada)) != EOF && ch != '\n';)
            linha.push_back(static_cast<char>(ch));
        if (!linha.empty() && linha.back() == '\r')
            linha.pop_back();
        c.senha = QString::fromStdString(linha);
    }
    QString porque;
    if (!Grava_Config_MQTT(arquivo, c, &porque)) {
        std::fprintf(stderr, "Calvetra: Conf/MQTT.Conf cannot be written: %s\n", qPrintable(porque));
        return 1;
    }
    std::fprintf(stderr, "Calvetra: MQTT settings written to Conf/MQTT.Conf (broker %s%s)\n", qPrintable(c.describe()),
                 c.usuario.isEmpty() ? "" : ", with user and password");
    return 0;
}
