// SPDX-License-Identifier: GPL-3.0-or-later
// The plots' time axis, the temperature log reader and the history series
// built from it (whole and incremental loads), and what the measuring cursor
// and the CSV export read from the series.
#include "DateAxisItem.h"
#include "Draw_Run_Plot.h"
#include "Historico_Temperatura.h"
#include "Medicao.h"
#include "Registro_Temperatura.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sys/resource.h>
#include <ctime>
#include <functional>
#include <random>
#include <tuple>

// Readable failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Central European time with its daylight-saving rule, spelled out so the
// test needs no time-zone database.
const char *const ZONA = "CET-1CEST,M3.5.0,M10.5.0/3";

class ZonaFixa : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("TZ", ZONA, 1);
        tzset();
    }
};
const auto *const zona = ::testing::AddGlobalTestEnvironment(new ZonaFixa);

// Seconds since the epoch of a local wall-clock time (in ZONA).
double local(int ano, int mes, int dia, int h = 0, int m = 0, double s = 0)
{
    std::tm tm{};
    tm.tm_year = ano - 1900;
    tm.tm_mon = mes - 1;
    tm.tm_mday = dia;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm)) + s;
}

QLocale portugues() { return QLocale(QLocale::Portuguese, QLocale::Brazil); }

std::tm partes(double t)
{
    const std::time_t s = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&s, &tm);
    return tm;
}

// ------------------------------------------------------------------ time axis

struct CasoEixo {
    const char *nome;
    double min, max;
    int pixels;
    double spacing;
    std::vector<double> ticks;
    std::vector<QString> labels;
};

TEST(DateAxisItemTest, StepRowsThinningAndLabels)
{
    const double t0 = local(2024, 3, 5, 14, 30, 3.4);
    const double sem = local(2024, 3, 5, 13, 0);
    const std::vector<CasoEixo> casos = {
        {"a full live plot (25 s): every 10 s on :x0", t0, t0 + 25, 600, 10,
         {local(2024, 3, 5, 14, 30, 10), local(2024, 3, 5, 14, 30, 20)}, {"14:30:10", "14:30:20"}},
        {"20.5 s: still the 10-second row", t0, t0 + 20.5, 600, 10,
         {local(2024, 3, 5, 14, 30, 10), local(2024, 3, 5, 14, 30, 20)}, {"14:30:10", "14:30:20"}},
        {"a week and an hour on 400 px: 7 midnights, every 2nd kept", sem, sem + 7 * 86400 + 3600, 400, 86400,
         {local(2024, 3, 6), local(2024, 3, 8), local(2024, 3, 10), local(2024, 3, 12)},
         {"mar/06", "mar/08", "mar/10", "mar/12"}},
        {"over two years: 1 January of the years strictly between", local(2021, 6, 1), local(2024, 2, 1), 800,
         31622400, {local(2022, 1, 1), local(2023, 1, 1)}, {"2022", "2023"}},
        {"three hours: whole hours", local(2024, 3, 5, 9, 15), local(2024, 3, 5, 12, 15), 800, 3600,
         {local(2024, 3, 5, 10), local(2024, 3, 5, 11), local(2024, 3, 5, 12)},
         {"mar/05-10h", "mar/05-11h", "mar/05-12h"}},
        {"half an hour: tens of minutes", local(2024, 3, 5, 9, 15), local(2024, 3, 5, 9, 45), 800, 600,
         {local(2024, 3, 5, 9, 20), local(2024, 3, 5, 9, 30), local(2024, 3, 5, 9, 40)}, {"09:20", "09:30", "09:40"}},
        {"four months: first days of the months", local(2024, 1, 10), local(2024, 5, 10), 800, 2678400,
         {local(2024, 2, 1), local(2024, 3, 1), local(2024, 4, 1), local(2024, 5, 1)},
         {"2024 fev", "2024 mar", "2024 abr", "2024 mai"}},
    };
    for (const CasoEixo &c : casos) {
        SCOPED_TRACE(c.nome);
        DateAxisItem eixo;
        const DateAxisItem::Nivel n = eixo.tickValues(c.min, c.max, c.pixels);
        EXPECT_FALSE(n.propria);
        EXPECT_EQ(n.spacing, c.spacing);
        EXPECT_EQ(std::vector<double>(n.ticks.begin(), n.ticks.end()), c.ticks);
        const QStringList labels = DateAxisItem::tickStrings(n.ticks, n.spacing, portugues());
        EXPECT_EQ(std::vector<QString>(labels.begin(), labels.end()), c.labels);
    }
}

