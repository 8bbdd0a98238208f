// SPDX-License-Identifier: GPL-3.0-or-later
#include "Identidade_Rele.h"

#include "Modelo_Rele.h"
#include "Modelos.h"

#include <algorithm>
#include <set>
#include <utility>

// Gives whether slot n's value proves the relay's identity, or nothing when n is not an identity
// register.
std::optional<bool> Identidade_Confere(int n, int valor, int endereco)
{
    const Rele *r = releDoSlot(n);
    if (!r)
        return std::nullopt;
    const Modelo_Rele *m = r->modelo;
    // Converts the slot to the description's numbering, which is what campos and opcoes use.
    n = n - r->base + m->base;   // the description's number of the slot
    // The register holding the address must read back the address that was polled.
    if (n == m->campos.ers)
        return valor == endereco;
    // Firmware is checked only when the model gives a non-empty range. The same condition in
    // Registros_Identidade keeps the two functions listing the same registers.
    if (n == m->campos.firmware && m->firmwareMinimo <= m->firmwareMaximo)
        return valor >= m->firmwareMinimo && valor <= m->firmwareMaximo;
    for (const Opcao_Maxima &o : m->opcoes)
        if (o.slot >= 0 && n == o.slot)
            return valor >= 0 && valor <= o.maximo;
    return std::nullopt;
}

// Lists, in the description's numbering, the registers that Identidade_Confere checks; decide
// needs every one of them to agree in a single batch.
std::vector<int> Registros_Identidade(const Modelo_Rele &m)
{
    std::vector<int> v;
    if (m.campos.ers >= 0)
        v.push_back(m.campos.ers);
    if (m.campos.firmware >= 0 && m.firmwareMinimo <= m.firmwareMaximo)
        v.push_back(m.campos.firmware);
    for (const Opcao_Maxima &o : m.opcoes)
        if (o.slot >= 0)
            v.push_back(o.slot);
    return v;
}

Identidade_Rele::Identidade_Rele(Registra registra, Aviso aviso)
    : registra_(std::move(registra)), aviso_(std::move(aviso))
{
}

// Clears only recognition: each device must prove itself again, while its address and whether a
// warning is out are kept.
void Identidade_Rele::esquece()
{
    for (auto &e : estados_)
        e.second.reconhecido = false;
}

bool Identidade_Rele::reconhecido(int device) const
{
    const auto it = estados_.find(device);
    return it != estados_.end() && it->second.reconhecido;
}

void Identidade_Rele::guarda(const Leitura &l)
{
    // A failed read stores nothing, whoever answers: counted at once, so the
    // statistics of a silent relay do not wait for the end of its slots.
    const Rele *r = releDoSlot(l.n);
    // Failed reads, and relays with no identity registers, are passed on at once as believed; they
    // never enter the batch.
    if (!r || !l.valor || Registros_Identidade(*r->modelo).empty()) {
        registra_(l, true);
        return;
    }
    // A reading from another device closes the pending batch, so each batch holds one device's
    // consecutive readings.
    if (!lote_.empty() && device_ != r->id)
        decide();
    device_ = r->id;
    lote_.push_back(l);
}

void Identidade_Rele::decide()
{
    if (lote_.empty())
        return;
    std::vector<Leitura> lote;
    lote.swap(lote_);
    const Rele *r = releOuNada(device_);
    const Modelo_Rele &m = r ? *r->modelo : modeloRele(device_);
    // Adding this converts a slot into the description's numbering. Without a relay for the device
    // it is 0.
    const int deslocamento = r ? m.base - r->base : 0;   // slot -> the description's number
    // The batch's address is that of its last reading.
    const int endereco = lote.back().endereco;

    // What this cycle's identity registers say.
    std::set<int> conferem;
    QString porque;
    for (const Leitura &l : lote) {
        if (!l.valor)
            continue;
        const std::optional<bool> c = Identidade_Confere(l.n, *l.valor, l.endereco);
        if (!c)
            continue;
        if (*c) {
            conferem.insert(l.n + deslocamento);
        } else if (porque.isEmpty()) {
            const RegistroModelo *q = Registro_Da_Leitura(l.n);
            porque = QStringLiteral("%1 = %2").arg(q ? q->nome : QString::number(l.n)).arg(*l.valor);
        }
    }
    const std::vector<int> todos = Registros_Identidade(m);
    // A batch that lacks any identity register is not complete, even though none disagree.
    const bool completa = porque.isEmpty()
                          && std::all_of(todos.begin(), todos.end(), [&](int n) { return conferem.count(n) > 0; });

    Estado &e = estados_[device_];
    // A new address resets recognition, even when the batch then agrees.
    if (e.endereco != endereco)
        e.reconhecido = false;   // another address: another device to prove
    if (!porque.isEmpty()) {
        e.reconhecido = false;
        // The warning is sent once while the mismatch lasts; avisado holds it back until a
        // complete batch clears it.
        if (!e.avisado && aviso_)
            aviso_(device_, endereco, true, porque);
        e.avisado = true;
    } else if (completa) {
        if (e.avisado && aviso_)
            aviso_(device_, endereco, false, QString());
        e.avisado = false;
        e.reconhecido = true;
        e.endereco = endereco;
    }
    // Held back, a relay not yet proven keeps its last believed values.
    for (const Leitura &l : lote)
        registra_(l, e.reconhecido);
}
