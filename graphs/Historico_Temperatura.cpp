// SPDX-License-Identifier: GPL-3.0-or-later
#include "Historico_Temperatura.h"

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

namespace {

constexpr qint64 BLOCO = 1 << 20;   // bytes per read (stays in the cache while parsed)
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

// Series of millions of points are touched page by page as they fill; a
// fault per 4 KiB page costs more than the parse on some machines. The
// reserved series are asked for in 2 MB pages and mapped in one call (where
// the system offers either; elsewhere they fault in as before).
void preparaMemoria(QVector<QCPGraphData> &v)
{
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
    constexpr quintptr GRANDE = 2 << 20;
    const quintptr pagina = static_cast<quintptr>(::sysconf(_SC_PAGESIZE));
    const quintptr inicio = reinterpret_cast<quintptr>(v.data());
    const quintptr fim = reinterpret_cast<quintptr>(v.data() + v.capacity());
    const quintptr ini2 = (inicio + GRANDE - 1) & ~(GRANDE - 1);
    const quintptr fim2 = fim & ~(GRANDE - 1);
    if (fim2 > ini2)
        ::madvise(reinterpret_cast<void *>(ini2), fim2 - ini2, MADV_HUGEPAGE);
    const quintptr iniP = (inicio + pagina - 1) & ~(pagina - 1);
    const quintptr fimP = fim & ~(pagina - 1);
    if (fimP > iniP)
        ::madvise(reinterpret_cast<void *>(iniP), fimP - iniP, MADV_POPULATE_WRITE);
}

class Descritor {
public:
    explicit Descritor(const QString &caminho) : fd_(::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_CLOEXEC)) {}
    ~Descritor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descritor(const Descritor &) = delete;
    Descritor &operator=(const Descritor &) = delete;
    int fd() const { return fd_; }

    // Up to n bytes at `pos`; fewer only at the end of the file. -1: error.
    qint64 le(char *buf, qint64 n, qint64 pos) const
    {
        qint64 lidos = 0;
        while (lidos < n) {
            const ssize_t r = ::pread(fd_, buf + lidos, static_cast<size_t>(n - lidos), pos + lidos);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                return -1;
            if (r == 0)
                break;
            lidos += r;
        }
        return lidos;
    }

private:
    int fd_;
};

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
    QByteArray buffer(static_cast<int>(BLOCO), Qt::Uninitialized);
    qint64 pos = t.de;       // file offset of buffer[0]
    qint64 cheios = 0;       // bytes in the buffer
    bool reservado = t.reservaPara <= 0;
    bool pulando = false;    // inside a line too long to be a record
    for (;;) {
        qint64 quer = buffer.size() - cheios;
        if (!t.ultimo)
            quer = std::min(quer, t.ate - (pos + cheios));
        const qint64 lidos = quer > 0 ? arquivo.le(buffer.data() + cheios, quer, pos + cheios) : 0;
        if (lidos < 0) {
            t.erro = true;
            return;
        }
        cheios += lidos;
        t.bytesLidos += lidos;
        if (progresso)
            progresso->fetch_add(lidos, std::memory_order_relaxed);
        if (pulando) {
            const char *nl = static_cast<const char *>(std::memchr(buffer.constData(), '\n', static_cast<std::size_t>(cheios)));
            if (!nl) {
                pos += cheios;
                cheios = 0;
                if (lidos == 0)
                    break;
                continue;
            }
            const qint64 resto = nl + 1 - buffer.constData();
            std::memmove(buffer.data(), nl + 1, static_cast<std::size_t>(cheios - resto));
            pos += resto;
            cheios -= resto;
            ++t.linhas;
            pulando = false;
        }

        const Resultado_Leitura r = Le_Historico(buffer.constData(), static_cast<std::size_t>(cheios), formato,
                                                 [&t](int sensor, double x, double y) {
                                                     t.pontos[static_cast<std::size_t>(sensor)].append(QCPGraphData(x, y));
                                                 });
        if (r.malformado) {
            t.malformado = true;
            t.linhaMalformada = t.linhas + r.linhaMalformada;
            t.pontos.clear();
            return;
        }
        t.linhas += r.linhas;
        const qint64 usados = static_cast<qint64>(r.consumidos);

        // After the first block the rest is guessed from it, so the series
        // grow once instead of doubling their way up.
        if (!reservado && usados > 0) {
            reservado = true;
            const double fator = static_cast<double>(t.reservaPara) / static_cast<double>(usados) * 1.02;
            for (QVector<QCPGraphData> &v : t.pontos) {
                v.reserve(static_cast<int>(std::min(1.9e9 / sizeof(QCPGraphData), v.size() * fator + 64)));
                preparaMemoria(v);
            }
        }

        const bool acabou = lidos == 0 || pos + cheios >= t.ate;
        if (usados == 0 && cheios == buffer.size()) {
            // A line longer than the buffer is no record: drop what there is of
            // it and the rest up to its line end, found in the next blocks.
            pos += cheios;
            cheios = 0;
            pulando = true;
            continue;
        }
        std::memmove(buffer.data(), buffer.constData() + usados, static_cast<std::size_t>(cheios - usados));
        pos += usados;
        cheios -= usados;
        if (acabou)
            break;
    }
    t.fim = pos;
}

// Where the ranges of a whole load begin: `pedidas` (0: one per core, up to
// four, each of some megabytes) near equal parts of [inicio, tamanho), each
// moved on to the start of a line.
std::vector<qint64> iniciosDasPartes(const Descritor &arquivo, qint64 inicio, qint64 tamanho, int pedidas)
{
    constexpr qint64 MINIMO = 8 << 20;
    const unsigned nucleos = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    const qint64 n = pedidas > 0 ? pedidas : std::max<qint64>(1, std::min<qint64>(nucleos, (tamanho - inicio) / MINIMO));
    std::vector<qint64> inicios{inicio};
    char buf[4096];
    for (qint64 i = 1; i < n; ++i) {
        qint64 pos = std::max(inicios.back(), inicio + (tamanho - inicio) * i / n - 1);
        qint64 linha = -1;
        while (linha < 0 && pos < tamanho) {
            const qint64 lidos = arquivo.le(buf, std::min<qint64>(sizeof buf, tamanho - pos), pos);
            if (lidos <= 0)
                break;
            if (const void *nl = std::memchr(buf, '\n', static_cast<std::size_t>(lidos)))
                linha = pos + (static_cast<const char *>(nl) - buf) + 1;
            pos += lidos;
        }
        if (linha < 0 || linha >= tamanho)
            break;
        if (linha > inicios.back())
            inicios.push_back(linha);
    }
    return inicios;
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
