// SPDX-License-Identifier: GPL-3.0-or-later
#include "Resumo_Historico.h"

#include "Blocos_Historico.h"
#include "Memoria_Grande.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>

#include <limits>
#include <system_error>
#include <thread>

using blocos_historico::Descritor;

namespace resumo_historico {

namespace {

constexpr std::size_t MARCA = 64;
// Bytes of the log per index entry: a redraw zoomed in reads about this much
// more than the records it shows.
constexpr qint64 ENTRADA = 64 << 10;
// Appended bytes read again at each open rather than the file rewritten for them.
constexpr qint64 REGRAVA_APOS = 8 << 20;

std::string bytesEm(const Descritor &arquivo, qint64 de, qint64 n)
{
    std::string s(static_cast<std::size_t>(std::max<qint64>(0, n)), '\0');
    if (n > 0 && arquivo.le(&s[0], n, de) != n)
        s.clear();
    return s;
}

// A checksum of 64 bytes at each of 8 even steps through the first `fim`
// bytes: a log rewritten in place to the same length and the same ends
// still changes it. Taken when the summary is saved and checked when it is
// read back (a few reads far apart: not at each reload of a summary in memory).
std::vector<std::pair<qint64, qint64>> pedacosDoMeio(qint64 fim)
{
    std::vector<std::pair<qint64, qint64>> v;
    for (qint64 k = 1; k <= 8; ++k) {
        const qint64 de = std::max<qint64>(0, fim * k / 9 - static_cast<qint64>(MARCA) / 2);
        v.emplace_back(de, std::min<qint64>(MARCA, fim - de));
    }
    return v;
}

std::uint64_t meioDe(const Descritor &arquivo, qint64 fim)
{
    std::string s;
    for (const auto &[de, n] : pedacosDoMeio(fim))
        s += bytesEm(arquivo, de, n);
    return Soma_Resumo(s.data(), s.size());
}

// A log not read lately is on the disk: its pieces that are compared are
// asked for all at once, so their reads wait together and not in turn.
void pedePedacos(const Descritor &arquivo, const Resumo &r, bool meio)
{
    std::vector<std::pair<qint64, qint64>> v = meio ? pedacosDoMeio(r.fim) : std::vector<std::pair<qint64, qint64>>{};
    v.emplace_back(0, static_cast<qint64>(r.cabeca.size()));
    v.emplace_back(r.fim - static_cast<qint64>(r.cauda.size()), static_cast<qint64>(r.cauda.size()));
    for (const auto &[de, n] : v)
        if (de >= 0 && n > 0)
            ::posix_fadvise(arquivo.fd(), de, n, POSIX_FADV_WILLNEED);
}

// Whether the summary still is this log's: the same file, not shorter, the
// same first bytes, bytes where the summary ends and (with `meio`) along it.
bool aindaDoLog(const Resumo &r, const Descritor &arquivo, const struct stat &st, bool meio)
{
    if (r.fim <= 0 || r.dispositivo != static_cast<std::uint64_t>(st.st_dev) ||
        r.inode != static_cast<std::uint64_t>(st.st_ino) || static_cast<qint64>(st.st_size) < r.fim)
        return false;
    pedePedacos(arquivo, r, meio);
    return r.cabeca == bytesEm(arquivo, 0, static_cast<qint64>(r.cabeca.size())) &&
           r.cauda == bytesEm(arquivo, r.fim - static_cast<qint64>(r.cauda.size()), static_cast<qint64>(r.cauda.size())) &&
           (!meio || r.meio == meioDe(arquivo, r.fim));
}

// One range of the log read by one thread.
struct Parte {
    qint64 de = 0, ate = 0;
    bool ultimo = true;
    Acumulador_Resumo acumulador;
    std::vector<Entrada_Indice> indice;
    blocos_historico::Percurso percurso;
    std::int64_t amostras = 0;
    bool semMemoria = false;
};

void leParte(const Descritor &arquivo, const Formato_Historico &f, Parte &p, const Opcoes &opcoes)
{
    try {
        double tMin = std::numeric_limits<double>::infinity(), tMax = -tMin;
        std::int64_t amostras = 0;
        p.percurso = blocos_historico::percorre(
            arquivo, f, p.de, p.ate, p.ultimo, opcoes.progresso,
            [&](int sensor, double t, double y) {
                p.acumulador.amostra(sensor, t, y);
                tMin = std::min(tMin, t);
                tMax = std::max(tMax, t);
                ++amostras;
            },
            [&](qint64 inicio, qint64, qint64) {
                if (tMin <= tMax)
                    p.indice.push_back({inicio, tMin, tMax});
                tMin = std::numeric_limits<double>::infinity();
                tMax = -tMin;
                if (opcoes.aposBloco)
                    opcoes.aposBloco();
            },
            ENTRADA);
        p.amostras = amostras;
    } catch (const std::bad_alloc &) {
        p.semMemoria = true;
    }
}

Resultado le(const QString &log, const Formato_Historico &f, Resumo atual, const Opcoes &opcoes, bool doArquivo)
{
    Resultado res;
    const Descritor arquivo(log);
    struct stat st {};
    if (log.isEmpty() || arquivo.fd() < 0 || ::fstat(arquivo.fd(), &st) != 0 || !S_ISREG(st.st_mode))
        return res;
    const qint64 tamanho = static_cast<qint64>(st.st_size);
    res.construido = !atual.mesmoFormato(f) || atual.prontoDesde != 0 || !aindaDoLog(atual, arquivo, st, doArquivo);
    if (res.construido) {
        atual = Resumo{};
        atual.sensores = f.sensores;
        atual.registros = f.registros;
        atual.tempOffset = f.tempOffset;
        atual.dispositivo = static_cast<std::uint64_t>(st.st_dev);
        atual.inode = static_cast<std::uint64_t>(st.st_ino);
    }
    const qint64 inicio = atual.fim;

    // A rebuild reads the log in parts, a thread each; an extension reads
    // what was appended in one.
    const std::vector<qint64> inicios =
        res.construido ? blocos_historico::iniciosDasPartes(arquivo, 0, tamanho, opcoes.partes,
                                                             std::max(1u, std::thread::hardware_concurrency()))
                       : std::vector<qint64>{inicio};
    std::vector<Parte> partes(inicios.size());
    for (std::size_t i = 0; i < partes.size(); ++i) {
        partes[i].de = inicios[i];
        partes[i].ultimo = i + 1 == partes.size();
        partes[i].ate = partes[i].ultimo ? tamanho : inicios[i + 1];
        partes[i].acumulador = Acumulador_Resumo(f.sensores);
    }
    {
        std::vector<std::thread> threads;
        std::size_t emThreads = 1;
        for (; emThreads < partes.size(); ++emThreads) {
            try {
                threads.emplace_back(leParte, std::cref(arquivo), std::cref(f), std::ref(partes[emThreads]), std::cref(opcoes));
            } catch (const std::system_error &) {
                break;   // no thread to be had: read in turn
            }
        }
        leParte(arquivo, f, partes[0], opcoes);
        for (std::size_t i = emThreads; i < partes.size(); ++i)
            leParte(arquivo, f, partes[i], opcoes);
        for (std::thread &t : threads)
            t.join();
    }

    long linhas = 0;
    for (Parte &p : partes) {
        res.bytesLidos += p.percurso.bytesLidos;
        if (p.semMemoria || p.percurso.erro || p.percurso.malformado) {
            res.estado = p.semMemoria ? Estado::Sem_Memoria : p.percurso.erro ? Estado::Sem_Arquivo : Estado::Malformado;
            res.linhaMalformada = linhas + p.percurso.linhaMalformada;
            if (!res.construido)
                res.resumo = std::move(atual);   // given back as it was
            return res;
        }
        linhas += p.percurso.linhas;
    }
    for (Parte &p : partes) {
        p.acumulador.fecha();
        atual.amostras += p.amostras;
        for (const Entrada_Indice &e : p.indice)
            if (atual.indice.empty() || e.inicio > atual.indice.back().inicio)
                atual.indice.push_back(e);
    }
    if (atual.indice.capacity() - atual.indice.size() < 256)
        atual.indice.reserve(atual.indice.size() + atual.indice.size() / 8 + 1024);
    atual.fim = partes.back().percurso.fim;
    atual.cabeca = bytesEm(arquivo, 0, std::min<qint64>(MARCA, atual.fim));
    atual.cauda = bytesEm(arquivo, atual.fim - std::min<qint64>(MARCA, atual.fim), std::min<qint64>(MARCA, atual.fim));
    // The levels coarsest first: a year's 4 h buckets are merged in no time,
    // its minutes take longer.
    for (std::size_t n = NIVEIS_RESUMO; n-- > 0;) {
        for (std::size_t i = 1; i < partes.size(); ++i)
            partes[0].acumulador.junta(partes[i].acumulador, n);
        partes[0].acumulador.entrega(atual, n);
        // Room for the next reloads: each adds a bucket or two, and growing a
        // year's finest level would copy it whole on the window's thread.
        for (int s = 0; s < atual.sensores; ++s) {
            std::vector<Balde> &v = atual.niveis[n][static_cast<std::size_t>(s)];
            if (v.capacity() - v.size() < 256)
                v.reserve(v.size() + v.size() / 8 + 1024);
        }
        atual.prontoDesde = n;
        if (n > 0 && res.construido && opcoes.nivelPronto)
            opcoes.nivelPronto(atual);
    }
    res.resumo = std::move(atual);
    res.estado = Estado::Ok;
    return res;
}

} // namespace

QString Pasta_Cache()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/historico");
}

