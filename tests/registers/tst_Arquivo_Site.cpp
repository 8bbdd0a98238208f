// SPDX-License-Identifier: GPL-3.0-or-later
// The site file: which lines are relays and which are refused and why, the
// standard site when the file is missing or gives nothing, and writing it
// back whole.
#include "Arquivo_Site.h"
#include "ArquivosTeste.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>
#include <utility>
#include <vector>

namespace {

// "RVB;2;Trafo 2" for a relay, to compare lists at a glance.
std::vector<std::string> textos(const QList<Rele_Site> &reles)
{
    // Each relay becomes "MODEL;address;name", with "?" for a null model, so gtest prints both
    // lists readably when they differ.
    std::vector<std::string> t;
    for (const Rele_Site &r : reles)
        t.push_back(QStringLiteral("%1;%2;%3")
                        .arg(QString::fromLatin1(r.modelo ? r.modelo->code : "?"))
                        .arg(r.endereco)
                        .arg(r.nome)
                        .toStdString());
    return t;
}

std::vector<std::pair<int, Defeito_Site>> defeitos(const QList<Linha_Ruim> &ruins)
{
    std::vector<std::pair<int, Defeito_Site>> d;
    for (const Linha_Ruim &r : ruins)
        d.emplace_back(r.linha, r.defeito);
    return d;
}

// One parsing case: the input bytes, the relays expected in file order, and the rejected lines
// with their defects.
struct Caso {
    const char *nome;
    QByteArray texto;
    std::vector<std::string> reles;
    std::vector<std::pair<int, Defeito_Site>> ruins;
};

using D = Defeito_Site;

const std::vector<Caso> &casos()
{
    static const std::vector<Caso> c = {
        {"one relay", "RVB;2;Trafo 2\n", {"RVB;2;Trafo 2"}, {}},
        {"comments, blanks, CRLF, BOM, blanks around fields, any case, no final line end",
         "\xEF\xBB\xBF# site\r\n\r\n  rvb ; 2 ;  Trafo 2 \r\n   \n#RVA;1;x\nRvc;9;Sala 9",
         {"RVB;2;Trafo 2", "RVC;9;Sala 9"},
         {}},
        {"accents kept", "RVA;3;Transformação São João\n", {"RVA;3;Transformação São João"}, {}},
        {"unknown models", "RVX;4;T\nRVA;3;A\nRV;5;B\n;6;C\n", {"RVA;3;A"},
         {{1, D::Modelo_Desconhecido}, {3, D::Modelo_Desconhecido}, {4, D::Modelo_Desconhecido}}},
        {"addresses outside 1..247 or not whole numbers",
         "RVA;0;a\nRVA;248;b\nRVA;abc;c\nRVA;;d\nRVA;+5;e\nRVA;-1;f\nRVA;2.5;g\nRVA;0x10;h\nRVA;247;ok\nRVA;1;ok\n",
         {"RVA;247;ok", "RVA;1;ok"},
         {{1, D::Endereco_Invalido}, {2, D::Endereco_Invalido}, {3, D::Endereco_Invalido}, {4, D::Endereco_Invalido},
          {5, D::Endereco_Invalido}, {6, D::Endereco_Invalido}, {7, D::Endereco_Invalido},
          {8, D::Endereco_Invalido}}},
        {"two relays at one address: the later one goes", "RVA;3;A\nRVB;3;B\nRVC;7;C\nRVC;03;D\n",
         {"RVA;3;A", "RVC;7;C"},
         {{2, D::Endereco_Repetido}, {4, D::Endereco_Repetido}}},
        {"a bad line does not take its address", "RVX;3;A\nRVA;3;B\n", {"RVA;3;B"}, {{1, D::Modelo_Desconhecido}}},
        {"wrong number of fields, a ';' in a name among them", "RVA;3\nRVB;2;Trafo;2\nRVA\nRVC;7;C\n",
         {"RVC;7;C"},
         {{1, D::Campos}, {2, D::Campos}, {3, D::Campos}}},
        {"empty names", "RVA;3;\nRVA;4;   \nRVC;7;C\n", {"RVC;7;C"}, {{1, D::Nome_Vazio}, {2, D::Nome_Vazio}}},
        {"line breaks and control characters in a name", "RVA;3;Tra\rfo\nRVB;2;Tab\there\nRVC;7;x\xE2\x80\xA8y\n",
         {},
         {{1, D::Nome_Invalido}, {2, D::Nome_Invalido}, {3, D::Nome_Invalido}}},
        {"a line that is not UTF-8 goes alone", "RVA;3;Tr\xC3\nRVB;2;São\n", {"RVB;2;São"}, {{1, D::Texto_Invalido}}},
        {"Latin-1 text is not UTF-8", "RVA;3;S\xE3o\n", {}, {{1, D::Texto_Invalido}}},
        {"NUL bytes: a binary file", QByteArray("RVA;3;A\nRVB;2;B") + '\0' + "\n", {}, {{0, D::Arquivo_Binario}}},
        {"empty file", "", {}, {{0, D::Arquivo_Vazio}}},
        {"only comments and blanks", "# nada\n\n   \r\n", {}, {{0, D::Arquivo_Vazio}}},
    };
    return c;
}

} // namespace

