// SPDX-License-Identifier: GPL-3.0-or-later
#include "Formato_Resumo.h"

#include "Memoria_Grande.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr char ASSINATURA[8] = {'C', 'V', 'R', 'E', 'S', 'U', 'M', '2'};
constexpr std::uint32_t ORDEM = 0x01020304;   // read back otherwise on a machine of the other byte order
constexpr std::size_t MARCA = 64;             // bytes kept of the log's start and of its end
constexpr std::size_t BALDE_BYTES = 8 + 4 + 4 * 4;
constexpr std::size_t ENTRADA_BYTES = 8 + 8 + 8;

class Escrita {
public:
    template <class T>
    void poe(const T &v)
    {
        const char *p = reinterpret_cast<const char *>(&v);
        s.append(p, sizeof v);
    }
    void poe(const std::string &texto)
    {
        poe(static_cast<std::uint32_t>(texto.size()));
        s.append(texto);
        s.append(MARCA - texto.size(), '\0');
    }
    std::string s;
};

class Leitura {
public:
    Leitura(const char *p, std::size_t n) : p_(p), fim_(p + n) {}
    template <class T>
    bool tira(T &v)
    {
        if (static_cast<std::size_t>(fim_ - p_) < sizeof v)
            return false;
        std::memcpy(&v, p_, sizeof v);
        p_ += sizeof v;
        return true;
    }
    bool tira(std::string &texto)
    {
        std::uint32_t n = 0;
        if (!tira(n) || n > MARCA || static_cast<std::size_t>(fim_ - p_) < MARCA)
            return false;
        for (std::size_t i = n; i < MARCA; ++i)
            if (p_[i] != '\0')
                return false;   // written as zeros
        texto.assign(p_, n);
        p_ += MARCA;
        return true;
    }
    std::size_t resta() const { return static_cast<std::size_t>(fim_ - p_); }
    // The next n bytes, skipped (the caller has made sure they are there).
    const char *pula(std::size_t n)
    {
        const char *q = p_;
        p_ += n;
        return q;
    }

private:
    const char *p_;
    const char *fim_;
};

// An empty level with room for `lugares` buckets, asked for in large pages,
// the first `usados` of them mapped at once (they are written next).
std::vector<Balde> baldesComLugar(std::size_t lugares, std::size_t usados)
{
    std::vector<Balde> v;
    v.reserve(lugares);
    Prepara_Escrita(v.data(), v.capacity() * sizeof(Balde), usados * sizeof(Balde));
    return v;
}

bool baldeBom(const Balde &b)
{
    return b.contagem > 0 && std::isfinite(b.minimo) && std::isfinite(b.maximo) && b.minimo <= b.maximo &&
           b.primeiro >= b.minimo && b.primeiro <= b.maximo && b.ultimo >= b.minimo && b.ultimo <= b.maximo &&
           std::fabs(static_cast<double>(b.indice)) * static_cast<double>(LARGURA_RESUMO[0]) <= TEMPO_LIMITE_RESUMO;
}

} // namespace

std::uint64_t Soma_Resumo(const char *bytes, std::size_t size)
{
    // Eight bytes at a time, each word mixed into one of eight lanes by steps
    // that no other word undoes (an xor, a multiply by an odd number, an xor
    // with its own high half), so any changed word changes its lane; the
    // lanes run side by side (a year's summary is read back at each open),
    // then are mixed into one the same way, with the bytes left over.
    constexpr std::uint64_t MISTURA = 0xFF51AFD7ED558CCDu;
    const auto mistura = [](std::uint64_t h, std::uint64_t w) {
        h = (h ^ w) * MISTURA;
        return h ^ (h >> 32);
    };
    std::uint64_t faixas[8];
    for (std::size_t k = 0; k < 8; ++k)
        faixas[k] = (0x9E3779B97F4A7C15u * (k + 1)) ^ size;
    std::size_t i = 0;
    for (; i + sizeof faixas <= size; i += sizeof faixas)
        for (std::size_t k = 0; k < 8; ++k) {
            std::uint64_t w;
            std::memcpy(&w, bytes + i + 8 * k, 8);
            faixas[k] = mistura(faixas[k], w);
        }
    std::uint64_t h = faixas[0];
    for (std::size_t k = 1; k < 8; ++k)
        h = mistura(h, faixas[k]);
    for (; i + 8 <= size; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes + i, 8);
        h = mistura(h, w);
    }
    for (; i < size; ++i) {
        h = (h ^ static_cast<unsigned char>(bytes[i])) * 0xC4CEB9FE1A85EC53u;
        h ^= h >> 29;
    }
    return h;
}