TEST(DateAxisItemTest, ExactlyTwentySecondsTakesTheOneSecondRow)
{
    DateAxisItem eixo;
    const double t0 = local(2024, 3, 5, 14, 30, 3.4);
    const DateAxisItem::Nivel n = eixo.tickValues(t0, t0 + 20, 2000);
    EXPECT_EQ(n.spacing, 1);
    ASSERT_EQ(n.ticks.size(), 20);   // 14:30:03 ... 14:30:22; 14:30:23 excluded
    EXPECT_EQ(n.ticks.first(), local(2024, 3, 5, 14, 30, 3));
    EXPECT_EQ(n.ticks.last(), local(2024, 3, 5, 14, 30, 22));
    EXPECT_EQ(DateAxisItem::tickStrings({n.ticks.first()}, 1), QStringList{"14:30:03"});

    // The same range on 400 px (5 labels): every 4th second from the first.
    const DateAxisItem::Nivel fino = eixo.tickValues(t0, t0 + 20, 400);
    ASSERT_EQ(fino.ticks.size(), 5);
    EXPECT_EQ(fino.ticks[1] - fino.ticks[0], 4);
}

TEST(DateAxisItemTest, UnderTwoSecondsTheNumberTickerDecidesAndLabelsShowMicroseconds)
{
    DateAxisItem eixo;
    const double t0 = local(2024, 3, 5, 14, 30, 3);
    EXPECT_TRUE(eixo.tickValues(t0, t0 + 1.5, 800).propria);
    EXPECT_EQ(DateAxisItem::tickStrings({t0 + 0.25, t0 + 0.5}, 0.25), (QStringList{"[+250000ms]", "[+500000ms]"}));

    // Through the plot's own entry point: ticks from the number ticker, labels ours.
    QVector<double> ticks;
    QVector<QString> labels;
    eixo.generate(QCPRange(t0, t0 + 1.5), QLocale::c(), QLatin1Char('g'), 6, ticks, nullptr, &labels);
    ASSERT_FALSE(ticks.isEmpty());
    ASSERT_EQ(labels.size(), ticks.size());
    for (const QString &l : labels)
        EXPECT_TRUE(l.startsWith("[+") && l.endsWith("ms]")) << l.toStdString();
    EXPECT_TRUE(DateAxisItem::tickStrings({}, 10).isEmpty());
}

// The plot hands its locale to the axis: a Portuguese plot names months in
// Portuguese, whatever the C library's language.
TEST(DateAxisItemTest, MonthNamesFollowThePlotsLocale)
{
    DateAxisItem eixo;
    QVector<double> ticks;
    QVector<QString> labels;
    eixo.generate(QCPRange(local(2026, 11, 28), local(2026, 12, 4)), portugues(), QLatin1Char('g'), 6, ticks, nullptr,
                  &labels);
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_TRUE(labels.contains("dez/02")) << QStringList(labels.toList()).join(' ').toStdString();
    EXPECT_TRUE(labels.contains("nov/30")) << QStringList(labels.toList()).join(' ').toStdString();
    labels.clear();
    eixo.generate(QCPRange(local(2026, 11, 28), local(2026, 12, 4)), QLocale::c(), QLatin1Char('g'), 6, ticks, nullptr,
                  &labels);
    EXPECT_TRUE(labels.contains("Dec/02")) << QStringList(labels.toList()).join(' ').toStdString();
}

TEST(DateAxisItemTest, DaylightSavingChangesKeepTicksOnLocalBoundaries)
{
    DateAxisItem eixo;
    // Days across the spring change (31 March 2024, 02:00 -> 03:00): the day
    // that lost an hour is 23 h long between its midnights.
    const DateAxisItem::Nivel dias = eixo.tickValues(local(2024, 3, 29, 12), local(2024, 4, 2, 12), 800);
    ASSERT_EQ(dias.ticks.size(), 4);
    EXPECT_EQ(dias.ticks[1] - dias.ticks[0], 86400);
    EXPECT_EQ(dias.ticks[2] - dias.ticks[1], 82800);
    EXPECT_EQ(dias.ticks[3] - dias.ticks[2], 86400);
    for (double t : dias.ticks) {
        const std::tm tm = partes(t);
        EXPECT_EQ(tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec, 0);
    }

    // Hours across the change: 02:00 does not exist, so 01:00 is followed by
    // 03:00, one real hour later, and no position comes twice.
    const DateAxisItem::Nivel horas = eixo.tickValues(local(2024, 3, 31, 0, 30), local(2024, 3, 31, 5, 30), 800);
    EXPECT_EQ(DateAxisItem::tickStrings(horas.ticks, horas.spacing, portugues()),
              (QStringList{"mar/31-01h", "mar/31-03h", "mar/31-04h", "mar/31-05h"}));
    EXPECT_EQ(horas.ticks[1] - horas.ticks[0], 3600);
}