// SCOPED_TRACE prints the case name next to any failing expectation, so one loop can cover the
// whole table.
TEST(ArquivoSite, EachBadLineIsNamedAndLeftOutTheRestKept)
{
    for (const Caso &c : casos()) {
        SCOPED_TRACE(c.nome);
        const Site_Lido lido = Le_Site(c.texto);
        EXPECT_EQ(textos(lido.reles), c.reles);
        EXPECT_EQ(defeitos(lido.ruins), c.ruins);
    }
}

// The texts have the form "linha N: reason: value". A repeated address also names the line that
// first used it. The \r inside the fourth line's name is printed as U+FFFD.
TEST(ArquivoSite, BadLinesAreTextsWithTheirNumberAndValue)
{
    const Site_Lido lido = Le_Site("RVA;3;A\nRVB;3;B\nRVX;4;C\nRVA;9;a\rb\n");
    ASSERT_EQ(lido.ruins.size(), 3);
    EXPECT_EQ(Texto_Linha_Ruim(lido.ruins[0]), QStringLiteral("linha 2: endereço já usado por outro relé: 3 (linha 1)"));
    EXPECT_EQ(Texto_Linha_Ruim(lido.ruins[1]), QStringLiteral("linha 3: modelo desconhecido (RVA, RVB, RVC): RVX"));
    // A line break in a name is not printed as one.
    EXPECT_EQ(Texto_Linha_Ruim(lido.ruins[2]), QStringLiteral("linha 4: nome com ';' ou quebra de linha: a\uFFFDb"));
    EXPECT_EQ(Texto_Linha_Ruim(Le_Site("").ruins.value(0)), QStringLiteral("arquivo: nenhum relé no arquivo"));
}

// Addresses 1 to 247 exactly fill MAXIMO_RELES_SITE. A 248th line can only reuse an address, so it
// is refused as a repeat, not by a separate size limit.
TEST(ArquivoSite, EveryAddressOnceIsTheLargestSite)
{
    QByteArray texto;
    for (int a = 1; a <= 247; ++a)
        texto += QStringLiteral("RVB;%1;Trafo %1\n").arg(a).toUtf8();
    EXPECT_EQ(Le_Site(texto).reles.size(), MAXIMO_RELES_SITE);
    EXPECT_TRUE(Le_Site(texto).ruins.isEmpty());
    texto += "RVA;5;mais um\n";
    const Site_Lido mais = Le_Site(texto);
    EXPECT_EQ(mais.reles.size(), MAXIMO_RELES_SITE);
    EXPECT_EQ(defeitos(mais.ruins), (std::vector<std::pair<int, D>>{{248, D::Endereco_Repetido}}));
}

// Confere_Site numbers list entries from 1, the way file lines are numbered. Entry 1 is kept and
// entry 2 repeats its address. Entry 3 has address 0, entry 4 has a ';' in its name (Nome_Invalido
// here, where a file would report Campos), entry 5's name is blank and entry 6 has no model. Entry
// 7 is valid and is not reported.
TEST(ArquivoSite, EditedListsAreJudgedAsTheFileIs)
{
    const QList<Rele_Site> reles = {{&Modelo_RVA(), 3, QStringLiteral("A")},
                                    {&Modelo_RVB(), 3, QStringLiteral("B")},
                                    {&Modelo_RVC(), 0, QStringLiteral("C")},
                                    {&Modelo_RVC(), 8, QStringLiteral("Sala;8")},
                                    {&Modelo_RVC(), 9, QStringLiteral("  ")},
                                    {nullptr, 10, QStringLiteral("D")},
                                    {&Modelo_RVB(), 11, QStringLiteral("Trafo 11")}};
    EXPECT_EQ(defeitos(Confere_Site(reles)),
              (std::vector<std::pair<int, D>>{{2, D::Endereco_Repetido},
                                              {3, D::Endereco_Invalido},
                                              {4, D::Nome_Invalido},
                                              {5, D::Nome_Vazio},
                                              {6, D::Modelo_Desconhecido}}));
}

TEST(ArquivoSite, StandardSiteIsOneRelayOfEachModelAtTheGivenAddresses)
{
    // Site_Padrao asks the callback once per model, in RVA, RVB, RVC order. The mutable counter
    // hands out 10, 11 and 12, and each relay is named after its model code.
    const QList<Rele_Site> padrao = Site_Padrao([n = 10](const Modelo_Rele &) mutable { return n++; });
    EXPECT_EQ(textos(padrao), (std::vector<std::string>{"RVA;10;RVA", "RVB;11;RVB", "RVC;12;RVC"}));
}

