// SPDX-License-Identifier: GPL-3.0-or-later
// `Calvetra --configure-mqtt HOST PORT [--prefix P] [--user U] [--tls] [--ca FILE]`:
// writes the MQTT settings of the working directory (Conf/MQTT.Conf) and
// exits. With --user the password is the first line of standard input, never
// an argument (a command line is visible to every user of the machine).
#pragma once

#include <QStringList>

#include <cstdio>

struct Opcoes_Config_MQTT {
    bool pedido = false;   // --configure-mqtt was given
    QString host;
    int porta = 1883;
    QString prefixo, usuario, ca;
    bool tls = false;
    QString erro;          // a usage error, when not empty
};

Opcoes_Config_MQTT Le_Opcoes_Config_MQTT(const QStringList &args);

// Writes Conf/MQTT.Conf (mode 0600), keeping the settings it does not name.
// The password is read from `entrada` when a user is given. Returns the exit
// code: 0 written, 1 not writable, 2 a usage error.
int Executa_Config_MQTT(const Opcoes_Config_MQTT &opcoes, std::FILE *entrada = stdin);
