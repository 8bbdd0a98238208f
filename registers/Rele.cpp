// SPDX-License-Identifier: GPL-3.0-or-later
#include "Rele.h"

#include "Modelo_Rele.h"

#include <algorithm>
#include <deque>

Rele::Rele(const Modelo_Rele &m, int id_, int posicao_, int base_, int endereco_, const QString &nome_)
    : modelo(&m), id(id_), posicao(posicao_), base(base_), endereco(endereco_),
      nome(nome_.isEmpty() ? QString::fromLatin1(m.code) : nome_), statusSensor(m.sensors), linha(posicao_)
{
    estadoInicial();
}

int Rele::slot(int slotDoModelo) const { return base + (slotDoModelo - modelo->base); }

int Rele::fim() const { return base + (modelo->end - modelo->base); }

void Rele::estadoInicial()
{
    for (auto &s : statusSensor)
        s = 1;
    setMapa = false;
    tx = 0;
    rx = 0;
    err = 0;
    scan = false;
    ligadoDesde = 0.0;
    txNaResposta = 0;
    alteracao = false;
    atualiza = true;
}

namespace {
struct Site {
    std::deque<Rele> reles;    // never moves an element as it grows
    std::vector<Rele *> lista;
    std::atomic<int> fimSlots{0};

    Site()
    {
        for (const Modelo_Rele *m : todosModelos())
            acrescenta(*m, m->device, m->base, m->defaultAddress, QString());
    }
    Rele &acrescenta(const Modelo_Rele &m, int id, int base, int endereco, const QString &nome)
    {
        reles.emplace_back(m, id, static_cast<int>(reles.size()), base, endereco, nome);
        Rele &r = reles.back();
        lista.push_back(&r);
        fimSlots = std::max(fimSlots.load(), r.fim());
        return r;
    }
};

Site &site()
{
    static Site s;
    return s;
}
} // namespace

const std::vector<Rele *> &Site_Reles() { return site().lista; }

Rele &Acrescenta_Rele(const Modelo_Rele &modelo, int endereco, const QString &nome)
{
    Site &s = site();
    int id = 0, base = 0;
    for (const Modelo_Rele *m : todosModelos())
        id = std::max(id, m->device + 1);
    for (const Rele *r : s.lista) {
        id = std::max(id, r->id + 1);
        base = std::max(base, r->fim());
    }
    return s.acrescenta(modelo, id, base, endereco, nome);
}

int Fim_Slots_Site() { return site().fimSlots.load(); }

Rele *releOuNada(int id)
{
    for (Rele *r : Site_Reles())
        if (r->id == id)
            return r;
    return nullptr;
}

Rele *releDoSlot(int n)
{
    for (Rele *r : Site_Reles())
        if (r->temSlot(n))
            return r;
    return nullptr;
}

Rele &Rele_Padrao(int device)
{
    for (Rele *r : Site_Reles())
        if (r->modelo->device == device)
            return *r;
    return *Site_Reles().front();
}

void Reles_Estado_Inicial()
{
    for (Rele *r : Site_Reles())
        r->estadoInicial();
}
