// SPDX-License-Identifier: GPL-3.0-or-later
#include "Historico_Temperatura.h"

#include "Blocos_Historico.h"
#include "Memoria_Grande.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <thread>

using blocos_historico::Descritor;
using blocos_historico::iniciosDasPartes;

namespace {

constexpr int CAUDA = 64;           // bytes compared to tell a rewritten file

bool ordenada(const QVector<QCPGraphData> &v, int desde)
{
    for (int i = std::max(1, desde); i < v.size(); ++i)
        if (v[i].key < v[i - 1].key)
            return false;
    return true;
}

// The plot looks points up by time; a clock set back leaves the file out of
// order, and the series are put in order of time (stable: equal times keep
// their file order).
void ordena(QVector<QCPGraphData> &v, int desde)
{
    if (!ordenada(v, desde))
        std::stable_sort(v.begin(), v.end(), [](const QCPGraphData &a, const QCPGraphData &b) { return a.key < b.key; });
}

void preparaMemoria(QVector<QCPGraphData> &v)
{
    const std::size_t bytes = static_cast<std::size_t>(v.capacity()) * sizeof(QCPGraphData);
    Prepara_Escrita(v.data(), bytes, bytes);
}

} // namespace

Historico_Temperatura::Historico_Temperatura(const Formato_Historico &formato) : formato_(formato)
{
    for (int n = 0; n < formato_.sensores; ++n)
        series_.push_back(QSharedPointer<Serie_Historico>::create());
}

Historico_Temperatura::Pedido Historico_Temperatura::pedido(const QString &caminho) const
{
    Pedido p;
    p.caminho = caminho;
    p.formato = formato_;
    if (caminho == caminho_ && !caminho.isEmpty()) {
        p.inicio = fim_;
        p.dispositivo = dispositivo_;
        p.inode = inode_;
        p.cauda = cauda_;
    }
    return p;
}

namespace {

// One byte range of the file, read by one thread. It starts at a line start;
// every range but the last ends at one.
struct Trecho {
    qint64 de = 0, ate = 0;        // [de, ate)
    bool ultimo = true;            // reads on to the end of the file (a last line may be incomplete)
    qint64 reservaPara = 0;        // bytes the first block's guess sizes the series for
    std::vector<QVector<QCPGraphData>> pontos;
    bool erro = false;             // the file could not be read
    bool semMemoria = false;       // the series did not fit
    bool malformado = false;
    long linhas = 0;               // whole lines read
    long linhaMalformada = 0;      // 1-based, within this range
    qint64 fim = 0;                // file offset of what is not yet a whole line
    qint64 bytesLidos = 0;
};

void leTrechoOuFalha(const Descritor &arquivo, const Formato_Historico &formato, Trecho &t, std::atomic<qint64> *progresso);

void leTrecho(const Descritor &arquivo, const Formato_Historico &formato, Trecho &t, std::atomic<qint64> *progresso)
{
    try {
        leTrechoOuFalha(arquivo, formato, t, progresso);
    } catch (const std::bad_alloc &) {
        t.semMemoria = true;
        t.pontos.clear();
    }
}

void leTrechoOuFalha(const Descritor &arquivo, const Formato_Historico &formato, Trecho &t, std::atomic<qint64> *progresso)
{
    t.pontos.resize(static_cast<std::size_t>(formato.sensores));
    bool reservado = t.reservaPara <= 0;
    const blocos_historico::Percurso r = blocos_historico::percorre(
        arquivo, formato, t.de, t.ate, t.ultimo, progresso,
        [&t](int sensor, double x, double y) { t.pontos[static_cast<std::size_t>(sensor)].append(QCPGraphData(x, y)); },
        [&t, &reservado](qint64, qint64, qint64 usados) {
            // After the first block the rest is guessed from it, so the series
            // grow once instead of doubling their way up.
            if (reservado)
                return;
            reservado = true;
            const double fator = static_cast<double>(t.reservaPara) / static_cast<double>(usados) * 1.02;
            for (QVector<QCPGraphData> &v : t.pontos) {
                v.reserve(static_cast<int>(std::min(1.9e9 / sizeof(QCPGraphData), v.size() * fator + 64)));
                preparaMemoria(v);
            }
        });
    t.erro = r.erro;
    t.malformado = r.malformado;
    t.linhas = r.linhas;
    t.linhaMalformada = r.linhaMalformada;
    t.fim = r.fim;
    t.bytesLidos = r.bytesLidos;
    if (t.malformado)
        t.pontos.clear();
}

} // namespace

