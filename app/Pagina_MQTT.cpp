// SPDX-License-Identifier: GPL-3.0-or-later
#include "Pagina_MQTT.h"

#include "ui_Config_Port.h"

#include <cmath>

Pagina_MQTT::Pagina_MQTT(Ui::Configuration &ui, QString arquivo)
    : ui_(ui), arquivo_(std::move(arquivo)), guardada_(Le_Config_MQTT(arquivo_))
{
    const Config_MQTT &c = guardada_;
    ui.groupBox_MQTT->setChecked(c.ativo);
    ui.lineEdit_MQTT_Host->setText(c.host);
    ui.spinBox_MQTT_Porta->setValue(c.porta);
    ui.lineEdit_MQTT_Usuario->setText(c.usuario);
    ui.lineEdit_MQTT_Senha->clear();
    // The field is never filled with the stored password; the "(guardada)" hint appears only when
    // one is stored, and the tooltip says an empty field keeps it.
    ui.lineEdit_MQTT_Senha->setPlaceholderText(c.senha.isEmpty() ? QString() : QStringLiteral("(guardada)"));
    ui.lineEdit_MQTT_Senha->setToolTip(QStringLiteral("Vazia, mantém a senha guardada"));
    ui.lineEdit_MQTT_Prefixo->setText(c.prefixo);
    // A default-constructed Config_MQTT gives the hint, so an empty prefix or client id field
    // shows the value used when none is set.
    ui.lineEdit_MQTT_Prefixo->setPlaceholderText(Config_MQTT().prefixoEfetivo());
    ui.lineEdit_MQTT_ClientId->setText(c.clientId);
    ui.lineEdit_MQTT_ClientId->setPlaceholderText(Config_MQTT().clientIdEfetivo());
    ui.checkBox_MQTT_TLS->setChecked(c.tls);
    ui.lineEdit_MQTT_CA->setText(c.ca);
    ui.lineEdit_MQTT_Certificado->setText(c.certificado);
    ui.lineEdit_MQTT_Chave->setText(c.chave);
    // The queue limits are stored as bytes and seconds but shown as whole MiB and hours, rounded
    // to nearest: 1.5 MiB (1572864 bytes) shows as 2, and 5400 seconds shows as 2 hours.
    ui.spinBox_MQTT_Fila_MB->setValue(static_cast<int>(std::lround(static_cast<double>(c.filaBytes) / (1024.0 * 1024.0))));
    ui.spinBox_MQTT_Fila_Horas->setValue(static_cast<int>(std::lround(c.filaIdade / 3600.0)));
    mostraAviso(QString());
}

void Pagina_MQTT::mostraAviso(const QString &texto)
{
    // As the window's other warnings: shown only while there is one.
    ui_.label_Aviso_MQTT->setText(texto);
    ui_.label_Aviso_MQTT->setVisible(!texto.isEmpty());
}

Config_MQTT Pagina_MQTT::config() const
{
    // Starting from the stored settings keeps the stored password, and any field this page does
    // not show, when the fields leave them alone.
    Config_MQTT c = guardada_;
    c.host = ui_.lineEdit_MQTT_Host->text().trimmed();
    // A ticked group with an empty host still yields an inactive configuration.
    c.ativo = ui_.groupBox_MQTT->isChecked() && !c.host.isEmpty();
    c.porta = ui_.spinBox_MQTT_Porta->value();
    c.usuario = ui_.lineEdit_MQTT_Usuario->text().trimmed();
    if (!ui_.lineEdit_MQTT_Senha->text().isEmpty())
        c.senha = ui_.lineEdit_MQTT_Senha->text();
    // With no user name the password is dropped, even one typed or stored.
    if (c.usuario.isEmpty())
        c.senha.clear();
    c.prefixo = ui_.lineEdit_MQTT_Prefixo->text().trimmed();
    c.clientId = ui_.lineEdit_MQTT_ClientId->text().trimmed();
    c.tls = ui_.checkBox_MQTT_TLS->isChecked();
    c.ca = ui_.lineEdit_MQTT_CA->text().trimmed();
    c.certificado = ui_.lineEdit_MQTT_Certificado->text().trimmed();
    c.chave = ui_.lineEdit_MQTT_Chave->text().trimmed();
    // The cast to qint64 comes before the multiplication: 4096 MiB is 2^32 bytes, past the range
    // of int.
    c.filaBytes = static_cast<qint64>(ui_.spinBox_MQTT_Fila_MB->value()) * 1024 * 1024;
    c.filaIdade = ui_.spinBox_MQTT_Fila_Horas->value() * 3600.0;
    return c;
}

bool Pagina_MQTT::valida()
{
    const bool semBroker = ui_.groupBox_MQTT->isChecked() && ui_.lineEdit_MQTT_Host->text().trimmed().isEmpty();
    // The != on the two emptiness tests is true when exactly one of certificate and key is given.
    const bool chaveSozinha =
        ui_.lineEdit_MQTT_Certificado->text().trimmed().isEmpty() != ui_.lineEdit_MQTT_Chave->text().trimmed().isEmpty();
    // Only one warning is shown at a time; the missing broker comes before the certificate and
    // key.
    mostraAviso(semBroker      ? QStringLiteral("Broker: informe o endereço do broker MQTT")
                                  : chaveSozinha ? QStringLiteral("Certificado e chave do cliente: informe os dois ou nenhum")
                                                 : QString());
    return !semBroker && !chaveSozinha;
}

bool Pagina_MQTT::grava(bool *mudou)
{
    const Config_MQTT c = config();
    // Comparing the settings as file text counts any change, the password included, and an
    // unchanged page writes nothing.
    const bool diferente = Texto_Config_MQTT(c) != Texto_Config_MQTT(guardada_);
    if (mudou)
        *mudou = false;
    if (!diferente)
        return true;
    QString porque;
    if (!Grava_Config_MQTT(arquivo_, c, &porque)) {
        mostraAviso(QStringLiteral("Conf/MQTT.Conf não pode ser gravado: %1").arg(porque));
        return false;
    }
    // The new settings become the baseline only after a good write, so a failed write is retried
    // on the next save.
    guardada_ = c;
    if (mudou)
        *mudou = true;
    return true;
}
