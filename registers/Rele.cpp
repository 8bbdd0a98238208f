// SPDX-License-Identifier: GPL-3.0-or-later
#include "Rele.h"

#include "Arquivo_Site.h"
#include "Modelo_Rele.h"
#include "Nome_Rele.h"

#include <algorithm>
#include <deque>

// An empty name is replaced by the model's code, statusSensor gets one entry per sensor, and linha
// starts at the relay's position.
Rele::Rele(const Modelo_Rele &m, int id_, int posicao_, int base_, int endereco_, const QString &nome_)
    : modelo(&m), id(id_), posicao(posicao_), base(base_), endereco(endereco_),
      nome(nome_.isEmpty() ? QString::fromLatin1(m.code) : nome_), statusSensor(m.sensors), linha(posicao_)
{
    estadoInicial();
}

// For example, with a relay base of 300 and a model base of 100, model slot 105 maps to relay slot
// 305.
int Rele::slot(int slotDoModelo) const { return base + (slotDoModelo - modelo->base); }

int Rele::fim() const { return base + (modelo->end - modelo->base); }

void Rele::estadoInicial()
{
    // Every sensor's status starts at 1.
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
    historico = false;
    atualiza = true;
}

namespace {
// The position of a relay outside the site: no edit bit, no statistics row.
constexpr int FORA_DO_SITE = 1 << 20;

struct Site {
    std::deque<Rele> reles;    // never moves an element as it grows
    // These pointers stay valid because `reles` is a deque that only grows at the back.
    std::vector<Rele *> lista;
    // One past the highest slot taken so far; a new relay's slots start here.
    std::atomic<int> fimSlots{0};
    // The standard relay of each model the site has none of: it keeps its
    // model's slots and the standard names (Rele_Padrao) valid, and is
    // neither polled nor shown, since it is not in `lista`.
    std::deque<Rele> ausentes;

    explicit Site(const std::vector<Rele_Site> *doArquivo)
    {
        // Without a site list, or with an empty one, there is one relay per registered model, at
        // the model's own id, slots and default address.
        if (!doArquivo || doArquivo->empty()) {
            for (const Modelo_Rele *m : todosModelos())
                acrescenta(*m, m->device, m->base, m->defaultAddress, QString());
            return;
        }
        // A model's first relay takes the model's slots and id; the others follow.
        int id = 0, base = 0;
        // Extra relays get ids and slots above those of every registered model, so they never
        // collide with a standard range. For example, with a highest id of 3 and a highest end of
        // 300, the first extra relay gets id 4 and base 300.
        for (const Modelo_Rele *m : todosModelos()) {
            id = std::max(id, m->device + 1);
            base = std::max(base, m->end);
        }
        // Counting every model's standard range makes later relays skip even the ranges of models
        // the file leaves out.
        fimSlots = base;
        for (const Rele_Site &r : *doArquivo) {
            if (!r.modelo)
                continue;
            // Only a model's first relay in the file finds no standard relay yet; it takes the
            // standard id and slots, and each later one takes the next id and the slots after the
            // last relay.
            if (!padraoDe(r.modelo->device)) {
                acrescenta(*r.modelo, r.modelo->device, r.modelo->base, r.endereco, r.nome);
            } else {
                base = std::max(base, acrescenta(*r.modelo, id++, base, r.endereco, r.nome).fim());
            }
        }
        // Models the file never names still get a relay, kept out of `lista`, with a position
        // beyond any edit bit.
        for (const Modelo_Rele *m : todosModelos())
            if (!padraoDe(m->device))
                ausentes.emplace_back(*m, m->device, FORA_DO_SITE, m->base, m->defaultAddress, QString());
    }
    Rele *padraoDe(int device) const
    {
        for (Rele *r : lista)
            if (r->id == device)
                return r;
        return nullptr;
    }
    Rele &acrescenta(const Modelo_Rele &m, int id, int base, int endereco, const QString &nome)
    {
        reles.emplace_back(m, id, static_cast<int>(reles.size()), base, endereco, nome);
        Rele &r = reles.back();
        lista.push_back(&r);
        // The maximum protects the extra ranges: a standard relay added later does not lower the
        // end.
        fimSlots = std::max(fimSlots.load(), r.fim());
        return r;
    }
};

// Set once, before the site is first used.
const std::vector<Rele_Site> *g_definido = nullptr;
std::atomic<bool> g_construido{false};

Site &site()
{
    // The site is built on first use from whatever g_definido holds at that moment; after that,
    // Define_Site is refused.
    static Site s(g_definido);
    g_construido = true;
    return s;
}
} // namespace