std::string Grava_Resumo(const Resumo &r)
{
    Escrita e;
    std::size_t baldes = 0;
    for (const auto &nivel : r.niveis)
        for (int s = 0; s < r.sensores && s < 9; ++s)
            baldes += nivel[static_cast<std::size_t>(s)].size();
    // A year's minutes are tens of megabytes: grown once, not by doubling.
    e.s.reserve(4096 + baldes * BALDE_BYTES + r.indice.size() * ENTRADA_BYTES);
    Prepara_Escrita(e.s.data(), e.s.capacity(), e.s.capacity());
    e.s.append(ASSINATURA, sizeof ASSINATURA);
    e.poe(ORDEM);
    e.poe(static_cast<std::int32_t>(r.sensores));
    for (int reg : r.registros)
        e.poe(static_cast<std::int32_t>(reg));
    e.poe(static_cast<std::int32_t>(r.tempOffset));
    e.poe(r.dispositivo);
    e.poe(r.inode);
    e.poe(r.fim);
    e.poe(r.amostras);
    e.poe(r.cabeca.substr(0, MARCA));
    e.poe(r.cauda.substr(0, MARCA));
    e.poe(r.meio);
    for (std::int64_t w : LARGURA_RESUMO)
        e.poe(w);
    for (const auto &nivel : r.niveis)
        for (int s = 0; s < 9; ++s)
            e.poe(static_cast<std::uint64_t>(s < r.sensores ? nivel[static_cast<std::size_t>(s)].size() : 0));
    e.poe(static_cast<std::uint64_t>(r.indice.size()));
    for (const auto &nivel : r.niveis)
        for (int s = 0; s < r.sensores; ++s)
            for (const Balde &b : nivel[static_cast<std::size_t>(s)]) {
                e.poe(b.indice);
                e.poe(b.contagem);
                e.poe(b.minimo);
                e.poe(b.maximo);
                e.poe(b.primeiro);
                e.poe(b.ultimo);
            }
    for (const Entrada_Indice &x : r.indice) {
        e.poe(x.inicio);
        e.poe(x.tMin);
        e.poe(x.tMax);
    }
    e.poe(Soma_Resumo(e.s.data(), e.s.size()));
    return std::move(e.s);
}