TEST(DateAxisItemTest, ARangeBeyondTheCalendarFallsBackToTheLastGoodOne)
{
    DateAxisItem eixo;
    // At first the last good range is 0 ... 0: the number ticker's.
    EXPECT_TRUE(eixo.tickValues(1e300, 2e300, 800).propria);

    const double t0 = local(2024, 3, 5, 14, 30, 3.4);
    const DateAxisItem::Nivel bom = eixo.tickValues(t0, t0 + 25, 800);
    const DateAxisItem::Nivel fora = eixo.tickValues(-1e300, std::nan(""), 800);
    EXPECT_EQ(fora.spacing, bom.spacing);
    EXPECT_EQ(fora.ticks, bom.ticks);
    EXPECT_EQ(DateAxisItem::tickStrings({1e300, t0}, 1), (QStringList{QString(), "14:30:03"}));
}

// ------------------------------------------------------------------ log reader

// One record as the temperature log writer makes it.
QByteArray registro(int endereco, int reg, int valor, double t)
{
    return Registro_Temperatura(endereco, reg, valor, t) + '\n';
}

std::vector<std::vector<std::pair<double, double>>> pontos(const Historico_Temperatura &h)
{
    std::vector<std::vector<std::pair<double, double>>> v(static_cast<std::size_t>(h.sensores()));
    for (int n = 0; n < h.sensores(); ++n)
        for (const QCPGraphData &d : *h.serie(n))
            v[static_cast<std::size_t>(n)].emplace_back(d.key, d.value);
    return v;
}

void grava(const QString &caminho, const QByteArray &bytes, QIODevice::OpenMode modo = QIODevice::WriteOnly)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(modo));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST(LeitorHistoricoTest, RegisterTokensFromTheModelDescription)
{
    EXPECT_EQ(Formato_Modelo(Modelo_RVA()).registros, (std::array<int, 9>{29, 30, 31}));
    EXPECT_EQ(Formato_Modelo(Modelo_RVB()).registros, (std::array<int, 9>{29, 30, 31, 32}));
    EXPECT_EQ(Formato_Modelo(Modelo_RVC()).registros, (std::array<int, 9>{100, 101, 102, 103, 104, 105, 106, 107, 108}));
    EXPECT_EQ(Formato_Modelo(Modelo_RVC()).tempOffset, 1000);
}

TEST(LeitorHistoricoTest, SamplesOfTheWritersRecords)
{
    struct Caso {
        const char *nome;
        const Modelo_Rele &modelo;
        QByteArray bytes;
        int sensor;   // 1-based; 0: no sample
        double t, y;
    };
    const double t = 1700000000.125, u = 1700000000.75;
    const std::vector<Caso> casos = {
        {"RVA R29 V235", Modelo_RVA(), registro(3, 29, 235, t), 1, t, 23.5},
        {"RVA R31 V1000", Modelo_RVA(), registro(3, 31, 1000, u), 3, u, 100.0},
        {"RVA R28 is not a temperature", Modelo_RVA(), registro(3, 28, 235, t), 0, 0, 0},
        {"RVA R32 is not a temperature", Modelo_RVA(), registro(3, 32, 235, t), 0, 0, 0},
        {"RVB R32 is sensor 4", Modelo_RVB(), registro(5, 32, 412, t), 4, t, 41.2},
        {"RVC R105 V1253, with the offset", Modelo_RVC(), registro(7, 105, 1253, t), 6, t, 25.3},
        {"RVC R100 V750: below zero", Modelo_RVC(), registro(7, 100, 750, t), 1, t, -25.0},
        {"CR LF line ends", Modelo_RVA(), "A3  ,R30  ,V240  ,T1700000000.5      \r\n", 2, 1700000000.5, 24.0},
        {"R029 is not R29", Modelo_RVA(), "A3,R029,V235,T1700000000.5\n", 0, 0, 0},
        {"blank and short lines", Modelo_RVA(), "\n   \nA3\n", 0, 0, 0},
        {"every V and T removed", Modelo_RVA(), "A3,R29,VV2V35,TT17000T00000.0\n", 1, 1700000000.0, 23.5},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<std::tuple<int, double, double>> vistos;
        const Resultado_Leitura r = Le_Historico(c.bytes.constData(), static_cast<std::size_t>(c.bytes.size()),
                                                 Formato_Modelo(c.modelo), [&](int s, double x, double y) {
                                                     vistos.emplace_back(s + 1, x, y);
                                                 });
        EXPECT_FALSE(r.malformado);
        EXPECT_EQ(r.consumidos, static_cast<std::size_t>(c.bytes.size()));
        if (c.sensor == 0) {
            EXPECT_TRUE(vistos.empty());
        } else {
            ASSERT_EQ(vistos.size(), 1u);
            EXPECT_EQ(std::get<0>(vistos[0]), c.sensor);
            EXPECT_EQ(std::get<1>(vistos[0]), c.t);
            EXPECT_DOUBLE_EQ(std::get<2>(vistos[0]), c.y);
        }
    }
}

