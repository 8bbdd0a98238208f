// SPDX-License-Identifier: GPL-3.0-or-later
#include "Config_Serial.h"

#include "Config_Gateway.h"
#include "Defaut_Setup.h"

#include <QDir>

#include <functional>

namespace {

// The settings of `dir` with the transport `selector`, adjusted by `ajusta`,
// written out.
bool escreve(const QString &dir, const QString &selector, const std::function<void(Config_Comunicacao &)> &ajusta)
{
    // Loading `dir` first keeps every setting the file already has, so only what `ajusta` changes
    // differs. Building it also creates Log and Conf, writes Config.Conf if it is missing and
    // makes Gateway.Conf's settings the process-wide ones.
    Config_Comunicacao s(dir);
    s.Set_SerialEnable(selector);
    ajusta(s);
    QDir(dir).mkpath(DIR_CONF);
    return s.Write_Config_Comunicacao();
}

void enderecos(Config_Comunicacao &s, int rva, int rvb, int rvc)
{
    // Each of these setters also sets the generic Address, so after this call it holds `rvc`.
    s.Set_Address_RVA(rva);
    s.Set_Address_RVB(rvb);
    s.Set_Address_RVC(rvc);
}

} // namespace

bool Escreve_Config_Serial(const QString &dir, const QString &port, int rva, int rvb, int rvc, int regInic,
                           double timeout)
{
    return escreve(dir, COM_RS485, [&](Config_Comunicacao &s) {
        s.Set_SerialPort(port);
        s.Set_BaudRate(57600);
        s.Set_Parity(2);
        s.Set_StopBits(0);
        s.Set_TimeOut(timeout);
        enderecos(s, rva, rvb, rvc);
        s.Set_Inicio_Registro(regInic);
    });
}

bool Escreve_Config_TCP(const QString &dir, int port, int rva, int rvb, int rvc, int periodo)
{
    return escreve(dir, COM_TCP, [&](Config_Comunicacao &s) {
        s.Set_TCP_IP(QStringLiteral("127.0.0.1"));
        s.Set_PORT_TCP_IP(port);
        enderecos(s, rva, rvb, rvc);
        s.Set_Pulling_TCP(periodo);
    });
}

bool Escreve_Config_Firebase(const QString &dir, const QString &chave, const QString &projeto, const QString &mac,
                             int endereco, int periodo)
{
    return escreve(dir, COM_Firebase, [&](Config_Comunicacao &s) {
        s.FirebaseApiKey(chave);
        s.FirebaseProjectId(projeto);
        s.FirebaseMac_ID(mac);
        s.FirebaseAddress(endereco);
        // The only model address set here, so the generic Address also ends up at `endereco`.
        s.Set_Address_RVB(endereco);
        s.Set_Pulling_Firebaise(periodo);
    });
}

bool Escreve_Config_Simulador(const QString &dir, const QString &road, const QString &port, int rva, int rvb,
                              int rvc, double timeout)
{
    if (road == QLatin1String("tcp") || road == QLatin1String("gateway")) {
        // The kind of gateway has a file of its own; its block-read setting stays.
        Config_Gateway g = Config_Gateway::Le(dir);
        // Only the gateway kind changes; the file's Leitura_Bloco, or its built-in 0 when there is
        // no file, is written back as it was.
        g.transparente = road == QLatin1String("gateway");
        // Gateway.Conf is written only when Config.Conf was written. A non-numeric `port` becomes
        // port 0 through toInt.
        return Escreve_Config_TCP(dir, port.toInt(), rva, rvb, rvc, 2) && g.Grava(dir);
    }
    if (road == QLatin1String("firebase")) {
        // The local database asks for no key: the built-in placeholder stays.
        return Escreve_Config_Firebase(dir, Config_Comunicacao().FirebaseApiKey(), QStringLiteral("calvetra-local"),
                                       QStringLiteral("AA:BB:CC:DD:EE:FF"), rvb, 5);
    }
    // Any other road, empty text included, is the serial line with register numbering selector 0.
    return Escreve_Config_Serial(dir, port, rva, rvb, rvc, 0, timeout);
}