Falha_Resumo Le_Resumo(const char *bytes, std::size_t size, Resumo &r)
{
    if (size < sizeof ASSINATURA + 8)
        return Falha_Resumo::Curto;
    if (std::memcmp(bytes, ASSINATURA, sizeof ASSINATURA) != 0)
        return Falha_Resumo::Assinatura;
    std::uint64_t soma = 0;
    std::memcpy(&soma, bytes + size - 8, 8);
    if (soma != Soma_Resumo(bytes, size - 8))
        return Falha_Resumo::Soma;

    Leitura l(bytes + sizeof ASSINATURA, size - sizeof ASSINATURA - 8);
    std::uint32_t ordem = 0;
    std::int32_t sensores = 0, offset = 0;
    if (!l.tira(ordem) || ordem != ORDEM || !l.tira(sensores) || sensores < 1 || sensores > 9)
        return Falha_Resumo::Assinatura;
    r = Resumo{};
    r.sensores = sensores;
    for (int &reg : r.registros) {
        std::int32_t v = 0;
        if (!l.tira(v))
            return Falha_Resumo::Curto;
        reg = v;
    }
    if (!l.tira(offset) || !l.tira(r.dispositivo) || !l.tira(r.inode) || !l.tira(r.fim) || !l.tira(r.amostras) ||
        !l.tira(r.cabeca) || !l.tira(r.cauda) || !l.tira(r.meio))
        return Falha_Resumo::Curto;
    r.tempOffset = offset;
    if (r.fim < 0 || r.amostras < 0)
        return Falha_Resumo::Conteudo;
    for (std::int64_t w : LARGURA_RESUMO) {
        std::int64_t lido = 0;
        if (!l.tira(lido))
            return Falha_Resumo::Curto;
        if (lido != w)
            return Falha_Resumo::Assinatura;   // a layout of other widths: built again
    }
    std::array<std::array<std::uint64_t, 9>, NIVEIS_RESUMO> quantos{};
    std::uint64_t total = 0;
    for (auto &nivel : quantos)
        for (std::uint64_t &n : nivel) {
            if (!l.tira(n))
                return Falha_Resumo::Curto;
            if (n > l.resta() / BALDE_BYTES)
                return Falha_Resumo::Tamanho;
            total += n;
        }
    std::uint64_t entradas = 0;
    if (!l.tira(entradas) || entradas > l.resta() / ENTRADA_BYTES)
        return Falha_Resumo::Tamanho;
    if (total > l.resta() / BALDE_BYTES || total * BALDE_BYTES + entradas * ENTRADA_BYTES != l.resta())
        return Falha_Resumo::Tamanho;

    std::array<std::uint64_t, 9> amostrasDoSensor{};   // its finest level's count
    for (std::size_t n = 0; n < quantos.size(); ++n)
        for (int s = 0; s < 9; ++s) {
            const std::uint64_t q = quantos[n][static_cast<std::size_t>(s)];
            if (s >= sensores && q)
                return Falha_Resumo::Conteudo;
            std::vector<Balde> &v = r.niveis[n][static_cast<std::size_t>(s)];
            v = baldesComLugar(q + q / 8 + 1024, q);   // room for appended buckets (pages touched only when used)
            // The sizes were checked against the bytes above: a year's
            // minutes are read field by field without asking again.
            const char *p = l.pula(q * BALDE_BYTES);
            std::uint64_t soma = 0;
            for (std::size_t i = 0; i < q; ++i, p += BALDE_BYTES) {
                Balde b;
                std::memcpy(&b.indice, p, 8);
                std::memcpy(&b.contagem, p + 8, 4);
                std::memcpy(&b.minimo, p + 12, 4);
                std::memcpy(&b.maximo, p + 16, 4);
                std::memcpy(&b.primeiro, p + 20, 4);
                std::memcpy(&b.ultimo, p + 24, 4);
                if (!baldeBom(b) || (i > 0 && b.indice <= v.back().indice))
                    return Falha_Resumo::Conteudo;
                soma += b.contagem;
                v.push_back(b);
            }
            // Every level counts the same samples.
            if (n == 0)
                amostrasDoSensor[static_cast<std::size_t>(s)] = soma;
            else if (soma != amostrasDoSensor[static_cast<std::size_t>(s)])
                return Falha_Resumo::Conteudo;
        }
    r.indice.reserve(entradas + entradas / 8 + 1024);   // room for the entries of appended bytes
    r.indice.resize(entradas);
    for (std::size_t i = 0; i < r.indice.size(); ++i) {
        Entrada_Indice &x = r.indice[i];
        l.tira(x.inicio);
        l.tira(x.tMin);
        l.tira(x.tMax);
        if (x.inicio < 0 || x.inicio >= r.fim || (i > 0 && x.inicio <= r.indice[i - 1].inicio) ||
            !std::isfinite(x.tMin) || !std::isfinite(x.tMax) || x.tMin > x.tMax)
            return Falha_Resumo::Conteudo;
    }
    return Falha_Resumo::Nenhuma;
}

void Junta_Baldes(std::vector<Balde> &antes, const std::vector<Balde> &depois)
{
    if (depois.empty())
        return;
    // Only the buckets of `antes` from the first of `depois` on are merged:
    // an append usually continues the last bucket, and a year's level is
    // neither copied nor moved for it.
    const auto de = std::lower_bound(antes.begin(), antes.end(), depois.front().indice,
                                     [](const Balde &x, std::int64_t i) { return x.indice < i; });
    // What follows antes[.. de): `depois` as it is where it begins after
    // the last bucket (a build's later part), else both merged.
    std::vector<Balde> r;
    const std::vector<Balde> *novos = &depois;
    if (de != antes.end()) {
        r.reserve(static_cast<std::size_t>(antes.end() - de) + depois.size());
        auto a = de;
        auto b = depois.begin();
        while (a != antes.end() || b != depois.end()) {
            if (b == depois.end() || (a != antes.end() && a->indice < b->indice)) {
                r.push_back(*a++);
            } else if (a == antes.end() || b->indice < a->indice) {
                r.push_back(*b++);
            } else {
                r.push_back(*a++);
                Junta_Balde(r.back(), *b++);
            }
        }
        novos = &r;
    }
    const std::size_t mantidos = static_cast<std::size_t>(de - antes.begin());
    const std::size_t quer = mantidos + novos->size();
    if (quer > antes.capacity()) {
        // Another range's level after this one (a build's parts, a year's
        // minutes): one block with room for the buckets appended next, its
        // pages mapped at once, rather than the vector doubled into pages
        // faulted one by one and copied again at the next append.
        std::vector<Balde> junto = baldesComLugar(quer + quer / 8 + 1024, quer);
        junto.insert(junto.end(), antes.begin(), de);
        junto.insert(junto.end(), novos->begin(), novos->end());
        antes = std::move(junto);
        return;
    }
    antes.erase(de, antes.end());
    antes.insert(antes.end(), novos->begin(), novos->end());
}

