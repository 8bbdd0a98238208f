// SPDX-License-Identifier: GPL-3.0-or-later
// The Firebase readers on their own: register values, register keys, time
// stamps and data-logger records, each range at its exact limits and each
// reader with non-whole, negative, huge and non-numeric values.
#include "Firebase_Leitura.h"
#include "Firebase_Rest.h"
#include "Registro_Temperatura.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace calvetra;

namespace {

// Every text given to this helper must be a valid JSON body, because the optional returned by
// Json_Firebase is dereferenced without a check.
QJsonValue json(const char *texto) { return *Json_Firebase(QByteArray(texto)); }

// Wraps the value in a one-element array, because QJsonDocument holds only an array or an object.
// Bare scalars such as null then serialize compactly, for example as "[null]" or "[1e+300]".
std::string mostra(const QJsonValue &v)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).toStdString();
}

} // namespace

// An empty optional means the value is refused. "-0" reads as 0, while a fraction even a
// thousandth below 65535, magnitudes like 1e300, numeric strings, booleans, null, objects and
// arrays are all refused.
TEST(FirebaseLeitura, RegisterValuesAreWholeNumbersFrom0To65535)
{
    const struct {
        const char *texto;
        std::optional<int> valor;
    } casos[] = {
        {"0", 0},           {"65535", 65535},    {"471", 471},       {"-0", 0},
        {"65536", {}},      {"-1", {}},          {"23.5", {}},       {"-0.5", {}},
        {"65534.999", {}},  {"1e300", {}},       {"-1e300", {}},     {"4294967767", {}},
        {"\"471\"", {}},    {"true", {}},        {"null", {}},       {"{}", {}},
        {"[471]", {}},
    };
    // The text is streamed with each check so that a failing case names itself.
    for (const auto &c : casos)
        EXPECT_EQ(Valor_Registro_Firebase(json(c.texto)), c.valor) << c.texto;
}

// Only the plain decimal spelling counts. That means no sign, no surrounding or inner spaces, no
// leading zero except "0" itself, and no exponent or hex form; 65536 is out of range.
TEST(FirebaseLeitura, RegisterKeysAreTheExactDecimalForm)
{
    const struct {
        const char *chave;
        std::optional<int> numero;
    } casos[] = {
        {"0", 0},        {"28", 28},      {"65535", 65535}, {"65536", {}},  {"100000", {}},
        {"", {}},        {" 28", {}},     {"+28", {}},      {"-28", {}},    {"028", {}},
        {"00", {}},      {"28 ", {}},     {"2 8", {}},      {"28.0", {}},   {"1e1", {}},
        {"0x1C", {}},    {"Timestamp", {}},
    };
    for (const auto &c : casos)
        EXPECT_EQ(Numero_Registro_Firebase(QString::fromUtf8(c.chave)), c.numero) << '"' << c.chave << '"';
    // Digits of another script are no register number either.
    EXPECT_EQ(Numero_Registro_Firebase(QString::fromUtf8("\u0662\u0668")), std::nullopt);
}

TEST(FirebaseLeitura, TheStatusNodeTakesOnlyExactKeysAndMarksBadValues)
{
    // The keys " 28", "+28", "028" and "28 " are not exact and are skipped. "Timestamp" becomes
    // the stamp, so six registers remain, 28 through 33, in numeric order.
    const QJsonValue no = json(R"({"Timestamp": 5, " 28": 1, "+28": 2, "028": 3, "28 ": 4, "28": 471,
                                   "29": 23.5, "30": -1, "31": 1e300, "32": "100", "33": 65535})");
    const std::optional<Status_Firebase> s = Le_Status_Firebase(no, 1);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->carimbo, 5.0);
    ASSERT_EQ(s->registros.size(), 6u);
    EXPECT_EQ(s->registros[0].Registry, 28);
    EXPECT_EQ(s->registros[0].Value, 471);
    EXPECT_EQ(s->registros[0].Address, 1);
    for (std::size_t i = 1; i < 5; ++i)   // present, but no register value
        EXPECT_EQ(s->registros[i].Value, std::nullopt) << s->registros[i].Registry;
    // Unlike the data-logger reader, the status reader accepts 65535 as a register value.
    EXPECT_EQ(s->registros[5].Value, 65535);   // a register value; the caller's limit decides

    // A status is read only from an object with a numeric Timestamp. A non-object, a missing
    // stamp, a string stamp and a null stamp all give nothing.
    for (const char *sem : {"null", "[1, 2]", "5", R"({"28": 1})", R"({"Timestamp": "5", "28": 1})",
                            R"({"Timestamp": null})"})
        EXPECT_FALSE(Le_Status_Firebase(json(sem), 1)) << sem;
}