TEST(LeitorHistoricoTest, MalformedSamplesAbandonTheRead)
{
    for (const char *linha : {"A3,R30,V235\n", "A3,R30,V23x,T1700000000.0\n", "A3,R30,V,T1700000000.0\n",
                              "A3,R30,V235,T17000abc\n", "A3,R30,V235,Tnan\n", "A3,R30,V235,T\n"}) {
        SCOPED_TRACE(linha);
        const QByteArray bytes = registro(3, 29, 200, 1.7e9) + linha + registro(3, 29, 210, 1.7e9 + 1);
        int amostras = 0;
        const Resultado_Leitura r = Le_Historico(bytes.constData(), static_cast<std::size_t>(bytes.size()),
                                                 Formato_Modelo(Modelo_RVA()), [&](int, double, double) { ++amostras; });
        EXPECT_TRUE(r.malformado);
        EXPECT_EQ(r.linhaMalformada, 2);
    }
}

// The writer's records, in its own padded layout and in others the reader
// takes by other paths (without blanks, CR LF, a leading blank), give back
// the very time written: the writer prints the shortest text that reads back
// as the same double.
TEST(LeitorHistoricoTest, EveryLayoutOfARecordGivesBackTheTimeWritten)
{
    std::mt19937_64 rnd(14);
    const std::vector<std::function<double()>> tempos = {
        [&] { return std::uniform_real_distribution<double>(1e9, 4.1e9)(rnd); },                        // any double
        [&] { return 1.7e9 + static_cast<double>(rnd() % 100000000) * 0.6; },                          // a poll period
        [&] { return std::floor(std::uniform_real_distribution<double>(1e9, 4e9)(rnd)) + (rnd() % 1000) / 1000.0; },   // milliseconds
        [&] { return std::floor(std::uniform_real_distribution<double>(1e9, 4e9)(rnd)); },             // whole seconds
        [&] { return std::uniform_real_distribution<double>(1e12, 9e15)(rnd); },                        // long integer part
        [&] { return std::uniform_real_distribution<double>(0.001, 1e6)(rnd); },                        // short integer part
    };
    const Modelo_Rele *modelos[] = {&Modelo_RVA(), &Modelo_RVB(), &Modelo_RVC()};
    for (int i = 0; i < 60000; ++i) {
        const Modelo_Rele &m = *modelos[i % 3];
        const Formato_Historico f = Formato_Modelo(m);
        const int sensor = static_cast<int>(rnd() % static_cast<unsigned>(f.sensores));
        const int valor = static_cast<int>(rnd() % (i % 7 ? 2000 : 65536)) + (i % 7 ? f.tempOffset : 0);
        const int endereco = 1 + static_cast<int>(rnd() % 247);
        // Times whose digits, added up as whole part plus fraction in doubles,
        // would come out one step off: a reader taking that shortcut fails here.
        static const double dificeis[] = {20451.47690882805, 28.74184168632212, 4492.907815367485, 25.83983696214076};
        const double t = i < 12 ? dificeis[i % 4] : tempos[static_cast<std::size_t>(i) % tempos.size()]();
        const QByteArray gravado = Registro_Temperatura(endereco, f.registros[static_cast<std::size_t>(sensor)], valor, t);
        QByteArray semBrancos = gravado;
        semBrancos.replace(' ', "");
        for (const QByteArray &linha : {gravado + '\n', gravado + "\r\n", semBrancos + '\n', ' ' + gravado + '\n'}) {
            std::vector<std::tuple<int, double, double>> vistos;
            const Resultado_Leitura r = Le_Historico(linha.constData(), static_cast<std::size_t>(linha.size()), f,
                                                     [&](int s, double x, double y) { vistos.emplace_back(s, x, y); });
            ASSERT_FALSE(r.malformado) << linha.constData();
            ASSERT_EQ(vistos.size(), 1u) << linha.constData();
            ASSERT_EQ(std::get<0>(vistos[0]), sensor) << linha.constData();
            ASSERT_EQ(std::get<1>(vistos[0]), t) << linha.constData();   // exactly
            ASSERT_EQ(std::get<2>(vistos[0]), f.temperatura(valor)) << linha.constData();
        }
    }
}