void Acumulador_Resumo::junta(Nivel &n, const Balde &b)
{
    std::vector<Balde> &v = n.baldes;
    if (v.empty() || b.indice > v.back().indice) {
        if (v.size() == v.capacity()) {
            // A part of a year's log holds months of minutes: each doubling
            // asked for in large pages, the buckets it copies mapped at once.
            std::vector<Balde> maior = baldesComLugar(std::max<std::size_t>(1024, v.size() * 2), v.size());
            maior.insert(maior.end(), v.begin(), v.end());
            v.swap(maior);
        }
        v.push_back(b);
        return;
    }
    if (b.indice == v.back().indice) {
        Junta_Balde(v.back(), b);
        return;
    }
    const auto it = std::lower_bound(v.begin(), v.end(), b.indice, [](const Balde &x, std::int64_t i) { return x.indice < i; });
    if (it != v.end() && it->indice == b.indice) {
        Junta_Balde(*it, b);
        return;
    }
    const auto [f, novo] = n.fora.emplace(b.indice, b);
    if (!novo)
        Junta_Balde(f->second, b);
}

void Acumulador_Resumo::fechaCorrida(int sensor)
{
    Corrida &c = corridas_[static_cast<std::size_t>(sensor)];
    if (c.balde.contagem == 0)
        return;
    for (std::size_t n = 0; n < niveis_.size(); ++n) {
        std::vector<Nivel> &nivel = niveis_[n];
        if (nivel.size() < corridas_.size())
            nivel.resize(corridas_.size());
        Balde b = c.balde;
        // A finest bucket lies whole inside one bucket of each coarser level.
        const std::int64_t t = b.indice * LARGURA_RESUMO[0];
        const std::int64_t w = LARGURA_RESUMO[n];
        b.indice = t >= 0 ? t / w : -((-t + w - 1) / w);
        junta(nivel[static_cast<std::size_t>(sensor)], b);
    }
    c.balde = Balde{};
    c.de = c.ate = 0;
}

namespace {

std::vector<Balde> emOrdem(std::vector<Balde> &&baldes, std::map<std::int64_t, Balde> &fora)
{
    if (fora.empty())
        return std::move(baldes);
    std::vector<Balde> r;
    r.reserve(baldes.size() + fora.size());
    auto a = baldes.begin();
    auto b = fora.begin();
    while (a != baldes.end() || b != fora.end()) {
        if (b == fora.end() || (a != baldes.end() && a->indice < b->first))
            r.push_back(*a++);
        else
            r.push_back((b++)->second);
    }
    fora.clear();
    return r;
}

} // namespace

void Acumulador_Resumo::fecha()
{
    for (int s = 0; s < static_cast<int>(corridas_.size()); ++s)
        fechaCorrida(s);
}

void Acumulador_Resumo::entrega(Resumo &r, std::size_t n)
{
    for (std::size_t s = 0; s < niveis_[n].size() && s < 9; ++s) {
        Nivel &nivel = niveis_[n][s];
        std::vector<Balde> &destino = r.niveis[n][s];
        if (destino.empty())
            destino = emOrdem(std::move(nivel.baldes), nivel.fora);   // a build: taken as it is, not copied
        else
            Junta_Baldes(destino, emOrdem(std::move(nivel.baldes), nivel.fora));
        nivel.baldes = {};
    }
}

void Acumulador_Resumo::junta(Acumulador_Resumo &depois, std::size_t n)
{
    niveis_[n].resize(std::max(niveis_[n].size(), depois.niveis_[n].size()));
    for (std::size_t s = 0; s < depois.niveis_[n].size(); ++s) {
        Nivel &a = niveis_[n][s];
        Nivel &b = depois.niveis_[n][s];
        a.baldes = emOrdem(std::move(a.baldes), a.fora);
        Junta_Baldes(a.baldes, emOrdem(std::move(b.baldes), b.fora));
        b.baldes = {};
    }
}
