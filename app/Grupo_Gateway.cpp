// SPDX-License-Identifier: GPL-3.0-or-later
#include "Grupo_Gateway.h"

#include "Config_Gateway.h"
#include "Defaut_Setup.h"
#include "ui_Config_Port.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

// Reads the settings in force once; the group and the switch are parented to the form's central
// widget and then placed in its vertical layout.
Grupo_Gateway::Grupo_Gateway(Ui::Configuration &ui)
{
    const Config_Gateway atual = Config_Gateway::Atual();
    grupo_ = new QGroupBox(QStringLiteral("Gateway Modbus TCP transparente"), ui.centralwidget);
    grupo_->setObjectName(QStringLiteral("groupBox_Gateway"));
    grupo_->setCheckable(true);
    auto *texto = new QLabel(QStringLiteral("Cada relé no seu próprio endereço e registros, pelo IP e pela porta "
                                            "do grupo TCP/IP e pelo endereço do grupo RS-485."),
                             grupo_);
    texto->setWordWrap(true);
    auto *layout = new QVBoxLayout(grupo_);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(texto);

    bloco_ = new QCheckBox(QStringLiteral("Leitura em bloco (RS-485 e gateway transparente)"),
                           ui.centralwidget);
    bloco_->setObjectName(QStringLiteral("checkBox_Leitura_Bloco"));
    bloco_->setChecked(atual.leituraEmBloco);

    // The form's fonts, as its own widgets have them at every opening (the
    // window is built anew each time).
    grupo_->setFont(ui.groupBox_TCP_IP->font());
    texto->setFont(ui.label_IP_Address->font());
    bloco_->setFont(ui.checkBox_Inic_Registro->font());

    // Both go right after the TCP/IP group: the gateway group at that index, the block-read switch
    // just below it.
    const int depoisTcp = ui.verticalLayout->indexOf(ui.groupBox_TCP_IP) + 1;
    ui.verticalLayout->insertWidget(depoisTcp, grupo_);
    ui.verticalLayout->insertWidget(depoisTcp + 1, bloco_);
}

// Built only from the two widgets; any other field of Config_Gateway keeps its default.
bool Grupo_Gateway::grava(const QString &arquivoConfig) const
{
    Config_Gateway g;
    g.transparente = grupo_->isChecked();
    g.leituraEmBloco = bloco_->isChecked();
    // Gateway.Conf lives beside Config.Conf, under the same working directory.
    const QString dir = QFileInfo(arquivoConfig).absoluteDir().absoluteFilePath(QStringLiteral(".."));
    if (!g.Grava(dir))
        return false;
    // Put in force only after a successful write, so a failed write leaves the running settings as
    // they were.
    Config_Gateway::Define(g);
    return true;
}