namespace {

// The load itself; le() turns running out of memory into Sem_Memoria.
Historico_Temperatura::Leitura leOuFalha(const Historico_Temperatura::Pedido &pedido, std::atomic<qint64> *progresso)
{
    using Leitura = Historico_Temperatura::Leitura;
    using Estado = Historico_Temperatura::Estado;
    Leitura l;
    l.caminho = pedido.caminho;
    l.pontos.resize(static_cast<std::size_t>(pedido.formato.sensores));
    if (pedido.caminho.isEmpty())
        return l;
    const Descritor arquivo(pedido.caminho);
    struct stat st {};
    if (arquivo.fd() < 0 || ::fstat(arquivo.fd(), &st) != 0 || !S_ISREG(st.st_mode))
        return l;
    l.dispositivo = static_cast<quint64>(st.st_dev);
    l.inode = static_cast<quint64>(st.st_ino);
    const qint64 tamanho = static_cast<qint64>(st.st_size);

    // Appended to, or to be read whole?
    qint64 inicio = pedido.inicio;
    if (inicio > 0) {
        bool mesmo = l.dispositivo == pedido.dispositivo && l.inode == pedido.inode && tamanho >= inicio;
        if (mesmo && !pedido.cauda.isEmpty()) {
            QByteArray agora(pedido.cauda.size(), '\0');
            mesmo = arquivo.le(agora.data(), agora.size(), inicio - agora.size()) == agora.size() && agora == pedido.cauda;
        }
        if (!mesmo)
            inicio = 0;
    }
    l.inteira = inicio == 0;

    // A whole load of a large file is read in parts, one thread each; the
    // first part's series are sized for the whole file and the others'
    // points are appended to them in file order.
    const std::vector<qint64> inicios = l.inteira ? iniciosDasPartes(arquivo, inicio, tamanho, pedido.partes) : std::vector<qint64>{inicio};
    std::vector<Trecho> trechos(inicios.size());
    for (std::size_t i = 0; i < trechos.size(); ++i) {
        Trecho &t = trechos[i];
        t.de = inicios[i];
        t.ultimo = i + 1 == trechos.size();
        t.ate = t.ultimo ? tamanho : inicios[i + 1];
        if (l.inteira)
            t.reservaPara = (i == 0 ? tamanho : t.ate) - t.de;
    }
    {
        std::vector<std::thread> threads;
        std::size_t emThreads = 1;   // parts [1, emThreads) have a thread; the rest are read here
        for (; emThreads < trechos.size(); ++emThreads) {
            try {
                threads.emplace_back(leTrecho, std::cref(arquivo), std::cref(pedido.formato),
                                     std::ref(trechos[emThreads]), progresso);
            } catch (const std::system_error &) {
                break;   // no thread to be had: read in turn
            }
        }
        leTrecho(arquivo, pedido.formato, trechos[0], progresso);
        for (std::size_t i = emThreads; i < trechos.size(); ++i)
            leTrecho(arquivo, pedido.formato, trechos[i], progresso);
        for (std::thread &th : threads)
            th.join();
    }

    long linhas = 0;
    for (Trecho &t : trechos) {
        l.bytesLidos += t.bytesLidos;
        if (t.erro || t.semMemoria)
            return Leitura{t.erro ? Estado::Sem_Arquivo : Estado::Sem_Memoria, pedido.caminho, true, {}, 0, 0, 0, {}, 0, 0};
        if (t.malformado) {
            l.estado = Estado::Malformado;
            l.linhaMalformada = linhas + t.linhaMalformada;
            l.pontos.clear();
            return l;
        }
        linhas += t.linhas;
    }
    l.pontos = std::move(trechos[0].pontos);
    for (std::size_t i = 1; i < trechos.size(); ++i) {
        for (std::size_t n = 0; n < l.pontos.size(); ++n) {
            l.pontos[n] += trechos[i].pontos[n];
            trechos[i].pontos[n] = QVector<QCPGraphData>();
        }
    }
    const qint64 pos = trechos.back().fim;   // the start of what is not yet a whole line
    l.fim = pos;
    l.cauda.resize(static_cast<int>(std::min<qint64>(CAUDA, pos)));
    if (!l.cauda.isEmpty() && arquivo.le(l.cauda.data(), l.cauda.size(), pos - l.cauda.size()) != l.cauda.size())
        l.cauda.clear();
    l.estado = Estado::Ok;
    return l;
}

} // namespace

Historico_Temperatura::Leitura Historico_Temperatura::le(const Pedido &pedido, std::atomic<qint64> *progresso)
{
    try {
        return leOuFalha(pedido, progresso);
    } catch (const std::bad_alloc &) {
        Leitura l;
        l.estado = Estado::Sem_Memoria;
        l.caminho = pedido.caminho;
        return l;
    }
}

Historico_Temperatura::Estado Historico_Temperatura::aplica(Leitura &&leitura)
{
    if (leitura.estado != Estado::Ok)
        return leitura.estado;   // the last good load stays
    if (!leitura.inteira) {
        // Room for every appended point first, so running out of memory
        // leaves all the series as they were.
        try {
            for (std::size_t n = 0; n < series_.size() && n < leitura.pontos.size(); ++n)
                series_[n]->pontos().reserve(series_[n]->pontos().size() + leitura.pontos[n].size());
        } catch (const std::bad_alloc &) {
            return Estado::Sem_Memoria;
        }
    }
    for (std::size_t n = 0; n < series_.size() && n < leitura.pontos.size(); ++n) {
        QVector<QCPGraphData> &destino = series_[n]->pontos();
        QVector<QCPGraphData> &novos = leitura.pontos[n];
        if (leitura.inteira) {
            destino.swap(novos);
            ordena(destino, 0);
        } else if (!novos.isEmpty()) {
            const int antes = destino.size();
            destino += novos;
            ordena(destino, antes);
        }
    }
    caminho_ = leitura.caminho;
    fim_ = leitura.fim;
    dispositivo_ = leitura.dispositivo;
    inode_ = leitura.inode;
    cauda_ = leitura.cauda;
    return Estado::Ok;
}
