// SPDX-License-Identifier: GPL-3.0-or-later
// Firebase_Leitura: what the program takes from the field gateway's nodes, as
// pure functions of parsed JSON (no I/O), so that each reader is tested and
// fuzzed on its own.
//
// A register value is a JSON number that is whole and within 0..65535; a
// register number written as a key is its exact decimal form ("28", never
// " 28", "+28", "028" or "28 "). Anything else is refused, never rounded,
// narrowed or taken for another register.
#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One register mirrored by the Firebase gateway.
struct Registro_Firebase {
    int Address = 0;              // the Firebase device address
    int Registry = 0;
    std::optional<int> Value;     // none: the database holds no register value ("error reading")
    double Timestamp = 0;         // the device data time stamp
};

namespace calvetra {

// A register value: a whole JSON number within 0..65535.
std::optional<int> Valor_Registro_Firebase(const QJsonValue &v);
// A register number given as text: "0", or digits without a leading zero,
// sign or blank, at most 65535.
std::optional<int> Numero_Registro_Firebase(const QString &texto);
// A time stamp: any JSON number (JSON has no infinities or NaN).
std::optional<double> Carimbo_Firebase(const QJsonValue &v);

// A status node: its time stamp and one entry per key that is a register
// number (a value that is not a register value gives an entry without one).
struct Status_Firebase {
    double carimbo = 0;
    std::vector<Registro_Firebase> registros;
};
// None when the node is not an object or has no numeric "Timestamp".
std::optional<Status_Firebase> Le_Status_Firebase(const QJsonValue &no, int endereco);

// A data-logger node as temperature log lines, in the order of its keys.
struct Historico_Firebase {
    QStringList linhas;
    QStringList recusados;   // "register: 28/r1" of each record refused
};
// Records take `valor` (a register value other than the relay's failure
// marker kMarcaFalha) and `data` (ms since the epoch, 0..kDataMaxima); a
// record without both is refused. None when the node is absent or not an
// object.
std::optional<Historico_Firebase> Le_Datalogger_Firebase(const QJsonValue &no, int endereco);
constexpr double kDataMaxima = 1e14;   // ms: about the year 5100
constexpr int kMarcaFalha = 65535;      // what a relay's register holds when it has no reading

// A time stamp against the last one seen of its kind: a change is what counts
// (a gateway whose clock was set back goes on being read), but a stamp more
// than kFuturoAceito seconds ahead of `agora` is not taken as news.
enum class Carimbo { Novo, Repetido, Futuro };
constexpr double kFuturoAceito = 3600.0;
// `ultimo` is NaN before the first stamp.
Carimbo Compara_Carimbo(double ultimo, double carimbo, double agora);

} // namespace calvetra