// ------------------------------------------------------------------ history series

class HistoricoTest : public ::testing::Test {
protected:
    TempWorkDir dir_;
    QString arquivo_ = dir_.path() + "/LogAddress_3.RVA";

    // n cycles of the three RVA sensors from cycle `desde`, 0.6 s apart.
    static QByteArray ciclos(int desde, int n)
    {
        QByteArray b;
        for (int c = desde; c < desde + n; ++c)
            for (int s = 0; s < 3; ++s)
                b += registro(3, 29 + s, 200 + (c * 7 + s * 13) % 500, 1.7e9 + c * 0.6);
        return b;
    }
};

TEST_F(HistoricoTest, ALineBeingWrittenIsNotYetThere)
{
    grava(arquivo_, ciclos(0, 2) + "A3  ,R29  ,V2");
    Historico_Temperatura h(Formato_Modelo(Modelo_RVA()));
    ASSERT_EQ(h.carrega(arquivo_), Historico_Temperatura::Estado::Ok);
    EXPECT_EQ(h.serie(0)->size(), 2);

    // The writer finishes the record: the next reload has it.
    grava(arquivo_, "35  ,T1700000009.0      \n", QIODevice::Append);
    ASSERT_EQ(h.carrega(arquivo_), Historico_Temperatura::Estado::Ok);
    ASSERT_EQ(h.serie(0)->size(), 3);
    EXPECT_EQ((h.serie(0)->constEnd() - 1)->key, 1700000009.0);
    EXPECT_DOUBLE_EQ((h.serie(0)->constEnd() - 1)->value, 23.5);
}

TEST_F(HistoricoTest, AMalformedSampleKeepsTheLastGoodLoad)
{
    grava(arquivo_, ciclos(0, 3));
    Historico_Temperatura h(Formato_Modelo(Modelo_RVA()));
    ASSERT_EQ(h.carrega(arquivo_), Historico_Temperatura::Estado::Ok);
    const auto antes = pontos(h);

    // The tenth line names R30 but has no time: nothing of this load is taken,
    // not even the good lines before it.
    grava(arquivo_, "A3  ,R30  ,V235  \n" + ciclos(4, 1), QIODevice::Append);
    EXPECT_EQ(h.carrega(arquivo_), Historico_Temperatura::Estado::Malformado);
    EXPECT_EQ(pontos(h), antes);

    // Read whole by a fresh history: abandoned as well, series empty.
    Historico_Temperatura outro(Formato_Modelo(Modelo_RVA()));
    const Historico_Temperatura::Leitura l = Historico_Temperatura::le(outro.pedido(arquivo_));
    EXPECT_EQ(l.estado, Historico_Temperatura::Estado::Malformado);
    EXPECT_EQ(l.linhaMalformada, 10);

    // A missing file: the same.
    EXPECT_EQ(h.carrega(dir_.path() + "/nada.RVA"), Historico_Temperatura::Estado::Sem_Arquivo);
    EXPECT_EQ(pontos(h), antes);
}

TEST_F(HistoricoTest, AReloadReadsOnlyTheAppendedBytesAndMatchesAWholeLoad)
{
    // Over 2 MB, so records straddle the reader's block boundaries.
    const QByteArray inicio = ciclos(0, 20000);
    ASSERT_GT(inicio.size(), 2 << 20);
    grava(arquivo_, inicio + "A3  ,R30  ,V2");
    Historico_Temperatura h(Formato_Modelo(Modelo_RVA()));
    ASSERT_EQ(h.carrega(arquivo_), Historico_Temperatura::Estado::Ok);
    EXPECT_EQ(h.serie(1)->size(), 20000);

    grava(arquivo_, "41  ,T1700012000.0      \n" + ciclos(20001, 1000), QIODevice::Append);
    Historico_Temperatura::Leitura l = Historico_Temperatura::le(h.pedido(arquivo_));
    EXPECT_FALSE(l.inteira);
    EXPECT_LT(l.bytesLidos, 200000);
    h.aplica(std::move(l));

    Historico_Temperatura inteira(Formato_Modelo(Modelo_RVA()));
    ASSERT_EQ(inteira.carrega(arquivo_), Historico_Temperatura::Estado::Ok);
    EXPECT_EQ(pontos(h), pontos(inteira));
    EXPECT_EQ(h.serie(1)->size(), 21001);
    EXPECT_EQ(h.serie(0)->size(), 21000);
}