TEST(FirebaseLeitura, DataLoggerRecordsOutsideTheirRangesAreRefused)
{
    // Only records a, b and n pass: whole values from 0 to 65534 and data from 0 to 1e14,
    // fractional data allowed. The expected lines show data divided by 1000, so 1e14 becomes 1e11
    // and 1500.5 becomes 1.5005.
    const QJsonValue no = json(R"({
        "register: 28": {"a": {"valor": 0, "data": 0},
                         "b": {"valor": 65534, "data": 1e14},
                         "c": {"valor": 65535, "data": 1500},
                         "d": {"valor": 23.5, "data": 1500},
                         "e": {"valor": -1, "data": 1500},
                         "f": {"valor": 1e300, "data": 1500},
                         "g": {"valor": "471", "data": 1500},
                         "h": {"valor": 471, "data": -1},
                         "i": {"valor": 471, "data": 1.00001e14},
                         "j": {"valor": 471, "data": 1e300},
                         "k": {"valor": 471, "data": "1500"},
                         "l": {"valor": 471},
                         "m": 471,
                         "n": {"valor": 471, "data": 1500.5},
                         "o": {"valor": 4294967767, "data": 1500}},
        "register: 028": {"a": {"valor": 1, "data": 1}},
        "register: +29": {"a": {"valor": 1, "data": 1}},
        "register:29": {"a": {"valor": 1, "data": 1}},
        "register: 30": 5})");
    const std::optional<Historico_Firebase> h = Le_Datalogger_Firebase(no, 1);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->linhas, (QStringList{QString::fromLatin1(Registro_Temperatura(1, 28, 0, 0.0)),
                                      QString::fromLatin1(Registro_Temperatura(1, 28, 65534, 1e11)),
                                      QString::fromLatin1(Registro_Temperatura(1, 28, 471, 1.5005))}));
    // Sixteen refusals: the twelve bad records under "register: 28" (c through m, and o) plus the
    // four other nodes. Those four have malformed keys or a non-object body, and each is refused
    // as a whole.
    EXPECT_EQ(h->recusados.size(), 16);
    EXPECT_TRUE(h->recusados.contains(QStringLiteral("register: 28/c")));
    EXPECT_TRUE(h->recusados.contains(QStringLiteral("register: 028")));

    // A non-object node gives no history, but an empty object gives an empty one.
    EXPECT_FALSE(Le_Datalogger_Firebase(json("null"), 1));
    EXPECT_FALSE(Le_Datalogger_Firebase(json("[]"), 1));
    const std::optional<Historico_Firebase> vazio = Le_Datalogger_Firebase(json("{}"), 1);
    ASSERT_TRUE(vazio);
    EXPECT_TRUE(vazio->linhas.isEmpty());
}

// A NaN last stamp means none has been seen, so any stamp is new. An equal stamp is a repeat, and
// an earlier one counts as new. A stamp more than kFuturoAceito past now is Futuro even when it
// equals the last one.
TEST(FirebaseLeitura, AChangedStampIsNewsUnlessFarAhead)
{
    const double agora = 1765766400.0;
    const double nunca = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double ultimo, carimbo;
        Carimbo esperado;
    } casos[] = {
        {nunca, 0, Carimbo::Novo},
        {nunca, agora, Carimbo::Novo},
        {100, 101, Carimbo::Novo},
        {100, 100, Carimbo::Repetido},
        {100, 99, Carimbo::Novo},   // the gateway's clock was set back
        {100, agora + kFuturoAceito, Carimbo::Novo},
        {100, agora + kFuturoAceito + 0.001, Carimbo::Futuro},
        {agora + 1e5, agora + 1e5, Carimbo::Futuro},
        {100, 1e300, Carimbo::Futuro},
        {100, -1e300, Carimbo::Novo},
    };
    for (const auto &c : casos)
        EXPECT_EQ(Compara_Carimbo(c.ultimo, c.carimbo, agora), c.esperado) << c.ultimo << " -> " << c.carimbo;

    // Only JSON numbers are stamps, and their fraction is kept.
    EXPECT_EQ(Carimbo_Firebase(json("1765766400.5")), 1765766400.5);
    for (const char *nao : {"\"1765766400\"", "null", "true", "{}"})
        EXPECT_EQ(Carimbo_Firebase(json(nao)), std::nullopt) << nao;
}

// Any single JSON value parses, bare scalars with surrounding spaces included. Empty input,
// non-JSON text, a second value and trailing or truncated content are refused.
TEST(FirebaseLeitura, TheBodyParserTakesAnyJsonValueAndNothingElse)
{
    EXPECT_EQ(mostra(json("null")), "[null]");
    EXPECT_EQ(mostra(json(" 1e300 ")), "[1e+300]");
    EXPECT_EQ(mostra(json("\"x\"")), "[\"x\"]");
    for (const char *nao : {"", "<html>", "1,2", "] [", "{\"a\":1}]", "[1]]", "nul"})
        EXPECT_FALSE(Json_Firebase(QByteArray(nao))) << nao;
}
