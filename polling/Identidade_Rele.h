// SPDX-License-Identifier: GPL-3.0-or-later
// Identidade_Rele: whether the device that answers at a relay's address is that
// relay. A relay is believed only while its identity holds: its address
// register reads its own address, and its firmware word and option fields lie
// within its model's ranges (Modelo_Rele). Another device on the line (a port
// name reopened on another adapter, a relay swapped at the same address) may
// answer every request; nothing it answers is stored, logged or journaled.
//
// The serial cycle reads a relay's identity registers among its other slots,
// so it holds a relay's readings of one cycle until the relay's last slot of
// the cycle, then stores them all or refuses them all: every cycle proves the
// relay again before anything it said is believed. A relay that has not yet
// proven itself (first contact, after the line was reopened or lost) must show
// all its identity registers in one cycle. A model without identity registers
// (the RVC's map has none) is believed as it answers.
// Poll worker thread only.
#pragma once

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

struct Modelo_Rele;

// What value `valor` of read slot n says about the device at `endereco`:
// nothing (the slot is no identity register), or whether it fits the relay.
std::optional<bool> Identidade_Confere(int n, int valor, int endereco);
// The read slots of a model's identity registers (empty: it has none).
std::vector<int> Registros_Identidade(const Modelo_Rele &m);

class Identidade_Rele {
public:
    struct Leitura {
        int n;                      // read slot
        std::optional<int> valor;   // none: the read failed
        int endereco;
        double quando;
    };
    // Stores (aceita) or refuses a settled reading.
    using Registra = std::function<void(const Leitura &, bool aceita)>;
    // A change worth telling: the device at the relay's address is not that
    // relay (estranho, with why), or it is again. Once per change: a device
    // that stays foreign is told once, and again only after the relay was
    // recognised in between.
    using Aviso = std::function<void(int device, int endereco, bool estranho, const QString &porque)>;

    Identidade_Rele(Registra registra, Aviso aviso);

    // Every relay must prove itself again (the line was opened or lost).
    void esquece();
    // A reading of the cycle: settled at once when it failed or its model has
    // no identity registers, otherwise held with its relay's other readings.
    void guarda(const Leitura &l);
    // Settles the readings held (the relay's slots are done, or the cycle ended).
    void decide();
    // Whether the relay of `device` has proven itself and not been lost since.
    bool reconhecido(int device) const;

private:
    struct Estado {
        bool reconhecido = false;
        bool avisado = false;   // "not recognised" was told and not taken back
        int endereco = -1;      // the address it was recognised at
    };
    Registra registra_;
    Aviso aviso_;
    std::vector<Leitura> lote_;
    int device_ = 0;   // the model whose readings are held
    std::map<int, Estado> estados_;
};
