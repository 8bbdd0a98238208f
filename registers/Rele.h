// SPDX-License-Identifier: GPL-3.0-or-later
// Rele: one relay being supervised, an instance of a model (Modelo_Rele): its
// address, its name, its first slot in the slot tables and all its run-time
// state. The program holds one list of them, the site, built at start-up;
// every per-relay container is that list.
//
// The standard site is one relay per registered model, at the model's own
// slots (RVA 0..25, RVB 26..64, RVC 65..122) and built-in address. Further
// relays take slots after the last one.
//
// Thread rules: the list only grows, at start-up or in a test's set-up,
// before polling starts; a relay is never moved or freed. Its state fields
// are atomics, read and written from any thread without a lock.
#pragma once

#include "Mapa_RS485.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct Modelo_Rele;
struct Rele_Site;

using MsgCounter = std::atomic<std::uint64_t>;

// The enable flag of each of a relay's sensors (1 on, 0 off), as many as its model has.
class Sensores_Rele {
public:
    explicit Sensores_Rele(int n) : n_(static_cast<std::size_t>(n > 0 ? n : 0)), v_(new std::atomic<int>[n_]) {}
    std::atomic<int> &operator[](std::size_t i) { return v_[i]; }
    const std::atomic<int> &operator[](std::size_t i) const { return v_[i]; }
    std::size_t size() const { return n_; }
    std::atomic<int> *begin() { return v_.get(); }
    std::atomic<int> *end() { return v_.get() + n_; }
    std::atomic<int> *data() { return v_.get(); }

private:
    std::size_t n_;
    std::unique_ptr<std::atomic<int>[]> v_;
};

struct Rele {
    Rele(const Modelo_Rele &modelo, int id, int posicao, int base, int endereco, const QString &nome);
    Rele(const Rele &) = delete;
    Rele &operator=(const Rele &) = delete;

    // ---- identity (fixed once the relay is in the site)
    const Modelo_Rele *modelo;
    // The key the program's operations take for this relay. A model's first
    // relay has the model's id (EQ_RVA, ...), so the standard site's keys are
    // the model ids; further relays get ids after every model's.
    int id;
    int posicao;     // position in the site: bit of the off-line edit mask, row of the statistics tree
    int base;        // first slot
    int endereco;    // built-in slave address
    QString nome;    // shown to the operator (default: the model code)

    // The slot of this relay that holds what the model's description numbers
    // `slotDoModelo` (the description counts from the model's own base).
    int slot(int slotDoModelo) const;
    // One past its last slot.
    int fim() const;
    bool temSlot(int n) const { return n >= base && n < fim(); }
    // Its bit in the mask forms of the off-line edit marks and history
    // requests (ScanControl::Get_AlteracaoParametros, Pedidos_Historico):
    // only the first 31 relays of the site have one; the flags below are
    // what counts, for every relay.
    int bitEdicao() const { return posicao < 31 ? 1 << posicao : 0; }

    // ---- run-time state
    Sensores_Rele statusSensor;              // STATUS_SENSOR_*
    std::atomic<bool> setMapa{false};        // Set_Mapa_*: its map windows show live values
    MsgCounter tx{0}, rx{0}, err{0};         // Msg_*_TX, _RX, _Error
    std::atomic<bool> scan{false};           // it is switched on for polling
    std::atomic<double> ligadoDesde{0.0};    // when the link check first saw it polled (0: not)
    std::atomic<std::uint64_t> txNaResposta{0};   // its TX count at its last good reply
    std::atomic<bool> alteracao{false};      // parameters edited off line and not yet saved
    std::atomic<bool> historico{false};      // its history plot asked for fresh Firebase data
    std::atomic<bool> atualiza{true};        // its window should refresh (set by the poll worker)
    int linha;                               // row in the statistics tree

    // Back to the start-up state (the identity stays).
    void estadoInicial();
};