bool Define_Site(const std::vector<Rele_Site> &reles)
{
    // Accepted only once, and only before anything has built the site.
    if (g_construido.load() || g_definido)
        return false;
    // The static copy keeps g_definido pointing at valid data; calling site() builds the site from
    // it right away.
    static std::vector<Rele_Site> copia;
    copia = reles;
    g_definido = &copia;
    site();
    return true;
}

QStringList Define_Site_Do_Arquivo(const QString &arquivo, bool *definido)
{
    const Site_Carregado lido = Carrega_Site(arquivo, {});
    QStringList avisos;
    for (const Linha_Ruim &r : lido.ruins)
        avisos << ARQUIVO_SITE + QStringLiteral(", ") + Texto_Linha_Ruim(r);
    // The file's relays count only when the file was actually read and Define_Site accepts them.
    const bool doArquivo =
        lido.doArquivo && Define_Site(std::vector<Rele_Site>(lido.reles.begin(), lido.reles.end()));
    if (definido)
        *definido = doArquivo;
    // The fallback notice is added only when bad lines were reported and the default site is in
    // use.
    if (!doArquivo && !lido.ruins.isEmpty())
        avisos << QStringLiteral("%1: supervisionados os relés padrão").arg(ARQUIVO_SITE);
    return avisos;
}

const std::vector<Rele *> &Site_Reles() { return site().lista; }

// True only after an accepted Define_Site, not for a site built from the defaults.
bool Site_Definido() { return g_definido != nullptr; }

Rele &Acrescenta_Rele(const Modelo_Rele &modelo, int endereco, const QString &nome)
{
    Site &s = site();
    int id = 0, base = 0;
    // The new id is above every model id and every relay id, so it cannot clash with a standard id
    // or with a relay's id.
    for (const Modelo_Rele *m : todosModelos())
        id = std::max(id, m->device + 1);
    for (const Rele *r : s.lista)
        id = std::max(id, r->id + 1);
    // After every slot taken, those kept for a model the site lacks included.
    base = s.fimSlots.load();
    return s.acrescenta(modelo, id, base, endereco, nome);
}

int Fim_Slots_Site() { return site().fimSlots.load(); }

// Only relays in `lista` are searched, so the relays kept for absent models are never found by id
// here.
Rele *releOuNada(int id)
{
    for (Rele *r : Site_Reles())
        if (r->id == id)
            return r;
    return nullptr;
}

Rele *releDoSlot(int n)
{
    // The first relay whose range holds slot n wins; slots kept for absent models give nullptr.
    for (Rele *r : Site_Reles())
        if (r->temSlot(n))
            return r;
    return nullptr;
}

Rele &Rele_Padrao(int device)
{
    if (Rele *r = site().padraoDe(device))
        return *r;
    for (Rele &r : site().ausentes)
        if (r.id == device)
            return r;
    // An id with no standard relay, in the site or kept aside, falls back to the first site relay.
    return *Site_Reles().front();
}

void Reles_Estado_Inicial()
{
    for (Rele *r : Site_Reles())
        r->estadoInicial();
}

QString Nome_Rele_Janela(const Rele &rele, int endereco)
{
    const QString code = QString::fromLatin1(rele.modelo->code);
    // An empty name, or one equal to the model code, gives the short form without a separate name.
    if (rele.nome.isEmpty() || rele.nome == code)
        return QStringLiteral("%1 (endereço %2)").arg(code).arg(endereco);
    return QStringLiteral("%1 (%2, endereço %3)").arg(rele.nome, code).arg(endereco);
}

void Pedidos_Historico::pede(int id)
{
    // An id that is no site relay is ignored.
    if (Rele *r = releOuNada(id))
        r->historico = true;
}

Pedidos_Historico &Pedidos_Historico::operator|=(int mascara)
{
    for (Rele *r : Site_Reles())
        if (mascara & r->bitEdicao())
            r->historico = true;
    return *this;
}

Pedidos_Historico &Pedidos_Historico::operator=(int mascara)
{
    // Unlike |=, this sets or clears every relay's flag according to the mask.
    for (Rele *r : Site_Reles())
        r->historico = (mascara & r->bitEdicao()) != 0;
    return *this;
}

int Pedidos_Historico::load() const
{
    int mascara = 0;
    for (const Rele *r : Site_Reles())
        mascara |= r->historico.load() ? r->bitEdicao() : 0;
    return mascara;
}

std::vector<Rele *> Pedidos_Historico::toma()
{
    std::vector<Rele *> pedidos;
    for (Rele *r : Site_Reles())
        if (r->historico.exchange(false))
            pedidos.push_back(r);
    return pedidos;
}
