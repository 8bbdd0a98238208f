// SPDX-License-Identifier: GPL-3.0-or-later
// The text-file helpers every settings and log file goes through.
#include "Arquivo_Texto.h"

#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Only lines ending in \n are kept; empty ones are dropped, a trailing unterminated line is lost,
// \r\n loses its \r, a lone \r stays inside the line, and a line holding only a space is kept.
TEST(LinhasTest, SplitterKeepsNonEmptyCompleteLines)
{
    const struct {
        const char *entrada;
        QStringList saida;
    } casos[] = {
        {"a\nb\n", {QStringLiteral("a"), QStringLiteral("b")}},
        {"a\n\n\nb\n", {QStringLiteral("a"), QStringLiteral("b")}},
        {"a\nb", {QStringLiteral("a")}},
        {"a\r\nb\r\n", {QStringLiteral("a"), QStringLiteral("b")}},
        {"\r\n", {}},
        {"a\rb\n", {QStringLiteral("a\rb")}},
        {"", {}},
        {" \n", {QStringLiteral(" ")}},
    };
    for (const auto &c : casos)
        EXPECT_EQ(Read_Config_Save(QString::fromLatin1(c.entrada)), c.saida) << c.entrada;
}

TEST(LinhasTest, WrittenLinesReadBackAndAFailedWriteKeepsTheOldFile)
{
    TempWorkDir dir;
    // The lines already carry FIM_DE_LINHA; the middle one is an empty line.
    const QStringList linhas{QStringLiteral("1") + FIM_DE_LINHA, QString(FIM_DE_LINHA),
                             QStringLiteral("tres") + FIM_DE_LINHA};
    ASSERT_TRUE(Grava_Linhas(QStringLiteral("a.txt"), linhas));
    // Linhas_Arquivo keeps the empty line, while Read_Conf_Salva at 308 drops it.
    EXPECT_EQ(Linhas_Arquivo(QStringLiteral("a.txt")),
              (QStringList{QStringLiteral("1"), QString(), QStringLiteral("tres")}));
    EXPECT_EQ(Read_Conf_Salva(QStringLiteral("a.txt")), (QStringList{QStringLiteral("1"), QStringLiteral("tres")}));

    // A directory in the way: nothing written, nothing read, no crash.
    QDir().mkpath(QStringLiteral("d"));
    EXPECT_FALSE(Grava_Linhas(QStringLiteral("d"), linhas));
    EXPECT_TRUE(Read_Conf_Salva(QStringLiteral("d")).isEmpty());
    EXPECT_TRUE(Linhas_Arquivo(QStringLiteral("nao_existe")).isEmpty());
    // A path whose directory does not exist cannot be written either.
    EXPECT_FALSE(Grava_Linhas(QStringLiteral("nao_existe/a.txt"), linhas));
    // a.txt still holds its three lines after the failed writes.
    EXPECT_EQ(Linhas_Arquivo(QStringLiteral("a.txt")).size(), 3);
}

// Every form is the shortest text that reads back as the same double; they
// differ in the exponent and in the ".0" of whole numbers.
TEST(TextoRealTest, EachFormIsTheShortestRoundTrip)
{
    // Geral_Ponto adds ".0" to whole numbers and Geral does not; Fixa_Ponto never uses an
    // exponent, so 1e-7 becomes 0.0000001.
    const struct {
        double valor;
        Forma_Real forma;
        const char *texto;
    } casos[] = {
        {1.0, Forma_Real::Geral_Ponto, "1.0"},
        {0.25, Forma_Real::Geral_Ponto, "0.25"},
        {0.1, Forma_Real::Geral_Ponto, "0.1"},
        {100000.0, Forma_Real::Geral_Ponto, "100000.0"},
        {1e-7, Forma_Real::Geral_Ponto, "1e-07"},
        {600.0, Forma_Real::Geral, "600"},
        {0.002, Forma_Real::Geral, "0.002"},
        {1700000000.0, Forma_Real::Fixa_Ponto, "1700000000.0"},
        {0.1, Forma_Real::Fixa_Ponto, "0.1"},
        {1765766400.123456, Forma_Real::Fixa_Ponto, "1765766400.123456"},
        {1765766400.1, Forma_Real::Fixa_Ponto, "1765766400.1"},
        {1e-7, Forma_Real::Fixa_Ponto, "0.0000001"},
    };
    for (const auto &c : casos) {
        const QString t = Texto_Real(c.valor, c.forma);
        EXPECT_EQ(t, QString::fromLatin1(c.texto)) << c.texto;
        // Each text must read back as exactly the same double.
        EXPECT_EQ(std::strtod(t.toLatin1().constData(), nullptr), c.valor) << c.texto;
    }
    EXPECT_EQ(Texto_Real(1.0), QStringLiteral("1.0"));   // the default form keeps the point
    // A value that is no number is written as such, never as "nan.0".
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (Forma_Real f : {Forma_Real::Geral, Forma_Real::Geral_Ponto, Forma_Real::Fixa_Ponto})
        EXPECT_EQ(Texto_Real(nan, f), QStringLiteral("nan"));
}

TEST(ConverteTest, NumbersFromTextOrNothing)
{
    // Spaces around the number are ignored; "3.5" and the empty text give no integer.
    EXPECT_EQ(Converte_Inteiro(QStringLiteral(" -3 ")), -3);
    EXPECT_FALSE(Converte_Inteiro(QStringLiteral("3.5")));
    EXPECT_FALSE(Converte_Inteiro(QStringLiteral("")));
    EXPECT_EQ(Converte_Real(QStringLiteral("1e-1")), 0.1);
    // Texts that read as NaN or infinity give no value.
    EXPECT_FALSE(Converte_Real(QStringLiteral("nan")));
    EXPECT_FALSE(Converte_Real(QStringLiteral("inf")));
}

} // namespace
