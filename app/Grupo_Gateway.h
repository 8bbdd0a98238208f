// SPDX-License-Identifier: GPL-3.0-or-later
// Grupo_Gateway: the settings window's fourth road, the transparent Modbus TCP
// gateway (each relay at its own unit id and register numbers, through the
// TCP/IP group's address and port), and the site's block-read switch. Both
// are kept in Conf/Gateway.Conf (Config_Gateway), not in Config.Conf.
// GUI thread only.
#pragma once

class QCheckBox;
class QGroupBox;
class QString;

namespace Ui {
class Configuration;
}

class Grupo_Gateway {
public:
    // Adds the group and the switch to the form, below the TCP/IP group,
    // showing the settings in force.
    explicit Grupo_Gateway(Ui::Configuration &ui);

    QGroupBox *grupo() const { return grupo_; }
    // "Salvar": the road and the switch as ticked, written to Gateway.Conf
    // beside `arquivoConfig` (Config.Conf) and put in force. False when the
    // file cannot be written.
    bool grava(const QString &arquivoConfig) const;

private:
    QGroupBox *grupo_;
    QCheckBox *bloco_;
};