// The relays supervised, in site order. Built on first use: the site given
// to Define_Site, or else the standard site.
const std::vector<Rele *> &Site_Reles();
// Makes `reles` the site, in their order: each model's first relay takes the
// model's id and slots, every other relay an id and slots after all models'.
// A model with no relay here is neither polled nor shown; its standard names
// (Rele_Padrao) still name a relay of that model, outside the site. Start-up
// only: false, and nothing changed, once the site has been used or defined.
bool Define_Site(const std::vector<Rele_Site> &reles);
// Whether Define_Site made the site (otherwise it is the standard site,
// perhaps with relays appended). Any thread.
bool Site_Definido();
// The site of the site file `arquivo` (Arquivo_Site), when it gives any relay;
// otherwise the standard site stays (`definido` tells which). Its bad lines,
// each as one line of text naming the file, the line's number and why.
QStringList Define_Site_Do_Arquivo(const QString &arquivo, bool *definido = nullptr);
// Appends a relay of `modelo` at `endereco` after the last one (its slots,
// its id and its statistics row follow the last relay's). Start-up and tests only.
Rele &Acrescenta_Rele(const Modelo_Rele &modelo, int endereco, const QString &nome = QString());
// One past the last slot of the site: the size of the slot tables.
int Fim_Slots_Site();

// The relay whose key is `id`, or nullptr.
Rele *releOuNada(int id);
// The relay that owns slot `n`, or nullptr.
Rele *releDoSlot(int n);
// The first relay of the model `device`; when the site has none, a relay of
// that model kept outside the site.
Rele &Rele_Padrao(int device);

// Every relay's state back to start-up (Mapa_RS485_Reset).
void Reles_Estado_Inicial();

// The history plots' requests for fresh Firebase data: each relay's own flag
// (Rele::historico), set from the GUI thread and taken by the poll worker.
// The mask forms name the relays that have a bit (Rele::bitEdicao), as the
// standard site's callers do. Holds no state of its own.
class Pedidos_Historico {
public:
    // The relay `id` asks (an unknown key: nothing).
    void pede(int id);
    // Every relay whose bit is in `mascara` asks.
    Pedidos_Historico &operator|=(int mascara);
    // Exactly the relays whose bits are in `mascara` ask (0: none does).
    Pedidos_Historico &operator=(int mascara);
    // The bits of the relays asking.
    int load() const;
    // The relays asking, in site order, their flags cleared: a request made
    // after this waits for the next call.
    std::vector<Rele *> toma();
};

// The names the rest of the program and its tests give the standard site's
// relays' state.
#define STATUS_SENSOR_RVA (Rele_Padrao(EQ_RVA).statusSensor)
#define STATUS_SENSOR_RVB (Rele_Padrao(EQ_RVB).statusSensor)
#define STATUS_SENSOR_RVC (Rele_Padrao(EQ_RVC).statusSensor)
#define Set_Mapa_RVA (Rele_Padrao(EQ_RVA).setMapa)
#define Set_Mapa_RVB (Rele_Padrao(EQ_RVB).setMapa)
#define Set_Mapa_RVC (Rele_Padrao(EQ_RVC).setMapa)
#define Msg_RVA_TX (Rele_Padrao(EQ_RVA).tx)
#define Msg_RVA_RX (Rele_Padrao(EQ_RVA).rx)
#define Msg_RVA_Error (Rele_Padrao(EQ_RVA).err)
#define Msg_RVB_TX (Rele_Padrao(EQ_RVB).tx)
#define Msg_RVB_RX (Rele_Padrao(EQ_RVB).rx)
#define Msg_RVB_Error (Rele_Padrao(EQ_RVB).err)
#define Msg_RVC_TX (Rele_Padrao(EQ_RVC).tx)
#define Msg_RVC_RX (Rele_Padrao(EQ_RVC).rx)
#define Msg_RVC_Error (Rele_Padrao(EQ_RVC).err)
