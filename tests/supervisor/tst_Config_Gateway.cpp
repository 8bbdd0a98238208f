// SPDX-License-Identifier: GPL-3.0-or-later
// Conf/Gateway.Conf: its text in and out, the file, and the road it makes of
// Config.Conf's Modbus TCP choice.
#include "Config_Gateway.h"
#include "Defaut_Setup.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// Parses Gateway.Conf text and checks both settings and the error text for each case.
TEST(ConfigGateway, TextGivesTheSettings)
{
    const struct {
        const char *texto;
        bool transparente, bloco;
        const char *erro;   // part of the message, "" for none
    } casos[] = {
        {"", false, false, ""},
        {"Gateway=transparente\nLeitura_Bloco=1\n", true, true, ""},
        {"Gateway=espelho\nLeitura_Bloco=0\n", false, false, ""},
        {"  Gateway = Transparente  # comment\r\n", true, false, ""},
        {"# Gateway=transparente\nLeitura_Bloco=1", false, true, ""},
        {"Outra_Chave=3\nGateway=transparente\n", true, false, ""},   // a newer program's key
        {"Gateway=talvez\nLeitura_Bloco=1\n", false, true, "linha 1"},
        {"Gateway=transparente\nLeitura_Bloco=sim\n", true, false, "linha 2"},
        {"Gateway transparente\n", false, false, "linha 1"},
        {"=1\n", false, false, "linha 1"},
    };
    for (const auto &c : casos) {
        QString erro;
        const Config_Gateway g = Config_Gateway::De_Texto(c.texto, &erro);
        EXPECT_EQ(g.transparente, c.transparente) << c.texto;
        EXPECT_EQ(g.leituraEmBloco, c.bloco) << c.texto;
        // An empty erro in the table means the parse must report nothing.
        if (*c.erro)
            EXPECT_TRUE(erro.contains(QLatin1String(c.erro))) << c.texto << " -> " << erro.toStdString();
        else
            EXPECT_TRUE(erro.isEmpty()) << c.texto << " -> " << erro.toStdString();
    }
    // All four combinations must survive being turned into text and parsed back, without error.
    for (const bool t : {false, true})
        for (const bool b : {false, true}) {
            Config_Gateway g;
            g.transparente = t;
            g.leituraEmBloco = b;
            QString erro;
            EXPECT_TRUE(Config_Gateway::De_Texto(g.Texto(), &erro) == g);
            EXPECT_TRUE(erro.isEmpty());
        }
}

TEST(ConfigGateway, FileIsWrittenWholeAndReadBack)
{
    TempWorkDir dir;
    QString erro;
    // A missing file gives the default settings and is not an error.
    EXPECT_TRUE(Config_Gateway::Le(dir.path(), &erro) == Config_Gateway{}) << "no file: built-in settings";
    EXPECT_TRUE(erro.isEmpty());

    Config_Gateway g;
    g.transparente = true;
    g.leituraEmBloco = true;
    ASSERT_TRUE(g.Grava(dir.path()));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/Conf/Gateway.Conf")));
    EXPECT_TRUE(Config_Gateway::Le(dir.path(), &erro) == g);
    // The only file left in Conf after saving is Gateway.Conf.
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/Conf")).entryList(QDir::Files) == QStringList{ARQUIVO_GATEWAY})
        << "no temporary file is left";

    QFile f(Config_Gateway::Arquivo(dir.path()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A bad value in the file gives the defaults back, with an error that names the file.
    f.write("Gateway=?\n");
    f.close();
    EXPECT_TRUE(Config_Gateway::Le(dir.path(), &erro) == Config_Gateway{});
    EXPECT_TRUE(erro.contains(QStringLiteral("Gateway.Conf"))) << erro.toStdString();

    // A directory that cannot take the file.
    QFile bloqueio(dir.path() + QStringLiteral("/bloqueio"));
    // bloqueio is a plain file. Using it as the base directory must make Grava return false.
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    EXPECT_FALSE(g.Grava(dir.path() + QStringLiteral("/bloqueio")));
}

TEST(ConfigGateway, TheTcpChoiceIsTheGatewayRoadWhileTransparent)
{
    Config_Comunicacao config;
    const struct {
        // Each row gives the Config.Conf selector, the gateway mode and the route Via_Leitura must
        // return.
        const QString &selector;
        bool transparente;
        const QString &via;
    } casos[] = {
        {COM_TCP, false, COM_TCP},          {COM_TCP, true, COM_Gateway},
        {COM_RS485, true, COM_RS485},       {COM_Firebase, true, COM_Firebase},
    };
    for (const auto &c : casos) {
        config.Set_SerialEnable(c.selector);
        Config_Gateway g;
        g.transparente = c.transparente;
        // Define sets the settings Via_Leitura reads. The TCP choice becomes COM_Gateway only in
        // transparent mode; RS485 and Firebase are unaffected.
        Config_Gateway::Define(g);
        EXPECT_EQ(Via_Leitura(config), c.via) << c.selector.toStdString() << " " << c.transparente;
    }
    // Puts back the default settings so later tests see a non-transparent gateway.
    Config_Gateway::Define({});
}

TEST(ConfigGateway, TheRelaysOwnNumbersAreReadOnTheLineAndThroughTheTransparentGateway)
{
    // Only the RS485 line and the transparent gateway route read the relays' own register numbers.
    EXPECT_TRUE(Via_Numeros_Proprios(COM_RS485));
    EXPECT_TRUE(Via_Numeros_Proprios(COM_Gateway));
    EXPECT_FALSE(Via_Numeros_Proprios(COM_TCP));
    EXPECT_FALSE(Via_Numeros_Proprios(COM_Firebase));
}
