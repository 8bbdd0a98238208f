// SPDX-License-Identifier: GPL-3.0-or-later
// Comunicacao: the program's communication pieces built together, in the
// order they depend on each other: the settings, then the device transport
// and the Firebase gateway that read them. It only owns them; each piece is
// handed on to the code that needs it.
#pragma once

#include "Defaut_Setup.h"
#include "Firebase_Gateway.h"
#include "Modelo_Rele.h"
#include "Rele.h"
#include "Transporte_Modbus.h"

#include <QStringList>

struct Comunicacao {
    // Built-in settings; touches no file.
    Comunicacao() = default;
    // The settings of `diretorio` (Log and Conf created, Config.Conf loaded or written).
    explicit Comunicacao(const QString &diretorio) : config(diretorio) {}
    Comunicacao(const Comunicacao &) = delete;
    Comunicacao &operator=(const Comunicacao &) = delete;

    Config_Comunicacao config;
    Transporte_Modbus transporte{config};
    Gateway_Firebase firebase{config};
    // The site file's bad lines found at start-up, for the windows to show.
    QStringList avisosSite;
};

// In a site from the site file each model's first relay is at the address the
// file gives it: the settings' address of that model follows, so the scan and
// the settings page use it.
inline void Enderecos_Do_Site(Config_Comunicacao &config)
{
    for (const Rele *r : Site_Reles())
        if (r->id == r->modelo->device)
            config.Set_Address_Modelo(r->id, r->endereco);
}
