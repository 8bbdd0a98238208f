// SPDX-License-Identifier: GPL-3.0-or-later
#include "Medicao.h"

#include "Data_ISO.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

// Takes t in seconds since the epoch, rounds it to whole milliseconds and writes it in local time,
// e.g. t = 1.2345 gives 1235 ms.
QString quando(double t)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(t * 1000.0)))
        .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Always one decimal place, with a comma instead of the point: 21.46 gives "21,5". With `sinal`, a
// value that is zero or more also gets a '+', so 0.0 gives "+0,0". A negative value already
// carries its '-'.
QString decimal(double v, bool sinal = false)
{
    QString s = QString::number(v, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
    if (sinal && v >= 0)
        s.prepend(QLatin1Char('+'));
    return s;
}

QString duracao(double s)
{
    const qint64 total = std::llround(std::fabs(s));
    return QStringLiteral("%1%2:%3:%4")
        .arg(s < 0 ? QStringLiteral("-") : QString())
        .arg(total / 3600, 2, 10, QLatin1Char('0'))
        .arg(total / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

// Local time as QDateTime writes it with "yyyy-MM-ddTHH:mm:ss.zzz", for an
// export of millions of rows: the offset from UTC is asked of the time zone
// once per UTC hour (not once per row) and used for the whole hour when it is
// the same at both of its ends; an hour with a clock change, and any time
// outside the years 1970..9999, is written by QDateTime itself.
class Carimbo_Local {
public:
    // Appends exactly 23 bytes on the fast path. For ms = 5 400 000 the hour is 1, and its offset
    // is taken at the hour's first and last millisecond. Every time before the epoch shares hour
    // -1, which keeps `fixo_` false, so QDateTime writes it.
    void acrescenta(QByteArray &saida, qint64 ms)
    {
        const qint64 hora = ms >= 0 ? ms / kHora : -1;
        if (hora != hora_) {
            hora_ = hora;
            fixo_ = false;
            if (hora >= 0) {
                const int a = QDateTime::fromMSecsSinceEpoch(hora * kHora).offsetFromUtc();
                const int b = QDateTime::fromMSecsSinceEpoch(hora * kHora + kHora - 1).offsetFromUtc();
                fixo_ = a == b;
                offset_ = a;
            }
        }
        // offsetFromUtc is in seconds, so it is scaled to milliseconds before being added to the
        // UTC time.
        const qint64 local = ms + offset_ * 1000LL;
        // 23 is the length of "yyyy-MM-ddTHH:mm:ss.zzz" (10 + 1 + 8 + 1 + 3). No terminator is
        // kept, and all 23 bytes are appended.
        char b[23];
        if (!fixo_ || !Escreve_Data_ISO(b, local)) {
            saida += QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toLatin1();
            return;
        }
        saida.append(b, sizeof b);
    }

private:
    static constexpr qint64 kHora = 3600 * 1000;
    // Starts at -2, below any hour this computes (-1 or more), so the first call always looks up
    // the offset.
    qint64 hora_ = -2;
    bool fixo_ = false;
    int offset_ = 0;
};

} // namespace

// Ties go to the earlier sample. With samples at 10 and 20, t = 15 gives 10 (5 <= 5) and t = 16
// gives 20.
std::optional<QCPGraphData> Amostra_Proxima(const QCPGraphDataContainer &serie, double t)
{
    if (serie.isEmpty() || t < serie.constBegin()->key || t > (serie.constEnd() - 1)->key)
        return std::nullopt;
    auto depois = serie.findBegin(t, false);   // first sample with key >= t
    if (depois == serie.constEnd())
        return *(serie.constEnd() - 1);
    if (depois == serie.constBegin())
        return *depois;
    auto antes = depois - 1;
    return (t - antes->key) <= (depois->key - t) ? *antes : *depois;
}

// Finds the bucket index i of t, then the span from the previous non-empty bucket to the next.
// Example with buckets 3, 7 and 9: for i = 7, de = 3 and ate = 9, so records in [3w, 10w] are
// read. For i = 5, de = 3 and ate = 7. When no bucket lies on one side, i stands for that end.
std::optional<QCPGraphData> Amostra_Proxima_Log(const QString &log, const Resumo &r, int sensor, double t)
{
    if (sensor < 0 || sensor >= r.sensores)
        return std::nullopt;
    // The nearest sample lies in t's bucket of the finest level there is or
    // in the nearest non-empty one on either side: the raw records of that
    // span decide.
    const std::size_t nivel = std::min<std::size_t>(r.prontoDesde, NIVEIS_RESUMO - 1);
    const std::vector<Balde> &b = r.niveis[nivel][static_cast<std::size_t>(sensor)];
    const std::int64_t w = LARGURA_RESUMO[nivel];
    if (!Tempo_No_Resumo(t) || b.empty())
        return std::nullopt;
    const std::int64_t i = Balde_De(t, w);
    auto depois = std::lower_bound(b.begin(), b.end(), i, [](const Balde &x, std::int64_t k) { return x.indice < k; });
    const std::int64_t de = depois == b.begin() ? i : std::prev(depois)->indice;
    const std::int64_t ate = depois == b.end() ? i : (depois->indice == i && std::next(depois) != b.end() ? std::next(depois)->indice : depois->indice);
    std::optional<QCPGraphData> antes, apos;   // latest before t (the last written of equals), earliest at or after
    const bool ok = resumo_historico::Le_Intervalo(
        log, r, static_cast<double>(de * w), static_cast<double>((ate + 1) * w), [&](int s, double x, double y) {
            if (s != sensor)
                return;
            // `antes` keeps the latest time below t, and among equal times the one written last
            // (>=). `apos` keeps the earliest time at or after t, and among equal times the one
            // written first (<).
            if (x < t && (!antes || x >= antes->key))
                antes = QCPGraphData(x, y);
            else if (x >= t && (!apos || x < apos->key))
                apos = QCPGraphData(x, y);
        });
    if (!ok || !antes || !apos) {
        // Outside the samples' span, except a click exactly on the last one.
        if (ok && apos && apos->key == t)
            return apos;
        if (ok && antes && antes->key == t)
            return antes;
        return std::nullopt;
    }
    // Ties go to the earlier sample, as in Amostra_Proxima.
    return (t - antes->key) <= (apos->key - t) ? antes : apos;
}

// Each sensor's part is "S<n>" and its value. It is "—" when there is no sample at t, or, with a
// reference, when either reading is missing. Example: sensor 2 reads 21.46 at t and 20.0 at the
// reference, giving "S2 Δ +1,5 ºC". Without the reference it gives "S2 21,5 ºC".
QString Texto_Cursor(const Amostra_Em &amostra, const std::vector<int> &sensores, double t,
                     std::optional<double> referencia)
{
    QStringList partes;
    if (referencia)
        partes << QStringLiteral("%1 → %2, Δt %3").arg(quando(*referencia), quando(t), duracao(t - *referencia));
    else
        partes << quando(t);
    for (int n : sensores) {
        const std::optional<QCPGraphData> a = amostra(n, t);
        QString valor = QStringLiteral("—");
        if (a && !referencia) {
            valor = decimal(a->value) + QStringLiteral(" ºC");
        } else if (a) {
            const std::optional<QCPGraphData> r = amostra(n, *referencia);
            if (r)
                valor = QStringLiteral("Δ ") + decimal(a->value - r->value, true) + QStringLiteral(" ºC");
        }
        partes << QStringLiteral("S%1 %2").arg(n).arg(valor);
    }
    return partes.join(QStringLiteral("  |  "));
}

// Sensor numbers are 1-based and h.serie(n - 1) is dereferenced as is, so each n must name an
// existing series. `inicio` is the offset of the series' first sample within the whole point
// vector.
std::vector<Serie_Exportada> Series_Para_Exportar(const Historico_Temperatura &h, const std::vector<int> &sensores)
{
    std::vector<Serie_Exportada> r;
    for (int n : sensores) {
        Serie_Historico &s = *h.serie(n - 1);
        Serie_Exportada e;
        e.sensor = n;
        e.pontos = s.pontos();
        e.inicio = static_cast<int>(s.constBegin() - s.pontos().constBegin());
        r.push_back(std::move(e));
    }
    return r;
}

namespace {

// Sensors {1, 3} give "Data/Hora;Sensor 1;Sensor 3\r\n".
QByteArray cabecalho(const std::vector<int> &sensores)
{
    QByteArray bloco = "Data/Hora";
    for (int n : sensores)
        bloco += ";Sensor " + QByteArray::number(n);
    return bloco + "\r\n";
}

// Rows out of the sensors' samples, each list in time order: a merge over
// them up to time t1. Written to `saida` a megabyte at a time; with
// `andamento`, the samples written are counted in it and a cancel stops the
// rows there (the rows so far are returned).
struct Cursor {
    // `it` is the next sample not yet written and `fim` is one past the last. Each range must be
    // sorted by key.
    const QCPGraphData *it, *fim;
};

// Merges the cursors: each round takes the smallest pending key t and stops once none is left (t
// stays infinite) or t > t1. A cursor adds its value only when its next key equals t exactly. So
// samples A at 10 and 20 plus B at 20 give "10;a;" then "20;a;b". The cursors are left where
// writing stopped, which callers use. Returns -1 on a short write.
long long escreveLinhas(std::vector<Cursor> &c, double t1, QByteArray &bloco, QIODevice &saida,
                        Andamento *andamento = nullptr)
{
    // Continues from the count already stored in `andamento`.
    qint64 feitos = andamento ? andamento->feito.load() : 0;
    long long linhas = 0;
    Carimbo_Local carimbo;
    for (;;) {
        double t = std::numeric_limits<double>::infinity();
        for (const Cursor &k : c)
            if (k.it != k.fim)
                t = std::min(t, k.it->key);
        if (!(t <= t1))
            break;
        carimbo.acrescenta(bloco, static_cast<qint64>(std::llround(t * 1000.0)));
        for (Cursor &k : c) {
            bloco += ';';
            if (k.it != k.fim && k.it->key == t) {
                bloco += decimal(k.it->value).toLatin1();
                ++k.it;
                ++feitos;
            }
        }
        bloco += "\r\n";
        ++linhas;
        // The buffer goes out once it passes 1 MiB. Progress is published and a cancel is noticed
        // only at these flushes.
        if (bloco.size() > (1 << 20)) {
            if (saida.write(bloco) != bloco.size())
                return -1;
            bloco.clear();
            if (andamento) {
                andamento->feito = feitos;
                if (andamento->cancelou())
                    return linhas;
            }
        }
    }
    if (andamento)
        andamento->feito = feitos;
    return linhas;
}

} // namespace

// Per series, lower_bound finds the first key >= t0 and upper_bound the first key > t1. Their
// distance counts that series' samples in [t0, t1] for the total. The cursors still run to `fim`,
// because escreveLinhas stops at t1 itself. The points must be sorted by key.
long long Exporta_CSV(const std::vector<Serie_Exportada> &series, double t0, double t1, QIODevice &saida,
                      Andamento *andamento)
{
    std::vector<int> sensores;
    for (const Serie_Exportada &s : series)
        sensores.push_back(s.sensor);
    QByteArray bloco = cabecalho(sensores);
    const auto antes = [](const QCPGraphData &d, double t) { return d.key < t; };
    std::vector<Cursor> c;
    qint64 total = 0;
    for (const Serie_Exportada &s : series) {
        const QCPGraphData *inicio = s.pontos.constData() + s.inicio, *fim = s.pontos.constData() + s.pontos.size();
        const QCPGraphData *it = std::lower_bound(inicio, fim, t0, antes);
        total += std::upper_bound(it, fim, t1, [](double t, const QCPGraphData &d) { return t < d.key; }) - it;
        c.push_back({it, fim});
    }
    if (andamento) {
        andamento->total = total;
        andamento->feito = 0;
    }
    const long long linhas = escreveLinhas(c, t1, bloco, saida, andamento);
    // Also writes what was left in the buffer, including a lone header when there are no rows.
    // After a cancel, the rows so far are written and counted.
    if (linhas < 0 || saida.write(bloco) != bloco.size())
        return -1;
    return linhas;
}

long long Exporta_CSV(const Historico_Temperatura &h, const std::vector<int> &sensores, double t0, double t1,
                      QIODevice &saida)
{
    // No progress and no cancel here.
    return Exporta_CSV(Series_Para_Exportar(h, sensores), t0, t1, saida);
}

long long Exporta_CSV_Log(const QString &log, const Resumo &r, const std::vector<int> &sensores, double t0, double t1,
                          QIODevice &saida, const std::function<bool(qint64, qint64)> &continua, qint64 parte)
{
    QByteArray bloco = cabecalho(sensores);
    const auto trechos = resumo_historico::Trechos(r, t0, t1, parte);
    const qint64 total = resumo_historico::Bytes_Dos_Trechos(trechos);
    // Maps 0-based sensor to output column. For example, sensors {3, 1} give coluna[2] = 0 and
    // coluna[0] = 1, and other sensors are dropped.
    std::vector<int> coluna(9, -1);
    for (std::size_t i = 0; i < sensores.size(); ++i)
        if (sensores[i] >= 1 && sensores[i] <= 9)
            coluna[static_cast<std::size_t>(sensores[i] - 1)] = static_cast<int>(i);
    std::vector<QVector<QCPGraphData>> pontos(sensores.size());
    long long linhas = 0;
    qint64 feito = 0;
    std::size_t proximo = 0;
    while (proximo < trechos.size()) {
        // A part: index ranges up to some megabytes.
        std::vector<std::pair<qint64, qint64>> deste;
        qint64 bytes = 0;
        // Takes ranges while their bytes stay within `parte`, but always at least one range, even
        // a larger one. With parte = 16 MiB and ranges of 10, 5 and 4 MiB, the first part is 15
        // MiB and the 4 MiB range starts the next.
        while (proximo < trechos.size() && (bytes == 0 || bytes + (trechos[proximo].second - trechos[proximo].first) <= parte)) {
            deste.push_back(trechos[proximo]);
            bytes += trechos[proximo].second - trechos[proximo].first;
            ++proximo;
        }
        if (!resumo_historico::Le_Trechos(log, r, deste, t0, t1, [&](int s, double t, double y) {
                const int k = coluna[static_cast<std::size_t>(s)];
                if (k >= 0)
                    pontos[static_cast<std::size_t>(k)].append(QCPGraphData(t, y));
            }))
            return -1;
        feito += bytes;
        // The samples of the part's last time stamp wait for the next part,
        // which may hold the rest of that poll cycle.
        double ate = t1;
        if (proximo < trechos.size()) {
            ate = -std::numeric_limits<double>::infinity();
            for (const auto &v : pontos)
                for (const QCPGraphData &d : v)
                    ate = std::max(ate, d.key);
            // Steps just below the latest key read, so that key's samples stay in `pontos` for the
            // next part. If nothing was read, `ate` stays at minus infinity and no row is written.
            ate = std::nextafter(ate, -std::numeric_limits<double>::infinity());
        }
        std::vector<Cursor> c;
        for (auto &v : pontos) {
            // A stable sort keeps the log's order among equal times. The merge needs every list
            // sorted.
            std::stable_sort(v.begin(), v.end(), [](const QCPGraphData &a, const QCPGraphData &b) { return a.key < b.key; });
            c.push_back({v.constData(), v.constData() + v.size()});
        }
        const long long n = escreveLinhas(c, ate, bloco, saida);
        if (n < 0)
            return -1;
        linhas += n;
        // Drops the samples written so far, keeping those held back. The cursors point into
        // `pontos`, so this removal must come after the merge.
        for (std::size_t k = 0; k < pontos.size(); ++k)
            pontos[k].remove(0, static_cast<int>(c[k].it - pontos[k].constData()));
        // `feito` and `total` are bytes of the log, not samples. On a cancel, the rows still in
        // the buffer are not written.
        if (continua && !continua(feito, total))
            return -2;
    }
    if (saida.write(bloco) != bloco.size())
        return -1;
    return linhas;
}
