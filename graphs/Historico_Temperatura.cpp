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

// Series of millions of points are touched page by page as they fill; in
// 2 MB pages that is 512 times fewer faults (where the system allows it).
void pedeHugePages(QVector<QCPGraphData> &v)
{
    constexpr quintptr GRANDE = 2 << 20;
    const quintptr ini = (reinterpret_cast<quintptr>(v.data()) + GRANDE - 1) & ~(GRANDE - 1);
    const quintptr fim = (reinterpret_cast<quintptr>(v.data() + v.capacity())) & ~(GRANDE - 1);
    if (fim > ini)
        ::madvise(reinterpret_cast<void *>(ini), fim - ini, MADV_HUGEPAGE);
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

Historico_Temperatura::Leitura Historico_Temperatura::le(const Pedido &pedido, std::atomic<qint64> *progresso)
{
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

    QByteArray buffer(static_cast<int>(BLOCO), Qt::Uninitialized);
    qint64 pos = inicio;     // file offset of buffer[0]
    qint64 cheios = 0;       // bytes in the buffer
    long linhas = 0;
    bool reservado = !l.inteira;
    bool pulando = false;    // inside a line too long to be a record
    for (;;) {
        const qint64 lidos = arquivo.le(buffer.data() + cheios, buffer.size() - cheios, pos + cheios);
        if (lidos < 0)
            return Leitura{Estado::Sem_Arquivo, pedido.caminho, true, {}, 0, 0, 0, {}, 0, 0};
        cheios += lidos;
        l.bytesLidos += lidos;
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
            ++linhas;
            pulando = false;
        }
        if (progresso)
            progresso->store(pos + cheios - inicio, std::memory_order_relaxed);

        const Resultado_Leitura r = Le_Historico(buffer.constData(), static_cast<std::size_t>(cheios), pedido.formato,
                                                 [&l](int sensor, double t, double y) {
                                                     l.pontos[static_cast<std::size_t>(sensor)].append(QCPGraphData(t, y));
                                                 });
        if (r.malformado) {
            l.estado = Estado::Malformado;
            l.linhaMalformada = linhas + r.linhaMalformada;
            l.pontos.clear();
            return l;
        }
        linhas += r.linhas;
        const qint64 usados = static_cast<qint64>(r.consumidos);

        // After the first block of a whole load the rest is guessed from it, so the
        // series grow once instead of doubling their way up.
        if (!reservado && usados > 0) {
            reservado = true;
            const double fator = static_cast<double>(tamanho - inicio) / static_cast<double>(usados) * 1.02;
            for (QVector<QCPGraphData> &v : l.pontos) {
                v.reserve(static_cast<int>(std::min(1.9e9 / sizeof(QCPGraphData), v.size() * fator + 64)));
                pedeHugePages(v);
            }
        }

        const bool acabou = lidos == 0 || pos + cheios >= tamanho;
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
    // pos: the start of what is not yet a whole line.
    l.fim = pos;
    l.cauda.resize(static_cast<int>(std::min<qint64>(CAUDA, pos)));
    if (!l.cauda.isEmpty() && arquivo.le(l.cauda.data(), l.cauda.size(), pos - l.cauda.size()) != l.cauda.size())
        l.cauda.clear();
    l.estado = Estado::Ok;
    return l;
}

void Historico_Temperatura::aplica(Leitura &&leitura)
{
    if (leitura.estado != Estado::Ok)
        return;   // the last good load stays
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
}