TEST_F(HistoricoTest, AShrunkReplacedOrRewrittenFileIsReadWhole)
{
    Historico_Temperatura h(Formato_Modelo(Modelo_RVA()));
    const struct {
        const char *nome;
        std::function<void()> muda;
    } casos[] = {
        {"shrunk", [&] { grava(arquivo_, ciclos(100, 2)); }},
        {"replaced by another file", [&] {
             grava(arquivo_ + ".novo", ciclos(200, 4));
             QFile::remove(arquivo_);
             QFile::rename(arquivo_ + ".novo", arquivo_);
         }},
        {"rewritten in place, longer", [&] {
             QFile f(arquivo_);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.write(ciclos(300, 8));
         }},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        grava(arquivo_, ciclos(0, 5));
        ASSERT_EQ(h.carrega(arquivo_), Historico_Temperatura::Estado::Ok);
        c.muda();
        Historico_Temperatura::Leitura l = Historico_Temperatura::le(h.pedido(arquivo_));
        EXPECT_TRUE(l.inteira);
        h.aplica(std::move(l));
        Historico_Temperatura inteira(Formato_Modelo(Modelo_RVA()));
        ASSERT_EQ(inteira.carrega(arquivo_), Historico_Temperatura::Estado::Ok);
        EXPECT_EQ(pontos(h), pontos(inteira));
    }
}

TEST_F(HistoricoTest, ATimeGoingBackIsPutInOrder)
{
    grava(arquivo_, registro(3, 29, 200, 1.7e9 + 10) + registro(3, 29, 210, 1.7e9 + 5) + registro(3, 29, 220, 1.7e9 + 20));
    Historico_Temperatura h(Formato_Modelo(Modelo_RVA()));
    ASSERT_EQ(h.carrega(arquivo_), Historico_Temperatura::Estado::Ok);
    EXPECT_EQ(pontos(h)[0], (std::vector<std::pair<double, double>>{{1.7e9 + 5, 21.0}, {1.7e9 + 10, 20.0}, {1.7e9 + 20, 22.0}}));
}

// A whole load read in parts, each on its own thread, gives what one read
// gives: the same samples in file order, the same end, and the same line
// reported when one is malformed, wherever the parts happen to begin.
TEST_F(HistoricoTest, AWholeLoadInPartsMatchesOneRead)
{
    QByteArray b;
    int linhas = 0;
    for (int c = 0; c < 30000; ++c) {
        const double t = 1.7e9 + c * 0.6;
        switch (c % 50) {
        case 7: b += "\n"; break;                                              // a blank line
        case 13: b += registro(3, 28, 100, t); break;                          // not a temperature
        case 21: b += Registro_Temperatura(3, 30, 301, t) + "\r\n"; break;     // CR LF
        case 33: b += "A3,R31,V" + QByteArray::number(c % 900) + ",T" + QByteArray::number(t, 'f', 1) + "\n"; break;
        default: b += registro(3, 29 + c % 3, 200 + c % 700, t); break;
        }
        ++linhas;
        if (c == 12345) {
            b += QByteArray(3 << 20, 'x') + '\n';   // longer than a read block: no record
            ++linhas;
        }
    }
    const QByteArray incompleta = "A3  ,R30  ,V2";
    grava(arquivo_, b + incompleta);

    auto carrega = [this](int partes, std::atomic<qint64> *progresso = nullptr) {
        Historico_Temperatura h(Formato_Modelo(Modelo_RVA()));
        Historico_Temperatura::Pedido p = h.pedido(arquivo_);
        p.partes = partes;
        Historico_Temperatura::Leitura l = Historico_Temperatura::le(p, progresso);
        const auto estado = l.estado;
        const long malformada = l.linhaMalformada;
        const qint64 fim = l.fim, lidos = l.bytesLidos;
        h.aplica(std::move(l));
        return std::make_tuple(estado, malformada, fim, lidos, pontos(h));
    };
    const auto umaSo = carrega(1);
    ASSERT_EQ(std::get<0>(umaSo), Historico_Temperatura::Estado::Ok);
    EXPECT_EQ(std::get<2>(umaSo), b.size());
    EXPECT_GT(std::get<4>(umaSo)[0].size(), 9000u);
    for (int partes : {2, 3, 4, 7, 64}) {
        SCOPED_TRACE(partes);
        std::atomic<qint64> progresso{0};
        const auto emPartes = carrega(partes, &progresso);
        EXPECT_EQ(std::get<0>(emPartes), Historico_Temperatura::Estado::Ok);
        EXPECT_EQ(std::get<2>(emPartes), b.size());
        EXPECT_EQ(std::get<3>(emPartes), b.size() + incompleta.size());
        EXPECT_EQ(progresso.load(), b.size() + incompleta.size());
        EXPECT_TRUE(std::get<4>(emPartes) == std::get<4>(umaSo));
    }

    // A sample without its time near the end: every split names its line.
    int corte = b.size();
    for (int k = 0; k < 201; ++k)
        corte = b.lastIndexOf('\n', corte - 1);
    ++corte;   // the start of the 200th line from the end
    const int antes = b.left(corte).count('\n');
    grava(arquivo_, b.left(corte) + "A3  ,R30  ,V235  \n" + b.mid(corte));
    for (int partes : {1, 2, 3, 5, 64}) {
        SCOPED_TRACE(partes);
        const auto r = carrega(partes);
        EXPECT_EQ(std::get<0>(r), Historico_Temperatura::Estado::Malformado);
        EXPECT_EQ(std::get<1>(r), antes + 1);
    }
    EXPECT_EQ(linhas, b.count('\n'));
}