QString Arquivo_Cache(const QString &pasta, const QString &log, const Formato_Historico &f)
{
    // One file per log and record format; the log's device and inode are
    // checked inside it.
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(QFile::encodeName(QFileInfo(log).absoluteFilePath()));
    for (int r : f.registros)
        h.addData(QByteArray::number(r) + ',');
    h.addData(QByteArray::number(f.sensores) + ',' + QByteArray::number(f.tempOffset));
    return pasta + QLatin1Char('/') + QFileInfo(log).fileName() + QLatin1Char('-') +
           QString::fromLatin1(h.result().toHex().left(16)) + QStringLiteral(".resumo");
}

bool Ainda_Do_Log(const QString &log, const Resumo &r)
{
    const Descritor arquivo(log);
    struct stat st {};
    return arquivo.fd() >= 0 && ::fstat(arquivo.fd(), &st) == 0 && S_ISREG(st.st_mode) && aindaDoLog(r, arquivo, st, false);
}

Resultado Atualiza(const QString &log, const Formato_Historico &f, Resumo atual, const Opcoes &opcoes)
{
    try {
        return le(log, f, std::move(atual), opcoes, false);
    } catch (const std::bad_alloc &) {
        Resultado r;
        r.estado = Estado::Sem_Memoria;
        return r;
    }
}

