// SPDX-License-Identifier: GPL-3.0-or-later
// Pagina_MQTT: the MQTT group of the communication settings window. Moves
// values between its fields and Conf/MQTT.Conf. The stored password is never
// put in a field: the password field stays empty, and an empty field keeps
// the stored password on "Salvar" (a user name cleared drops it). GUI thread.
#pragma once

#include "Config_MQTT.h"

namespace Ui {
class Configuration;
}

class Pagina_MQTT {
public:
    // Fills the group from the settings file `arquivo`.
    Pagina_MQTT(Ui::Configuration &ui, QString arquivo = Arquivo_Config_MQTT());

    // The settings the fields hold (the stored password when its field is empty).
    Config_MQTT config() const;
    // Marks a group ticked without a broker; true when the fields can be saved.
    bool valida();
    // Writes the settings file when it changed. False (with the reason under the
    // group) when it cannot be written; `mudou` tells whether it was rewritten.
    bool grava(bool *mudou = nullptr);

private:
    void mostraAviso(const QString &texto);

    Ui::Configuration &ui_;
    QString arquivo_;
    Config_MQTT guardada_;
};