// A whole load of `arquivo` in `partes` parts with the address space capped
// `mb` megabytes above what the process uses: 0 where the load said
// Sem_Memoria and left the series empty. For a child process: the cap stays.
int cargaSemMemoria(const QString &arquivo, int partes, long mb)
{
    QFile status(QStringLiteral("/proc/self/status"));
    long kb = 0;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &linha : status.readAll().split('\n'))
            if (linha.startsWith("VmSize:"))
                kb = linha.mid(7).trimmed().split(' ').value(0).toLong();
    rlimit limite{};
    limite.rlim_cur = limite.rlim_max = static_cast<rlim_t>(kb + mb * 1024) * 1024;
    if (kb <= 0 || setrlimit(RLIMIT_AS, &limite) != 0)
        return 3;
    Historico_Temperatura h(Formato_Modelo(Modelo_RVA()));
    Historico_Temperatura::Pedido p = h.pedido(arquivo);
    p.partes = partes;
    const Historico_Temperatura::Estado e = h.aplica(Historico_Temperatura::le(p));
    return e == Historico_Temperatura::Estado::Sem_Memoria && h.serie(0)->isEmpty() ? 0 : 1;
}

// A log whose series do not fit in the memory there is (years of records on
// a small machine) is a message, not the end of the program: the load says
// so and the series stay as they were.
TEST_F(HistoricoTest, ALogTooLargeForTheMemoryIsReportedNotACrash)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the cap leaves";
#else
    grava(arquivo_, ciclos(0, 1000).repeated(400));   // 1.2 million samples: about 19 MB of series
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Read here, and in two parts, one on a thread of its own (with room for its stack).
    EXPECT_EXIT(std::_Exit(cargaSemMemoria(arquivo_, 1, 8)), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::_Exit(cargaSemMemoria(arquivo_, 2, 24)), ::testing::ExitedWithCode(0), "");
#endif
}

// ------------------------------------------------------------------ cursor and CSV

class MedicaoTest : public HistoricoTest {
protected:
    Historico_Temperatura h_{Formato_Modelo(Modelo_RVA())};
    const double t0_ = local(2024, 3, 5, 14, 30, 0.25);

    void SetUp() override
    {
        QByteArray b;
        for (int c = 0; c < 4; ++c) {
            for (int s = 0; s < 3; ++s) {
                if (!(c == 2 && s == 2))   // sensor 3 missed the third cycle
                    b += registro(3, 29 + s, 200 + c * 10 + s, t0_ + c * 60);
            }
        }
        grava(arquivo_, b);
        ASSERT_EQ(h_.carrega(arquivo_), Historico_Temperatura::Estado::Ok);
    }
};

TEST_F(MedicaoTest, CursorReadsTheNearestSampleInsideTheSeries)
{
    const QCPGraphDataContainer &s1 = *h_.serie(0);
    struct {
        double t;
        std::optional<double> valor;
    } casos[] = {{t0_, 20.0}, {t0_ + 29, 20.0}, {t0_ + 31, 21.0}, {t0_ + 180, 23.0}, {t0_ - 1, std::nullopt}, {t0_ + 181, std::nullopt}};
    for (const auto &c : casos) {
        const std::optional<QCPGraphData> a = Amostra_Proxima(s1, c.t);
        ASSERT_EQ(a.has_value(), c.valor.has_value()) << c.t - t0_;
        if (a) {
            EXPECT_DOUBLE_EQ(a->value, *c.valor);
        }
    }
    EXPECT_EQ(Texto_Cursor(h_, {1, 3}, t0_ + 60), "05/03/2024 14:31:00  |  S1 21,0 ºC  |  S3 21,2 ºC");
    EXPECT_EQ(Texto_Cursor(h_, {1, 2}, t0_ + 180, t0_),
              "05/03/2024 14:30:00 → 05/03/2024 14:33:00, Δt 00:03:00  |  S1 Δ +3,0 ºC  |  S2 Δ +3,0 ºC");
}

