// SPDX-License-Identifier: GPL-3.0-or-later
#include "RelayKind.h"

#include "Mapa_RS485.h"
#include "Modelos.h"

#include <algorithm>
#include <cctype>

namespace relaysim {

namespace {

// Setpoint ranges in raw register units. RVA and RVB keep tenths of a degree
// (1.0 to 200.0 degrees); the RVC adds 1000 (-50.0 to 250.0 degrees). A TEMP
// register accepts 0, which gives the sensor back to its measurement.
const std::vector<WriteRange> kWritableRVA = {
    {"ATA", 10, 2000},       {"DTA", 10, 2000},   {"HDA", 10, 100},    {"TRD", 0, 20},
    {"TEMP", 0, 2000},       {"ST_SEN", 1, 7},    {"LOR_RELE", 0, 7},  {"RESET_TEMP", 0, 0, 4, 4},
    {"ADDRESS_ERS", 1, 254}, {"PROTOCOLO", 0, 2}, {"BAUDRATE", 0, 7},  {"DSPT", 0, 2},
};

// RESF accepts 0..1 and 4..5; value bit 2 (4) is the maxima reset command, which Relay acts on and
// strips before storing.
const std::vector<WriteRange> kWritableRVB = {
    {"ATA", 10, 2000},       {"DTA", 10, 2000},   {"TAR", 10, 2000},   {"HDA", 10, 100},
    {"HDR", 10, 300},        {"TRD", 0, 20},      {"RESF", 0, 1, 4, 5}, {"TEMP", 0, 2000},
    {"ST_SEN", 1, 15},       {"LOR_RELE", 0, 15}, {"ADDRESS_ERS", 1, 254}, {"EXERCICIO", 0, 1},
    {"PROTOCOLO", 0, 2},     {"BAUDRATE", 0, 7},  {"RASA", 0, 2},      {"IOTC", 0, 5},
    {"DSPT", 0, 2},
};

// An RVC TEMP register takes 0 (back to measurement) or 500..3500, which is -50.0 to 250.0 degrees
// with the offset.
const std::vector<WriteRange> kWritableRVC = {
    {"ATA", 500, 3500}, {"DTA", 500, 3500}, {"TAR1", 500, 3500}, {"TAR2", 500, 3500},
    {"HDA", 1, 100},    {"HDR", 1, 2500},   {"TRD", 0, 20},      {"RESF", 0, 3},
    {"ST_SEN", 1, 511}, {"TEMP", 0, 0, 500, 3500},
};

// "TEMP_MAX_S3" -> family "TEMP_MAX", sensor 2.
void splitName(Quantity &q)
{
    // The last "_S" must be followed by at least one character, all digits: "ST_SEN" fails, since
    // "EN" follows, and keeps its whole name as family.
    const std::size_t s = q.name.rfind("_S");
    if (s != std::string::npos && s + 2 < q.name.size()
        && std::all_of(q.name.begin() + static_cast<long>(s) + 2, q.name.end(),
                       [](unsigned char c) { return std::isdigit(c); })) {
        q.family = q.name.substr(0, s);
        // Names count sensors from 1; Quantity counts from 0.
        q.sensor = std::stoi(q.name.substr(s + 2)) - 1;
    } else {
        q.family = q.name;
        q.sensor = -1;
    }
}

RelayKind build(int device)
{
    const Modelo_Rele &info = modeloRele(device);
    RelayKind k;
    k.device = device;
    k.code = info.code;
    k.sensors = info.sensors;
    k.tempOffset = info.tempOffset;
    // One Quantity per register of the model table, in table order, so a quantity index is its
    // position in that table.
    for (const RegistroModelo &r : Registros_Modelo(device)) {
        Quantity q;
        q.name = r.nome.toStdString();
        splitName(q);
        q.readSlot = r.leitura;
        q.writeSlot = r.escrita;
        q.number = r.registro;
        q.initial = r.valorInicial;
        k.quantities.push_back(q);
    }
    switch (device) {
    case EQ_RVA:
        k.offsetNumbering = true;
        k.maxima = true;
        k.maxReset = "RESET_TEMP";
        k.writable = kWritableRVA;
        break;
    case EQ_RVB:
        k.offsetNumbering = true;
        k.maxima = true;
        k.maxReset = "RESF";
        // TAR setpoints, word ST_TAR, forced by RESF bit 0 and shown forced on bit 4.
        k.cooling = {{"TAR", "ST_TAR", 0, 4}};
        k.writable = kWritableRVB;
        break;
    // Any device code other than RVA or RVB gets this description.
    default:   // RVC: numbers never offset, 16-bit words with the summary on bit 15
        k.summaryBit = 15;
        k.cooling = {{"TAR1", "ST_TAR1", 0, 15}, {"TAR2", "ST_TAR2", 1, 15}};
        k.writable = kWritableRVC;
        break;
    }
    return k;
}

} // namespace

// Linear search over the model's writable list; the first matching family wins, nullptr means
// read-only.
const WriteRange *RelayKind::range(const std::string &family) const
{
    for (const WriteRange &w : writable)
        if (family == w.family)
            return &w;
    return nullptr;
}

int RelayKind::find(const std::string &name) const
{
    for (std::size_t i = 0; i < quantities.size(); ++i)
        if (quantities[i].name == name)
            return static_cast<int>(i);
    return -1;
}

const RelayKind &relayKind(int device)
{
    // Each description is built once, on the first call, and kept for the program's life; an
    // unknown device gets the RVA one.
    static const RelayKind rva = build(EQ_RVA), rvb = build(EQ_RVB), rvc = build(EQ_RVC);
    switch (device) {
    case EQ_RVB: return rvb;
    case EQ_RVC: return rvc;
    default: return rva;
    }
}

const std::vector<const RelayKind *> &allKinds()
{
    static const std::vector<const RelayKind *> all{&relayKind(EQ_RVA), &relayKind(EQ_RVB),
                                                    &relayKind(EQ_RVC)};
    return all;
}

const RelayKind *kindByCode(const std::string &code)
{
    std::string upper(code);
    // Only the argument is uppercased; the model codes are compared as stored.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const RelayKind *k : allKinds())
        if (k->code == upper)
            return k;
    return nullptr;
}

} // namespace relaysim