bool Grava(const QString &arquivo, Resumo &r, const QString &log)
{
    if (!QDir().mkpath(QFileInfo(arquivo).absolutePath()))
        return false;
    r.meio = meioDe(Descritor(log), r.fim);
    const std::string bytes = Grava_Resumo(r);
    QSaveFile f(arquivo);
    return f.open(QIODevice::WriteOnly) &&
           f.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()) && f.commit();
}

Resultado Abre(const QString &log, const Formato_Historico &f, const QString &pasta, const Opcoes &opcoes)
{
    const QString arquivo = Arquivo_Cache(pasta, log, f);
    Resumo guardado;
    {
        QFile c(arquivo);
        if (c.open(QIODevice::ReadOnly)) {
            const uchar *p = c.size() > 0 ? c.map(0, c.size()) : nullptr;
            if (p)
                Prepara_Leitura(p, static_cast<std::size_t>(c.size()));
            if (!p || Le_Resumo(reinterpret_cast<const char *>(p), static_cast<std::size_t>(c.size()), guardado) !=
                          Falha_Resumo::Nenhuma)
                guardado = Resumo{};
        }
    }
    const qint64 antes = guardado.fim;
    Resultado r;
    try {
        r = le(log, f, std::move(guardado), opcoes, true);
    } catch (const std::bad_alloc &) {
        r.estado = Estado::Sem_Memoria;
    }
    if (r.estado == Estado::Ok && (r.construido || r.resumo.fim - antes > REGRAVA_APOS))
        Grava(arquivo, r.resumo, log);
    return r;
}

std::vector<std::pair<qint64, qint64>> Trechos(const Resumo &r, double t0, double t1, qint64 juntaAte)
{
    std::vector<std::pair<qint64, qint64>> v;
    for (std::size_t i = 0; i < r.indice.size(); ++i) {
        const Entrada_Indice &e = r.indice[i];
        if (e.tMax < t0 || e.tMin > t1)
            continue;
        const qint64 fim = i + 1 < r.indice.size() ? r.indice[i + 1].inicio : r.fim;
        if (!v.empty() && v.back().second == e.inicio && fim - v.back().first <= juntaAte)
            v.back().second = fim;
        else
            v.emplace_back(e.inicio, fim);
    }
    return v;
}

qint64 Bytes_Dos_Trechos(const std::vector<std::pair<qint64, qint64>> &trechos)
{
    qint64 n = 0;
    for (const auto &t : trechos)
        n += t.second - t.first;
    return n;
}

bool Le_Intervalo(const QString &log, const Resumo &r, double t0, double t1,
                  const std::function<void(int, double, double)> &amostra)
{
    return Le_Trechos(log, r, Trechos(r, t0, t1), t0, t1, amostra);
}

bool Le_Trechos(const QString &log, const Resumo &r, const std::vector<std::pair<qint64, qint64>> &trechos, double t0,
                double t1, const std::function<void(int, double, double)> &amostra)
{
    const Descritor arquivo(log);
    if (arquivo.fd() < 0)
        return false;
    const Formato_Historico f{r.sensores, r.registros, r.tempOffset};
    for (const auto &[de, ate] : trechos) {
        const blocos_historico::Percurso p = blocos_historico::percorre(
            arquivo, f, de, ate, false, nullptr,
            [&](int sensor, double t, double y) {
                if (t >= t0 && t <= t1)
                    amostra(sensor, t, y);
            },
            [](qint64, qint64, qint64) {});
        if (p.erro || p.malformado)
            return false;
    }
    return true;
}

} // namespace resumo_historico