TEST_F(MedicaoTest, CsvOfTheVisibleRangeAndSensors)
{
    QBuffer saida;
    saida.open(QIODevice::WriteOnly);
    // Cycles 1 and 2 are in view; sensor 2 is hidden.
    EXPECT_EQ(Exporta_CSV(h_, {1, 3}, t0_ + 30, t0_ + 150, saida), 2);
    EXPECT_EQ(saida.data().toStdString(),
              "Data/Hora;Sensor 1;Sensor 3\r\n"
              "2024-03-05T14:31:00.250;21,0;21,2\r\n"
              "2024-03-05T14:32:00.250;22,0;\r\n");
}

} // namespace

namespace {

// The export writes local time without asking the time zone at every row: its
// text must be QDateTime's, row for row, across both clock changes of a year
// (the hour that is skipped, the hour that repeats), at odd milliseconds, and
// far from today. The progress counts samples; a cancelled export stops.
TEST(ExportaCsvTest, LocalTimeAsQDateTimeWritesItAndCancel)
{
    Historico_Temperatura h{Formato_Modelo(Modelo_RVA())};
    std::vector<double> tempos;
    const auto utc = [](int y, int m, int d, int hh, int mm) {
        return QDateTime(QDate(y, m, d), QTime(hh, mm), Qt::UTC).toMSecsSinceEpoch() / 1000.0;
    };
    for (double inicio : {utc(2024, 3, 30, 23, 0), utc(2024, 10, 26, 23, 0)})
        for (int i = 0; i < 4 * 3600; i += 7)
            tempos.push_back(inicio + i + (i % 1000) / 1000.0);
    for (double t : {0.0, 0.001, utc(1999, 12, 31, 23, 59) + 59.999, utc(2038, 1, 19, 3, 14) + 7.5,
                     utc(2100, 2, 28, 23, 0), utc(2400, 2, 29, 12, 0), utc(9999, 12, 31, 22, 59)})
        tempos.push_back(t);
    std::sort(tempos.begin(), tempos.end());
    QVector<QCPGraphData> &p = h.serie(0)->pontos();
    for (double t : tempos)
        p.append(QCPGraphData(t, -12.5));

    QBuffer saida;
    saida.open(QIODevice::WriteOnly);
    Andamento andamento;
    const std::vector<Serie_Exportada> series = Series_Para_Exportar(h, {1});
    ASSERT_EQ(Exporta_CSV(series, 0.0, 1e12, saida, &andamento), static_cast<long long>(tempos.size()));
    EXPECT_EQ(andamento.total.load(), static_cast<qint64>(tempos.size()));
    EXPECT_EQ(andamento.feito.load(), static_cast<qint64>(tempos.size()));
    const QList<QByteArray> linhas = saida.data().split('\n');
    ASSERT_EQ(linhas.size(), static_cast<int>(tempos.size()) + 2);   // header, rows, nothing after the last line end
    for (std::size_t i = 0; i < tempos.size(); ++i) {
        const QByteArray esperado = QDateTime::fromMSecsSinceEpoch(std::llround(tempos[i] * 1000.0))
                                        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
                                        .toLatin1() +
                                    ";-12,5\r";
        ASSERT_EQ(linhas[static_cast<int>(i) + 1].toStdString(), esperado.toStdString()) << i;
    }

    // Cancelled before it starts: it stops at its first look, well before the end.
    for (int i = 0; i < 200000; ++i)
        p.append(QCPGraphData(utc(2030, 1, 1, 0, 0) + i, 20.0));
    Andamento cancelado;
    cancelado.cancelado = true;
    QBuffer parcial;
    parcial.open(QIODevice::WriteOnly);
    const long long n = Exporta_CSV(Series_Para_Exportar(h, {1}), 0.0, 1e12, parcial, &cancelado);
    EXPECT_GT(n, 0);
    EXPECT_LT(n, static_cast<long long>(tempos.size()) + 200000);
}

} // namespace
