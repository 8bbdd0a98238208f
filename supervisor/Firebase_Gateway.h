// SPDX-License-Identifier: GPL-3.0-or-later
// Firebase_Gateway: the Firebase gateway channel (Gateway_Firebase): the
// registers mirrored by the field gateway, its heartbeat, write requests and
// its data logger, reached with the Firebase settings it is given. Poll
// worker only, but for the atomics. Trace lines never name the API key.
#pragma once

#include "Defaut_Setup.h"
#include "Firebase_Leitura.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace calvetra {
class Cliente_Firebase;
}
struct Rele;

// "Log/LogAddress_{endereco}_Firebase.RV" under the working directory: the
// data log of the Firebase device at that address.
QString Arquivo_Log_Firebase(int endereco);

// The address whose gateway nodes (status, datalogger) hold relay `r`: a site
// made from the site file has each relay under its own address, the one its
// slots are read and written at; the standard site is read at the Firebase
// device address of the settings.
int Endereco_Firebase(const Rele &r, const Config_Comunicacao &config);
// The status nodes a Firebase cycle reads: the address of each relay switched
// on for polling, in site order; for the standard site, the
// Firebase device address alone.
std::vector<int> Enderecos_Firebase(const Config_Comunicacao &config);

class Gateway_Firebase {
public:
    // `config` outlives the gateway.
    explicit Gateway_Firebase(const Config_Comunicacao &config);
    Gateway_Firebase(const Gateway_Firebase &) = delete;
    Gateway_Firebase &operator=(const Gateway_Firebase &) = delete;

    // A database client from the Firebase settings (one per operation).
    calvetra::Cliente_Firebase Init_Firebase() const;
    // which 0: device data, otherwise the gateway heartbeat. True, and the
    // stamp kept as the last one seen, when it differs from the last one seen
    // and is not far ahead of the clock (Firebase_Leitura); a stamp far ahead
    // is not kept and is said in Aviso_Firebase.
    bool Delta_TimeStamp_Firebase(int which = 0, double timestamp = 0);
    // The registers mirrored for the Firebase device address; empty when
    // nothing is new or the database cannot be read.
    std::vector<Registro_Firebase> Read_Holding_Firebase();
    // The same for each of `enderecos`, after one heartbeat check: an address
    // whose node is missing, unreadable or unchanged since its last read
    // gives no entry, the others theirs.
    std::vector<Registro_Firebase> Read_Holding_Firebase(const std::vector<int> &enderecos);
    // The value of the first entry with that address and register: the
    // failure marker when it holds no register value or one above the limit;
    // nothing when there is no entry.
    static std::optional<Leitura_Registro> Verifica_Firabase_Registers(const std::vector<Registro_Firebase> &buffer,
                                                                       int address = 1, int registro = 0,
                                                                       long long limit = 65534);
    // Posts a write request to the gateway; true when the gateway reports it done.
    bool WriteSingleRegister_Firebase(int address = 1, int registro = 0, long long value = 0);
    // The data-logger records of the Firebase device address as log lines.
    // Empty on any failure, with why in `motivo` (Portuguese, for the operator);
    // a node that gives no record at all is a failure too.
    QStringList Read_Dados_Log_Firebase(QString *motivo = nullptr);
    // The same for the device at `endereco`.
    QStringList Read_Dados_Log_Firebase(int endereco, QString *motivo);
    // Replaces the Firebase data log file with Lista_Log_Firebase, then empties it.
    bool Write_Log_Firebase(int naoUsado = 0);
    // The same for the data log file of the device at `endereco`.
    bool Write_Log_Firebase_Endereco(int endereco);
    // The data log file of the configured Firebase device address.
    QString Arquivo_Log_Firebase() const;

    // The last stamps seen; NaN before the first.
    std::atomic<double> TimeStamp_Firebase_ESP{std::numeric_limits<double>::quiet_NaN()};
    std::atomic<double> TimeStamp_Firebase_Device{std::numeric_limits<double>::quiet_NaN()};
    std::atomic<bool> Error_Gateway{false};
    std::atomic<int> Falhas_Gateway{0};      // consecutive reads without a new heartbeat
    QStringList Lista_Log_Firebase;          // poll worker only
    // What the last Read_Holding_Firebase found that the operator must be
    // told (Portuguese), empty when nothing; poll worker only.
    QString Aviso_Firebase;
    // Per-request time limit of the database client, seconds.
    std::atomic<double> Limite_Firebase{10.0};

private:
    // Delta_TimeStamp_Firebase's test against `ultimo`, which it updates;
    // `oque` names the stamp in the warning about a stamp far ahead.
    bool carimboNovo(double &ultimo, double timestamp, const QString &oque);
    // Whether the device stamp read at `endereco` is news: the configured
    // address keeps TimeStamp_Firebase_Device, every other its own.
    bool carimboDoEndereco(int endereco, double timestamp);

    const Config_Comunicacao &config_;
    // The last device stamp seen at each address other than the configured
    // one; poll worker only.
    std::map<int, double> carimbos_;
};