TEST(ArquivoSite, LoadingFallsBackToTheStandardSiteAndNeverWrites)
{
    TempWorkDir dir;
    const QList<Rele_Site> padrao = Site_Padrao([](const Modelo_Rele &m) { return m.defaultAddress; });
    const QString arquivo = QStringLiteral("Reles.Conf");

    // A missing file gives the standard site, doArquivo false and no defects, and no file is
    // created.
    const Site_Carregado semArquivo = Carrega_Site(arquivo, padrao);
    EXPECT_EQ(semArquivo.reles, padrao);
    EXPECT_FALSE(semArquivo.doArquivo);
    EXPECT_TRUE(semArquivo.ruins.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(arquivo));

    const struct {
        const char *nome;
        QByteArray texto;
        bool doArquivo;
        std::vector<std::pair<int, D>> ruins;
    } casos[] = {
        {"some bad lines: the good ones run", "RVX;1;a\nRVB;4;Trafo 4\n", true, {{1, D::Modelo_Desconhecido}}},
        {"every line bad", "RVX;1;a\nRVB;0;b\n", false,
         {{1, D::Modelo_Desconhecido}, {2, D::Endereco_Invalido}, {0, D::Arquivo_Vazio}}},
        {"binary", QByteArray("RVB;4;a\0b\n", 10), false, {{0, D::Arquivo_Binario}}},
        {"empty", "", false, {{0, D::Arquivo_Vazio}}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        gravaArquivo(arquivo, c.texto);
        const Site_Carregado site = Carrega_Site(arquivo, padrao);
        EXPECT_EQ(site.doArquivo, c.doArquivo);
        EXPECT_EQ(defeitos(site.ruins), c.ruins);
        if (c.doArquivo)
            EXPECT_EQ(textos(site.reles), std::vector<std::string>{"RVB;4;Trafo 4"});
        else
            EXPECT_EQ(site.reles, padrao);
        // Loading never rewrites the file, whatever it contained.
        EXPECT_EQ(leArquivo(arquivo), c.texto);
    }

    // A folder under the file's name cannot be read as a file, so it is reported as
    // Arquivo_Ilegivel and the standard site is used.
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("pasta")));
    const Site_Carregado pasta = Carrega_Site(QStringLiteral("pasta"), padrao);
    EXPECT_EQ(defeitos(pasta.ruins), (std::vector<std::pair<int, D>>{{0, D::Arquivo_Ilegivel}}));
    EXPECT_EQ(pasta.reles, padrao);
}

TEST(ArquivoSite, WrittenSiteReadsBackTheSame)
{
    TempWorkDir dir;
    const QString arquivo = QStringLiteral("Reles.Conf");
    const QList<Rele_Site> reles = {{&Modelo_RVB(), 2, QStringLiteral("Trafo 2")},
                                    {&Modelo_RVB(), 4, QStringLiteral("Transformação Nº 4 – Pátio")},
                                    {&Modelo_RVA(), 247, QStringLiteral("Reator # 1")},
                                    {&Modelo_RVC(), 1, QStringLiteral("変圧器")}};
    QString erro;
    ASSERT_TRUE(Grava_Site(arquivo, reles, &erro)) << erro.toStdString();
    // Reading back with an empty standard site means any fallback would show up as a differing
    // list. The round trip keeps order, '#' inside a name and non-Latin text.
    const Site_Carregado lido = Carrega_Site(arquivo, {});
    EXPECT_TRUE(lido.ruins.isEmpty());
    EXPECT_TRUE(lido.doArquivo);
    EXPECT_EQ(lido.reles, reles);
    // UTF-8 on disk whatever the locale, so another program reads the names too.
    EXPECT_TRUE(leArquivo(arquivo).contains("Transforma\xC3\xA7\xC3\xA3o"));
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{arquivo});
}

TEST(ArquivoSite, BadListIsNotWrittenAndTheFileStays)
{
    TempWorkDir dir;
    const QString arquivo = QStringLiteral("Reles.Conf");
    const QList<Rele_Site> bons = {{&Modelo_RVA(), 3, QStringLiteral("A")}};
    ASSERT_TRUE(Grava_Site(arquivo, bons));
    const QByteArray antes = leArquivo(arquivo);

    // A repeated address, a ';' in a name and an empty list are each refused. Each gives an error
    // text and leaves the earlier file's bytes as they were.
    const QList<QList<Rele_Site>> ruins = {
        {{&Modelo_RVA(), 3, QStringLiteral("A")}, {&Modelo_RVB(), 3, QStringLiteral("B")}},
        {{&Modelo_RVA(), 3, QStringLiteral("A;B")}},
        {},
    };
    for (const QList<Rele_Site> &r : ruins) {
        QString erro;
        EXPECT_FALSE(Grava_Site(arquivo, r, &erro));
        EXPECT_FALSE(erro.isEmpty());
        EXPECT_EQ(leArquivo(arquivo), antes);
    }
    QString erro;
    // A path whose folder does not exist also fails with an error text.
    EXPECT_FALSE(Grava_Site(QStringLiteral("nao/existe/Reles.Conf"), bons, &erro));
    EXPECT_FALSE(erro.isEmpty());
}
