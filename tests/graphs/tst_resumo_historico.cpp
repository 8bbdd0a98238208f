// SPDX-License-Identifier: GPL-3.0-or-later
// The summaries of a temperature log against a brute-force computation over
// random logs, their extension by appended bytes, and every way the cached
// file or the log can stop matching (each rebuilt, never trusted).
#include "Defaut_Setup.h"
#include "Draw_Run_Plot.h"
#include "Medicao.h"
#include "Modelos.h"
#include "Registro_Temperatura.h"
#include "Resumo_Historico.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <map>
#include <memory>
#include <random>
#include <tuple>

namespace rh = resumo_historico;

namespace {

// Built once on the first call and shared by every test and helper below, so the format and its
// register list are the same object throughout the process.
const Formato_Historico &rva()
{
    static const Formato_Historico f = Formato_Modelo(Modelo_RVA());
    return f;
}

// A random RVA log: cycles of the three sensors a little under a second
// apart, with gaps of hours, the clock set back now and then, the third
// sensor stopping half way, CR LF and unpadded lines, lines of other
// registers and text that is no sample.
QByteArray logAleatorio(std::mt19937 &g, int ciclos)
{
    // Every random choice below is a roll of 0 to 99, so "roll < k" happens about k times in a
    // hundred.
    std::uniform_int_distribution<int> d100(0, 99);
    QByteArray b;
    // Each seed starts at a different time, up to 99 × 17.3 = 1712.7 s after 1.7e9.
    double t = 1.7e9 + d100(g) * 17.3;
    for (int c = 0; c < ciclos; ++c) {
        // Rolls 0 and 1 jump ahead 1 to 30 hours, rolls 2 and 3 step back 1 to 300 minutes, and
        // any other roll advances 0.5 to 1.49 s.
        const int sorte = d100(g);
        if (sorte < 2)
            t += 3600.0 * (1 + d100(g) % 30);   // the program stopped
        else if (sorte < 4)
            t -= 60.0 * (1 + d100(g) % 300);    // the clock set back
        else
            t += 0.5 + d100(g) / 100.0;
        for (int s = 0; s < 3; ++s) {
            // From the cycle after the middle on, the third sensor writes nothing: with 3000
            // cycles, cycles 1501 to 2999 have two samples each.
            if (s == 2 && c > ciclos / 2)
                break;   // a sensor that stops
            // Values run from 150 to 447 in steps of 3, and one roll in a hundred adds 900.
            const int v = 150 + d100(g) * 3 + (d100(g) == 0 ? 900 : 0);   // now and then a spike
            // The sensor index picks the register of that sensor from the RVA format, so sample s
            // of the summary is register s of the format.
            QByteArray linha = Registro_Temperatura(3, rva().registros[static_cast<std::size_t>(s)], v, t);
            // One roll shapes the line: below 10 strips every blank, and a multiple of 7 (0, 7,
            // ... 98) adds a CR, so some lines get both.
            const int forma = d100(g);
            if (forma < 10)
                linha.replace(' ', "");
            if (forma % 7 == 0)
                linha += '\r';
            b += linha + '\n';
        }
        // A record of register 40, which both the brute force and the summary read through the
        // same format, so whatever it yields must agree.
        if (d100(g) < 3)
            b += "A3  ,R40  ,V12   ,T1700000000.5      \n";
        // A line that is no record at all, with CR LF, which the reader must pass over.
        if (d100(g) < 2)
            b += "reiniciado\r\n";
    }
    return b;
}

using Niveis = std::array<std::array<std::vector<Balde>, 9>, NIVEIS_RESUMO>;

// The summary by the definition: every whole-line sample, bucket by bucket.
Niveis forcaBruta(const QByteArray &log, int *amostras = nullptr)
{
    // Maps keyed by bucket index, one per level and sensor slot, so the buckets come out in
    // ascending index order as the summary stores them.
    std::array<std::array<std::map<std::int64_t, Balde>, 9>, NIVEIS_RESUMO> m;
    int n = 0;
    // The counter takes every sample the reader yields, including those outside the summary's time
    // range, because the summary's sample count is compared with it.
    Le_Historico(log.constData(), static_cast<std::size_t>(log.size()), rva(), [&](int s, double t, double y) {
        ++n;
        // A sample rejected here still counts in n but lands in no bucket at any level.
        if (!Tempo_No_Resumo(t))
            return;
        // Narrowed to float before any comparison, since the buckets hold floats and the texts
        // compared are built from them.
        const auto v = static_cast<float>(y);
        for (int l = 0; l < NIVEIS_RESUMO; ++l) {
            const std::int64_t i = Balde_De(t, LARGURA_RESUMO[static_cast<std::size_t>(l)]);
            // A new bucket starts with count 1 and the sample as every value; an existing one
            // keeps its first value, because emplace leaves the stored bucket untouched.
            auto [it, novo] = m[static_cast<std::size_t>(l)][static_cast<std::size_t>(s)].emplace(i, Balde{i, 1, v, v, v, v});
            if (!novo) {
                Balde &b = it->second;
                ++b.contagem;
                b.minimo = std::min(b.minimo, v);
                b.maximo = std::max(b.maximo, v);
                b.ultimo = v;
            }
        }
    });
    if (amostras)
        *amostras = n;
    // The maps flattened into vectors, in the maps' key order, which is ascending bucket index.
    Niveis r;
    for (int l = 0; l < NIVEIS_RESUMO; ++l)
        for (int s = 0; s < 9; ++s)
            for (const auto &par : m[static_cast<std::size_t>(l)][static_cast<std::size_t>(s)])
                r[static_cast<std::size_t>(l)][static_cast<std::size_t>(s)].push_back(par.second);
    return r;
}

// All fields in one string, so a failing ASSERT_EQ prints the whole bucket on both sides, not just
// one field.
std::string texto(const Balde &b)
{
    return std::to_string(b.indice) + ":" + std::to_string(b.contagem) + " " + std::to_string(b.minimo) + ".." +
           std::to_string(b.maximo) + " " + std::to_string(b.primeiro) + "->" + std::to_string(b.ultimo);
}

// Only sensor slots 0 to 2 are compared, the three sensors these logs write; sizes are asserted
// first so the loop never indexes past either vector.
void comparaNiveis(const Niveis &esperado, const Resumo &r)
{
    for (int l = 0; l < NIVEIS_RESUMO; ++l)
        for (int s = 0; s < 3; ++s) {
            const auto &e = esperado[static_cast<std::size_t>(l)][static_cast<std::size_t>(s)];
            const auto &v = r.niveis[static_cast<std::size_t>(l)][static_cast<std::size_t>(s)];
            ASSERT_EQ(v.size(), e.size()) << "level " << l << " sensor " << s;
            for (std::size_t i = 0; i < e.size(); ++i)
                ASSERT_EQ(texto(v[i]), texto(e[i])) << "level " << l << " sensor " << s << " bucket " << i;
        }
}

// The whole lines of `bytes`.
QByteArray linhasInteiras(const QByteArray &bytes) { return bytes.left(bytes.lastIndexOf('\n') + 1); }

// Each test gets its own log folder and its own cache folder, so no cached summary passes from one
// test to another.
class ResumoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before Pasta_Cache is asked, so the cache folder is placed under the temporary
        // folder, as the first test checks.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache_.path()));
        log_ = dir_.path() + "/LogAddress_3.RVA";
        pasta_ = rh::Pasta_Cache();
    }
    // WriteOnly truncates the same file and Append adds to it; an ASSERT failing here returns only
    // from this helper, and the test goes on.
    void grava(const QByteArray &bytes, QIODevice::OpenMode modo = QIODevice::WriteOnly)
    {
        QFile f(log_);
        ASSERT_TRUE(f.open(modo));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // A file that cannot be opened reads as empty, which the damaged-cache test rejects with
    // ASSERT_FALSE.
    QByteArray conteudo(const QString &caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The expected buckets come from the whole lines only, so a partial last line must be neither
    // summarized nor counted, and fim must be the byte count of those lines.
    void comparaComLog(const rh::Resultado &r, const QByteArray &log)
    {
        ASSERT_EQ(r.estado, rh::Estado::Ok);
        int amostras = 0;
        const Niveis e = forcaBruta(linhasInteiras(log), &amostras);
        comparaNiveis(e, r.resumo);
        EXPECT_EQ(r.resumo.amostras, amostras);
        EXPECT_EQ(r.resumo.fim, linhasInteiras(log).size());
    }

    TempWorkDir dir_;
    QTemporaryDir cache_;
    QString log_, pasta_;
};

// A built summary must not depend on how many parts the log is split into, and a range read
// through its index must give exactly what a linear scan gives.
TEST_F(ResumoTest, BucketsMatchBruteForceInAnyNumberOfPartsAndTheIndexFindsEveryRange)
{
    // Shows that XDG_CACHE_HOME steered the cache folder into the temporary one.
    EXPECT_TRUE(pasta_.startsWith(cache_.path())) << pasta_.toStdString();
    std::mt19937 g(7);
    for (int rodada = 0; rodada < 4; ++rodada) {
        // The trailing "A3  ,R29  ,V2" has no newline, so fim stops before it in every round.
        const QByteArray log = logAleatorio(g, 3000 + rodada * 2000) + "A3  ,R29  ,V2";   // a line being written
        grava(log);
        for (int partes : {1, 2, 3, 7}) {
            rh::Opcoes o;
            o.partes = partes;
            // An empty Resumo has nothing to extend, so every call must build from the start, as
            // checked by construido.
            const rh::Resultado r = rh::Atualiza(log_, rva(), Resumo{}, o);
            SCOPED_TRACE(testing::Message() << "round " << rodada << ", " << partes << " parts");
            comparaComLog(r, log);
            EXPECT_TRUE(r.construido);
            // A range read through the index gives exactly the samples of that range.
            std::uniform_real_distribution<double> quando(1.7e9, 1.7e9 + 86400.0 * 3);
            for (int k = 0; k < 5; ++k) {
                double t0 = quando(g), t1 = t0 + std::uniform_real_distribution<double>(1, 7200)(g);
                std::vector<std::tuple<int, double, double>> esperado, lido;
                Le_Historico(log.constData(), static_cast<std::size_t>(log.size()), rva(), [&](int s, double t, double y) {
                    if (t >= t0 && t <= t1)
                        esperado.emplace_back(s, t, y);
                });
                // The callback collects in call order, so the vectors are equal only if the
                // samples and their order match the linear scan.
                ASSERT_TRUE(rh::Le_Intervalo(log_, r.resumo, t0, t1, [&](int s, double t, double y) { lido.emplace_back(s, t, y); }));
                ASSERT_EQ(lido, esperado);
            }
        }
    }
}

TEST_F(ResumoTest, AZoomedInRangeIsReadFromAboutItsOwnBytes)
{
    // Three days every 10 s, and once a record whose blanks run longer than
    // an index entry's share of the log (still a record).
    QByteArray log;
    // 25920 times 10 s apart with three records each; the long-blank record is placed one day in,
    // a day before the range read below.
    const double t0 = 1.7e9;
    for (double t = t0; t < t0 + 86400.0 * 3; t += 10.0) {
        for (int s = 0; s < 3; ++s)
            log += Registro_Temperatura(3, 29 + s, 400 + static_cast<int>(t) % 37, t) + '\n';
        if (t == t0 + 86400.0)
            log += "A3,R30," + QByteArray(100000, ' ') + "V777,T" + QByteArray::number(t + 1, 'f', 1) + '\n';
    }
    grava(log);
    const rh::Resultado r = rh::Abre(log_, rva(), pasta_);
    comparaComLog(r, log);
    qint64 bytesDaHora = 0;
    // One hour starting two days and 1234 s after the first sample.
    const double de = t0 + 86400.0 * 2 + 1234.0, ate = de + 3600.0;
    std::vector<std::tuple<int, double, double>> esperado, lido;
    Le_Historico(log.constData(), static_cast<std::size_t>(log.size()), rva(), [&](int s, double t, double y) {
        if (t >= de && t <= ate) {
            esperado.emplace_back(s, t, y);
            bytesDaHora += 38;
        }
    });
    // The byte ranges the summary picks for the hour; the bound allows the hour's bytes plus 3 ×
    // 65536 = 196608, under the 100000 blanks plus the record around them.
    const auto trechos = rh::Trechos(r.resumo, de, ate);
    EXPECT_LT(rh::Bytes_Dos_Trechos(trechos), bytesDaHora + 3 * (64 << 10));
    // The ranges are read and filtered to [de, ate], and the samples must equal the linear scan's,
    // order included.
    ASSERT_TRUE(rh::Le_Trechos(log_, r.resumo, trechos, de, ate, [&](int s, double t, double y) { lido.emplace_back(s, t, y); }));
    EXPECT_EQ(lido, esperado);
}

TEST_F(ResumoTest, AppendedBytesExtendTheSummaryAsARebuildWould)
{
    std::mt19937 g(11);
    const QByteArray log = logAleatorio(g, 20000);
    // Each step appends 1 to a sixth of the log, so at least six appends reach the end and most
    // cut a line in two.
    std::uniform_int_distribution<int> corte(1, log.size() / 6);
    int feito = corte(g);
    grava(log.left(feito));
    rh::Resultado r = rh::Abre(log_, rva(), pasta_);
    comparaComLog(r, log.left(feito));
    while (feito < log.size()) {
        const int mais = std::min(corte(g), log.size() - feito);   // often ends inside a line
        grava(log.mid(feito, mais), QIODevice::Append);
        feito += mais;
        // fim is the end of the last whole line; the next read must start there and re-read the
        // partial tail, so bytesLidos is feito − antes, e.g. 50 for fim 1000 and feito 1050.
        const qint64 antes = r.resumo.fim;
        // The old summary is moved in and r replaced by the extended one, and the update must
        // extend it without a rebuild.
        r = rh::Atualiza(log_, rva(), std::move(r.resumo));
        SCOPED_TRACE(feito);
        EXPECT_FALSE(r.construido);
        EXPECT_EQ(r.bytesLidos, feito - antes);
        comparaComLog(r, log.left(feito));
    }
    // Opened again: the cached summary, with the bytes appended since it was saved.
    const rh::Resultado outra = rh::Abre(log_, rva(), pasta_);
    EXPECT_FALSE(outra.construido);
    comparaComLog(outra, log);
    // The cache lives under cache_, so the log folder holds only the log.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"LogAddress_3.RVA"});   // nothing beside the log
    EXPECT_EQ(conteudo(log_), log);
}

TEST_F(ResumoTest, RecordsAppendedInTheLastBucketsLeaveTheEarlierBucketsWhereTheyAre)
{
    // Three days every 10 s: the poll worker's next records fall in the
    // minute, quarter and four hours the summary ends with. Folding them in
    // touches the last buckets only: no level is copied (a year's finest
    // level is tens of megabytes, merged on the window's thread at each reload).
    QByteArray log;
    double t = 1.7e9;
    for (; t < 1.7e9 + 86400.0 * 3; t += 10.0)
        for (int s = 0; s < 3; ++s)
            log += Registro_Temperatura(3, 29 + s, 400 + (static_cast<int>(t) / 10 + s) % 50, t) + '\n';
    // Three days of records 10 s apart, values cycling through 50 steps per sensor.
    grava(log);
    rh::Resultado r = rh::Abre(log_, rva(), pasta_);
    ASSERT_EQ(r.estado, rh::Estado::Ok);
    // The start of every level's bucket vector before the appends; an equal data() afterwards
    // shows no vector was reallocated or replaced.
    std::array<std::array<const Balde *, 3>, NIVEIS_RESUMO> onde{};
    for (int l = 0; l < NIVEIS_RESUMO; ++l)
        for (int s = 0; s < 3; ++s)
            onde[static_cast<std::size_t>(l)][static_cast<std::size_t>(s)] =
                r.resumo.niveis[static_cast<std::size_t>(l)][static_cast<std::size_t>(s)].data();
    // The time of the last record written.
    const double ultimo = t - 10.0;
    for (int rodada = 0; rodada < 3; ++rodada) {
        QByteArray mais;
        for (int k = 1; k <= 4; ++k)
            for (int s = 0; s < 3; ++s)
                mais += Registro_Temperatura(3, 29 + s, 300 + 100 * rodada + k, ultimo + rodada * 2.0 + k * 0.4) + '\n';
        // The latest sample of a round, at rodada × 2 + 1.6 s after ultimo (5.6 s in the third
        // round), must still fall in ultimo's finest bucket.
        ASSERT_EQ(Balde_De(ultimo + rodada * 2.0 + 1.6, LARGURA_RESUMO[0]), Balde_De(ultimo, LARGURA_RESUMO[0]));
        grava(mais, QIODevice::Append);
        log += mais;
        r = rh::Atualiza(log_, rva(), std::move(r.resumo));
        SCOPED_TRACE(rodada);
        EXPECT_FALSE(r.construido);
        comparaComLog(r, log);
        for (int l = 0; l < NIVEIS_RESUMO; ++l)
            for (int s = 0; s < 3; ++s)
                EXPECT_EQ(r.resumo.niveis[static_cast<std::size_t>(l)][static_cast<std::size_t>(s)].data(),
                          onde[static_cast<std::size_t>(l)][static_cast<std::size_t>(s)])
                    << "level " << l << " sensor " << s;
    }
    // A clock set back an hour: the buckets from there on merged, as a rebuild has them.
    const QByteArray atras = Registro_Temperatura(3, 30, 900, ultimo - 3600.0) + '\n';
    grava(atras, QIODevice::Append);
    log += atras;
    r = rh::Atualiza(log_, rva(), std::move(r.resumo));
    EXPECT_FALSE(r.construido);
    comparaComLog(r, log);
}

TEST_F(ResumoTest, ADamagedOrStaleSummaryIsRebuiltNeverTrusted)
{
    std::mt19937 g(23);
    const QByteArray log = logAleatorio(g, 6000);
    // Where Abre saved the summary for this log and format.
    const QString cache = rh::Arquivo_Cache(pasta_, log_, rva());
    struct Caso {
        const char *nome;
        // Each case damages the cached bytes in place or changes the log, and returns the log
        // content the rebuilt summary must match.
        std::function<QByteArray(QByteArray &resumo)> estraga;   // returns the log as it now is
    };
    const QByteArray outro = logAleatorio(g, 2000);
    const std::vector<Caso> casos = {
        {"summary truncated", [&](QByteArray &s) { s.chop(s.size() / 3); return log; }},
        {"summary cut to its header", [&](QByteArray &s) { s.truncate(40); return log; }},
        {"summary empty", [&](QByteArray &s) { s.clear(); return log; }},
        {"a bit flipped in the header", [&](QByteArray &s) { s[60] = static_cast<char>(s[60] ^ 0x10); return log; }},
        {"a bit flipped in a bucket", [&](QByteArray &s) { s[s.size() / 2] = static_cast<char>(s[s.size() / 2] ^ 0x01); return log; }},
        {"a bit flipped in the checksum", [&](QByteArray &s) { s[s.size() - 1] = static_cast<char>(s[s.size() - 1] ^ 0x80); return log; }},
        {"log replaced by a shorter file", [&](QByteArray &) {
             // Removed first, so the shorter file is a new file, not the old one truncated.
             QFile::remove(log_);
             grava(outro);
             return outro;
         }},
        {"log rewritten in place, shorter", [&](QByteArray &) {
             grava(log.left(log.size() / 2));   // WriteOnly truncates: the same inode
             return log.left(log.size() / 2);
         }},
        {"log rewritten in place, same length, other values", [&](QByteArray &) {
             QByteArray mudado = log;
             // Every '5' becomes '6', keeping the length, so only the content can show the change.
             mudado.replace('5', '6');
             grava(mudado);
             return mudado;
         }},
        {"log rewritten in place, longer, other start", [&](QByteArray &) {
             // Longer than before but with another start, so the bytes the summary had read no
             // longer match.
             const QByteArray mais = outro + log;
             grava(mais);
             return mais;
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts from the original log and a fresh open, so the cache holds a good
        // summary before it is damaged.
        grava(log);
        rh::Resultado r = rh::Abre(log_, rva(), pasta_);
        ASSERT_EQ(r.estado, rh::Estado::Ok);
        QByteArray resumo = conteudo(cache);
        ASSERT_FALSE(resumo.isEmpty());
        const QByteArray agora = c.estraga(resumo);
        {
            QFile f(cache);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(resumo);
        }
        r = rh::Abre(log_, rva(), pasta_);
        // Whatever the damage, the summary must be rebuilt, and the result must match a brute
        // force over the log as it now is.
        EXPECT_TRUE(r.construido);
        comparaComLog(r, agora);
        // And saved again whole: the next open takes it as it is.
        const rh::Resultado depois = rh::Abre(log_, rva(), pasta_);
        // The rebuilt summary was saved whole: reopening an unchanged log takes it from the cache
        // and reads no log bytes.
        EXPECT_FALSE(depois.construido);
        EXPECT_EQ(depois.bytesLidos, 0);
        // The log is removed, so the next case starts from a new file.
        QFile::remove(log_);
    }
}

// The checksum is taken in lanes side by side: a bit flipped anywhere (in
// any lane, in the words and bytes left over) still changes it, so a summary
// file with any bit flipped is rejected.
TEST_F(ResumoTest, AnyFlippedBitChangesTheChecksumAndRejectsTheSummaryFile)
{
    std::mt19937 g(7);
    // Sizes just under, at and over multiples of 8 and 64, plus 0, for which the loop below flips
    // nothing.
    for (std::size_t tamanho : {0u, 1u, 7u, 8u, 63u, 64u, 65u, 71u, 72u, 135u, 200u}) {
        SCOPED_TRACE(tamanho);
        std::string bytes(tamanho, '\0');
        for (char &c : bytes)
            c = static_cast<char>(g());
        const std::uint64_t soma = Soma_Resumo(bytes.data(), bytes.size());
        // Each bit is flipped and then flipped back, so each flip is checked alone against the
        // untouched sum.
        for (std::size_t i = 0; i < tamanho * 8; ++i) {
            bytes[i / 8] = static_cast<char>(bytes[i / 8] ^ (1 << (i % 8)));
            EXPECT_NE(Soma_Resumo(bytes.data(), bytes.size()), soma) << "bit " << i;
            bytes[i / 8] = static_cast<char>(bytes[i / 8] ^ (1 << (i % 8)));
        }
    }

    grava(logAleatorio(g, 300));
    ASSERT_EQ(rh::Abre(log_, rva(), pasta_).estado, rh::Estado::Ok);
    QByteArray arquivo = conteudo(rh::Arquivo_Cache(pasta_, log_, rva()));
    Resumo r;
    // The file as saved must read back with no failure before the flips mean anything.
    ASSERT_EQ(Le_Resumo(arquivo.constData(), static_cast<std::size_t>(arquivo.size()), r), Falha_Resumo::Nenhuma);
    // Every bit of the whole file, header, buckets and checksum alike, must make the read fail; r
    // is reused for each read.
    for (int i = 0; i < arquivo.size() * 8; ++i) {
        arquivo[i / 8] = static_cast<char>(arquivo[i / 8] ^ (1 << (i % 8)));
        EXPECT_NE(Le_Resumo(arquivo.constData(), static_cast<std::size_t>(arquivo.size()), r), Falha_Resumo::Nenhuma)
            << "bit " << i;
        arquivo[i / 8] = static_cast<char>(arquivo[i / 8] ^ (1 << (i % 8)));
    }
}

TEST_F(ResumoTest, ALogAppendedToWhileBuildingIsSummarizedUpToAWholeLineThenExtended)
{
    std::mt19937 g(31);
    // Long enough that the build goes through several blocks, so aposBloco runs at least twice.
    const QByteArray log = logAleatorio(g, 60000);   // several blocks
    const QByteArray mais = logAleatorio(g, 3000);
    grava(log);
    int blocos = 0;
    rh::Opcoes o;
    o.partes = 1;
    // Runs after each block of the build: the first call appends a half and 5 bytes, the second
    // the rest, so both writes land while the build runs.
    o.aposBloco = [&] {
        // Appended in two writes, the first ending inside a line.
        if (++blocos == 1)
            grava(mais.left(mais.size() / 2 + 5), QIODevice::Append);
        else if (blocos == 2)
            grava(mais.mid(mais.size() / 2 + 5), QIODevice::Append);
    };
    const rh::Resultado r = rh::Abre(log_, rva(), pasta_, o);
    // Unless two blocks ran, the second append never happened and the rest would prove nothing.
    ASSERT_GE(blocos, 2);
    ASSERT_EQ(r.estado, rh::Estado::Ok);
    // The build must cover at least the log as it was, and may take some of what was appended
    // during it.
    ASSERT_GE(r.resumo.fim, log.size());
    // The prefix up to fim must match a brute force, so fim has to fall on the end of a whole
    // line.
    comparaComLog(r, (log + mais).left(static_cast<int>(r.resumo.fim)));
    // A new open extends the saved summary to the whole log, both appends included.
    const rh::Resultado depois = rh::Abre(log_, rva(), pasta_);
    comparaComLog(depois, log + mais);
}

TEST_F(ResumoTest, ARebuildHandsOutItsLevelsCoarsestFirstEachWholeWithTheWholeIndex)
{
    std::mt19937 g(41);
    const QByteArray log = logAleatorio(g, 8000);
    grava(log);
    const Niveis esperado = forcaBruta(log);
    for (int partes : {1, 3}) {
        SCOPED_TRACE(partes);
        std::vector<Resumo> vistos;
        rh::Opcoes o;
        o.partes = partes;
        // Each summary handed out is copied, since the build goes on after the call.
        o.nivelPronto = [&](const Resumo &r) { vistos.push_back(r); };
        const rh::Resultado r = rh::Atualiza(log_, rva(), Resumo{}, o);
        comparaComLog(r, log);
        EXPECT_EQ(r.resumo.prontoDesde, 0u);
        // One call per level but the finest, coarsest first: with three levels, two calls with
        // prontoDesde 2 then 1, and the result with 0.
        ASSERT_EQ(vistos.size(), static_cast<std::size_t>(NIVEIS_RESUMO - 1));
        for (std::size_t k = 0; k < vistos.size(); ++k) {
            const Resumo &v = vistos[k];
            ASSERT_EQ(v.prontoDesde, NIVEIS_RESUMO - 1 - k);
            for (std::size_t l = 0; l < NIVEIS_RESUMO; ++l)
                for (std::size_t s = 0; s < 3; ++s) {
                    const std::vector<Balde> &b = v.niveis[l][s];
                    // Levels below prontoDesde are not built yet and must be empty; each level at
                    // or above it must already equal the brute force.
                    if (l < v.prontoDesde) {
                        EXPECT_TRUE(b.empty()) << "level " << l;
                        continue;
                    }
                    ASSERT_EQ(b.size(), esperado[l][s].size()) << "level " << l << " sensor " << s;
                    for (std::size_t i = 0; i < b.size(); ++i)
                        ASSERT_EQ(texto(b[i]), texto(esperado[l][s][i])) << "level " << l << " sensor " << s;
                }
            EXPECT_EQ(v.amostras, r.resumo.amostras);
            EXPECT_EQ(v.fim, r.resumo.fim);
            // Each part-built summary already carries the whole index, so the raw samples can be
            // reached from it.
            ASSERT_EQ(v.indice.size(), r.resumo.indice.size());
            // The raw samples nearest to a time, read through the coarser
            // level and the index, are those the whole summary finds.
            std::uniform_real_distribution<double> quando(1.7e9, 1.7e9 + 86400.0 * 2);
            for (int i = 0; i < 12; ++i) {
                const double t = quando(g);
                // The nearest sample of sensor 1 to t, found once through the part-built summary
                // and once through the whole one.
                const auto a = Amostra_Proxima_Log(log_, v, 1, t), b = Amostra_Proxima_Log(log_, r.resumo, 1, t);
                ASSERT_EQ(a.has_value(), b.has_value()) << std::fixed << t;
                if (a)
                    EXPECT_TRUE(a->key == b->key && a->value == b->value) << std::fixed << t;
            }
        }
        // A summary handed out before its finer levels is never extended:
        // given back, it is built again whole.
        const rh::Resultado de = rh::Atualiza(log_, rva(), vistos.front());
        EXPECT_TRUE(de.construido);
        comparaComLog(de, log);
    }
    // Extending a whole summary hands out nothing part-built.
    grava(logAleatorio(g, 50), QIODevice::Append);
    int chamadas = 0;
    rh::Opcoes o;
    o.nivelPronto = [&](const Resumo &) { ++chamadas; };
    // Abre gives a whole summary; extending it by the 50 cycles appended must not rebuild and must
    // not call nivelPronto.
    const rh::Resultado r = rh::Atualiza(log_, rva(), rh::Abre(log_, rva(), pasta_).resumo, o);
    EXPECT_FALSE(r.construido);
    EXPECT_EQ(chamadas, 0);
}

TEST_F(ResumoTest, ASingleSampleSpikeIsTheMaximumOfItsBucketAtEveryLevel)
{
    QByteArray log;
    const double t0 = 1.7e9;
    const double pico = t0 + 86400.0 * 5 + 1234.5;
    // Ten days of register 29 every 10 s with value 400, and one value of 1500 between two of
    // those samples.
    for (double t = t0; t < t0 + 86400.0 * 10; t += 10.0) {
        log += Registro_Temperatura(3, 29, 400, t) + '\n';
        if (t < pico && t + 10.0 > pico)
            log += Registro_Temperatura(3, 29, 1500, pico) + '\n';
    }
    grava(log);
    const rh::Resultado r = rh::Abre(log_, rva(), pasta_);
    ASSERT_EQ(r.estado, rh::Estado::Ok);
    for (int l = 0; l < NIVEIS_RESUMO; ++l) {
        int picos = 0;
        for (const Balde &b : r.resumo.niveis[static_cast<std::size_t>(l)][0]) {
            // Only the bucket holding the spike's time at this level may show it.
            const bool contem = b.indice == Balde_De(pico, LARGURA_RESUMO[static_cast<std::size_t>(l)]);
            // A raw 400 reads back as 40.0 and a raw 1500 as 150.0, so every bucket but one has
            // the flat maximum.
            EXPECT_EQ(b.maximo, contem ? 150.0f : 40.0f) << "level " << l;
            picos += contem;
        }
        // Exactly one bucket per level holds the spike, so it is neither lost nor spread.
        EXPECT_EQ(picos, 1) << "level " << l;
    }
}

TEST_F(ResumoTest, AMalformedSampleOrAMissingLogGivesNoSummary)
{
    grava(Registro_Temperatura(3, 29, 400, 1.7e9) + "\nA3,R30,Vx,T1700000001.0\n");
    rh::Resultado r = rh::Abre(log_, rva(), pasta_);
    EXPECT_EQ(r.estado, rh::Estado::Malformado);
    EXPECT_EQ(r.linhaMalformada, 2);
    // A malformed log leaves no summary file.
    EXPECT_FALSE(QFile::exists(rh::Arquivo_Cache(pasta_, log_, rva())));
    // A path with no file gives Sem_Arquivo.
    r = rh::Abre(dir_.path() + "/nada", rva(), pasta_);
    EXPECT_EQ(r.estado, rh::Estado::Sem_Arquivo);
}

} // namespace

// ------------------------------------------------------------------ the plot

namespace {

// The plot widgets need an application; offscreen.
class Aplicacao : public ::testing::Environment {
public:
    // The platform is chosen before the QApplication is built, so the widgets need no display.
    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static, because Qt requires argc and argv to stay valid for the whole life of the
        // application object.
        static int argc = 1;
        static char nome[] = "tst_resumo_historico";
        static char *argv[] = {nome, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    // The application is destroyed after the last test, when the environment is torn down.
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};
// Registered during static initialization, so the application exists before any test; gtest takes
// ownership of the environment.
const auto *const aplicacao = ::testing::AddGlobalTestEnvironment(new Aplicacao);

class PlotResumoTest : public ResumoTest {
protected:
    static constexpr double T0 = 1.7e9;
    // Seven seconds after a 20 s step, so the spike falls between two regular samples of sensor 1.
    static constexpr double PICO = T0 + 86400.0 * 5 + 3 * 3600.0 + 7.0;         // one sample of sensor 1
    // Two hours at the start of day seven in which no record is written.
    static constexpr double LACUNA_DE = T0 + 86400.0 * 7, LACUNA_ATE = LACUNA_DE + 7200.0;   // nothing read

    void SetUp() override
    {
        ResumoTest::SetUp();
        // Twelve days of the three sensors every 20 s, in order, a spike and a hole.
        QByteArray log;
        std::mt19937 g(5);
        std::uniform_int_distribution<int> v(350, 450);
        // Twelve days at 20 s is 51840 steps, 360 of them skipped by the hole.
        for (double t = T0; t < T0 + 86400.0 * 12; t += 20.0) {
            if (t >= LACUNA_DE && t < LACUNA_ATE)
                continue;
            for (int s = 0; s < 3; ++s)
                log += Registro_Temperatura(3, 29 + s, v(g), t) + '\n';
            if (t < PICO && t + 20.0 > PICO)
                log += Registro_Temperatura(3, 29, 1500, PICO) + '\n';
        }
        grava(log);
        // The reference: the same log loaded whole, against which cursor, points and CSV are
        // compared.
        todo_.carrega(log_);
        plot_ = std::make_unique<Draw_Run_Plot>(Modelo_RVA(), config_);
        plot_->setLimiteResumo(0);
        plot_->Set_path(log_);
        plot_->historico()->resize(1200, 700);
        plot_->historico()->setViewport(QRect(0, 0, 1200, 700));   // never shown: no resize event
        plot_->historico()->replot(QCustomPlot::rpImmediateRefresh);
        plot_->clickMethod(COM_RS485);
        // The fixture waits for the load that clickMethod starts, so each test begins with the
        // summary in place.
        plot_->esperaCarga();
    }
    // The drawn points of sensor n (1-based) with the range at [de, ate].
    std::vector<QCPGraphData> desenho(int n, double de, double ate)
    {
        plot_->historico()->xAxis->setRange(de, ate);
        const QCPGraphDataContainer &d = *plot_->curvaLog(n)->data();
        return std::vector<QCPGraphData>(d.constBegin(), d.constEnd());
    }

    Historico_Temperatura todo_{Formato_Modelo(Modelo_RVA())};   // the same log loaded whole
    const Config_Comunicacao config_;   // built-in settings, no file
    std::unique_ptr<Draw_Run_Plot> plot_;
};

// An empty vector gives −1e300, so a curve with no points fails the spike check instead of
// passing.
double maximo(const std::vector<QCPGraphData> &v)
{
    double m = -1e300;
    for (const QCPGraphData &d : v)
        m = std::max(m, d.value);
    return m;
}

TEST_F(PlotResumoTest, TheSpikeStaysAtEveryZoomGapsStayEmptyAndZoomedInTheRawSamplesAreDrawn)
{
    ASSERT_TRUE(plot_->resumo());
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(todo_.serie(n - 1)->size() > 0 && plot_->curvaLog(n)->data()->size() > 0);
    const struct {
        const char *nome;
        double meiaJanela;   // seconds either side of the spike
        qint64 brutoAte;     // bytes of raw records still drawn as they are
        // Twelve days at six 4 h buckets a day is 72 buckets, allowed as 2 × 72 + 8; the hour's
        // 3600 / 20 = 180 raw samples are allowed 182.
        std::size_t maisPontos;   // at most this many points drawn
    } zooms[] = {
        {"a year: 4 h buckets", 86400.0 * 180, 0, 2 * 12 * 6 + 8},
        {"twelve days: 15 min buckets", 86400.0 * 6, 0, 2 * 12 * 96 + 8},
        {"a day: 1 min buckets", 43200.0, 0, 2 * 1440 + 8},
        {"an hour: raw samples", 1800.0, Draw_Run_Plot::BRUTO_ATE, 182},
    };
    for (const auto &z : zooms) {
        SCOPED_TRACE(z.nome);
        // 0 keeps every coarse zoom drawn from buckets; BRUTO_ATE lets the hour be drawn from raw
        // records.
        plot_->setBrutoAte(z.brutoAte);
        const std::vector<QCPGraphData> v = desenho(1, PICO - z.meiaJanela, PICO + z.meiaJanela);
        EXPECT_EQ(maximo(v), 150.0);
        // Between a third of the limit and the limit: enough points to be the level expected, not
        // too many for it.
        EXPECT_LE(v.size(), z.maisPontos);
        EXPECT_GT(v.size(), z.maisPontos / 3);
        plot_->historico()->replot(QCustomPlot::rpImmediateRefresh);
    }
    // Zoomed in, exactly the raw samples of the range.
    const std::vector<QCPGraphData> hora = desenho(2, PICO - 1800, PICO + 1800);
    std::vector<std::pair<double, double>> esperado, visto;
    for (const QCPGraphData &d : *todo_.serie(1))
        if (d.key >= PICO - 1800 && d.key <= PICO + 1800)
            esperado.emplace_back(d.key, d.value);
    for (const QCPGraphData &d : hora)
        visto.emplace_back(d.key, d.value);
    EXPECT_EQ(visto, esperado);
    // The hole stays empty from a bucket level: no point inside it.
    plot_->setBrutoAte(0);
    // At a bucket level, only points more than 60 s inside the hole count as a failure.
    for (const QCPGraphData &d : desenho(3, LACUNA_DE - 43200, LACUNA_ATE + 43200))
        EXPECT_FALSE(d.key > LACUNA_DE + 60 && d.key < LACUNA_ATE - 60) << std::fixed << d.key;
}

TEST_F(PlotResumoTest, AFirstOpenDrawsTheCoarsestLevelWhileTheFinerOnesAreStillMerged)
{
    // No summary cached: built as at the first open of a big log.
    ASSERT_TRUE(QFile::remove(rh::Arquivo_Cache(pasta_, log_, rva())));
    Draw_Run_Plot plot(Modelo_RVA(), config_);
    plot.setLimiteResumo(0);
    plot.Set_path(log_);
    plot.historico()->resize(1200, 700);
    plot.historico()->setViewport(QRect(0, 0, 1200, 700));
    plot.historico()->replot(QCustomPlot::rpImmediateRefresh);
    const auto pontos = [&plot](int n) {
        const QCPGraphDataContainer &d = *plot.curvaLog(n)->data();
        return std::vector<QCPGraphData>(d.constBegin(), d.constEnd());
    };
    struct Visto {
        int nivel;
        bool carregando;
        std::size_t prontoDesde;
        double maximo;
    };
    std::vector<Visto> vistos;
    // Runs at each level drawn, recording the level, whether the load is still running, the
    // summary's built levels, and the sensor 1 maximum drawn.
    QObject::connect(&plot, &Draw_Run_Plot::nivelDesenhado, [&](int nivel) {
        vistos.push_back({nivel, plot.carregando(), plot.resumo()->prontoDesde, maximo(pontos(1))});
        // On the first level only: the raw cursor value at the spike, then a zoom to the hour
        // around it while the finer levels are still being built.
        if (vistos.size() == 1) {
            // The coarse plot is usable: a cursor reads the raw spike, and the
            // user zooms to the hour around it.
            const std::optional<QCPGraphData> a = plot.amostraEm()(1, PICO);
            EXPECT_TRUE(a && a->key == PICO && a->value == 150.0);
            plot.historico()->xAxis->setRange(PICO - 1800, PICO + 1800);
        }
    });
    plot.clickMethod(COM_RS485);
    // The load runs in the background: clickMethod returns before it ends.
    EXPECT_TRUE(plot.carregando());
    plot.esperaCarga();
    // One signal per level drawn, coarsest first, the last one ending the load.
    ASSERT_EQ(vistos.size(), 3u);
    for (std::size_t k = 0; k < vistos.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(vistos[k].nivel, NIVEIS_RESUMO - 1 - static_cast<int>(k));
        EXPECT_EQ(vistos[k].prontoDesde, NIVEIS_RESUMO - 1 - k);
        EXPECT_EQ(vistos[k].carregando, k + 1 < vistos.size());   // the last is the end of the load
        EXPECT_EQ(vistos[k].maximo, 150.0);
    }
    // The finer levels kept the hour the user went to, drawn from the raw samples.
    EXPECT_EQ(plot.historico()->xAxis->range().lower, PICO - 1800);
    std::vector<std::pair<double, double>> esperado, visto;
    for (const QCPGraphData &d : *todo_.serie(0))
        if (d.key >= PICO - 1800 && d.key <= PICO + 1800)
            esperado.emplace_back(d.key, d.value);
    for (const QCPGraphData &d : pontos(1))
        visto.emplace_back(d.key, d.value);
    EXPECT_EQ(visto, esperado);
    // The same sample count as the fixture's plot, which loaded from the cached summary.
    EXPECT_EQ(plot.resumo()->amostras, plot_->resumo()->amostras);
}

TEST_F(PlotResumoTest, ALogReplacedOrRewrittenIsSummarizedAgainInTheBackgroundNotOnTheWindowsThread)
{
    ASSERT_TRUE(plot_->resumo());
    const QByteArray log = conteudo(log_);
    const struct {
        const char *nome;
        bool novoArquivo;   // else rewritten in place (the same inode)
        QByteArray bytes;
    } casos[] = {
        {"replaced by a file of the same size", true, QByteArray(log).replace("V4", "V5")},
        {"rewritten in place, shorter", false, log.left(log.size() * 2 / 3)},
        {"appended to a little (read here)", false, log + Registro_Temperatura(3, 29, 777, T0 + 86400.0 * 13) + '\n'},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.novoArquivo)
            QFile::remove(log_);
        grava(c.bytes);
        plot_->clickMethod(COM_RS485);
        // Only the third case starts with the old log and is longer: that one is extended on the
        // window's thread, the others reloaded in the background.
        const bool acrescimo = c.bytes.startsWith(log) && c.bytes.size() > log.size();
        EXPECT_EQ(plot_->carregando(), !acrescimo);
        plot_->esperaCarga();
        ASSERT_TRUE(plot_->resumo());
        // A whole load of the log as it now is gives the sample count the summary must match.
        Historico_Temperatura todo{Formato_Modelo(Modelo_RVA())};
        todo.carrega(log_);
        long long n = 0;
        for (int s = 0; s < 3; ++s)
            n += todo.serie(s)->size();
        EXPECT_EQ(plot_->resumo()->amostras, n);
        // fim must stop at the end of the last whole line of the new bytes.
        EXPECT_EQ(plot_->resumo()->fim, linhasInteiras(c.bytes).size());
        // The original log restored and reloaded, so the next case starts from the same state.
        grava(log);   // as it was, for the next case
        plot_->clickMethod(COM_RS485);
        plot_->esperaCarga();
    }
}

TEST_F(PlotResumoTest, CursorAndCsvGiveTheRawValuesAsTheWholeLoadDoes)
{
    ASSERT_TRUE(plot_->resumo());
    const Amostra_Em doLog = plot_->amostraEm();
    // Times before the first sample, on and between samples, at the spike, around and inside the
    // hole, and at and after the last sample, T0 + 12 days − 20 s.
    std::vector<double> ts = {T0 - 1, T0, T0 + 9.99, T0 + 10, T0 + 10.01, PICO, PICO - 0.5, LACUNA_DE - 20, LACUNA_DE + 100,
                              LACUNA_DE + 3599, LACUNA_DE + 3601, LACUNA_ATE - 1, T0 + 86400.0 * 12 - 20,
                              T0 + 86400.0 * 12 - 19, T0 + 86400.0 * 12 + 5};
    std::mt19937 g(3);
    for (int i = 0; i < 40; ++i)
        ts.push_back(std::uniform_real_distribution<double>(T0 - 100, T0 + 86400.0 * 12 + 100)(g));
    for (double t : ts)
        for (int n = 1; n <= 3; ++n) {
            // The cursor read through the summary against the nearest sample of the whole series;
            // both or neither must find one.
            const std::optional<QCPGraphData> a = doLog(n, t), b = Amostra_Proxima(*todo_.serie(n - 1), t);
            ASSERT_EQ(a.has_value(), b.has_value()) << std::fixed << t << " S" << n;
            if (a) {
                EXPECT_EQ(a->key, b->key) << std::fixed << t << " S" << n;
                EXPECT_EQ(a->value, b->value) << std::fixed << t << " S" << n;
            }
        }

    // The CSV streamed from the log in parts of about a megabyte (each
    // holding back its last time stamp) is the whole load's, byte for byte.
    const Resumo &r = *plot_->resumo();
    // The whole log with 10 s and a day of margin, and a range from a day before the spike to 3 h
    // after it.
    for (const auto &[t0, t1] : {std::pair<double, double>{T0 - 10, T0 + 86400.0 * 13}, {PICO - 86400.0, PICO + 3 * 3600.0}}) {
        QBuffer doTodo, doArquivo;
        doTodo.open(QIODevice::WriteOnly);
        doArquivo.open(QIODevice::WriteOnly);
        const long long a = Exporta_CSV(todo_, {1, 3}, t0, t1, doTodo);
        int partes = 0;
        // The progress callback counts the parts and always goes on.
        const long long b = Exporta_CSV_Log(log_, r, {1, 3}, t0, t1, doArquivo, [&](qint64, qint64) { return ++partes > 0; }, 1);
        EXPECT_GT(a, 1000);
        EXPECT_EQ(b, a);
        // More than one part shows the export was streamed, not read in a single pass.
        EXPECT_GT(partes, 1);
        // The export must produce the same bytes as the whole load's, as well as the same count.
        EXPECT_TRUE(doArquivo.data() == doTodo.data());
    }
    QBuffer cancelado;
    cancelado.open(QIODevice::WriteOnly);
    // A callback returning false at once stops the export, and Exporta_CSV_Log returns −2.
    EXPECT_EQ(Exporta_CSV_Log(log_, r, {1}, T0, T0 + 86400.0 * 12, cancelado, [](qint64, qint64) { return false; }, 1), -2);
}

} // namespace
