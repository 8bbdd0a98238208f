// SPDX-License-Identifier: GPL-3.0-or-later
// Calvetra: the supervisor entry. Opens the main window; it does not look for updates.
#include "Clock.h"
#include "Configura_MQTT.h"
#include "Comunicacao.h"
#include "Firebase_Login.h"
#include "Firebase_Rest.h"
#include "Idioma.h"
#include "Linha_Comando.h"
#include "Modelos.h"
#include "Pasta_Usuario.h"
#include "application.h"
#include "Arquivo_Site.h"
#include "Rele.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    calvetra::installTimeScaleFromEnvironment();
    // Before any thread starts (the Firebase road's requests run on the poll worker).
    calvetra::Prepara_Curl();
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // The whole line is read first: --help and a usage error need no display
    // and leave the working directory as it was.
    const Linha_Comando linha = Le_Linha_Comando(args, Programa_Linha::Supervisorio);
    const int resposta = Responde_Linha_Comando(linha, Programa_Linha::Supervisorio, QStringLiteral("Calvetra"));
    if (resposta >= 0)
        return resposta;
    Aplica_Pasta_Usuario(args);

    // Writing the settings for a serial line touches nothing else of the working directory.
    if (linha.acao == Linha_Comando::Acao::ConfiguraSerial)
        return Executa_Config_Serial(linha.serial);
    // Nor does writing an account (its password from standard input): the
    // Firebase sign-in or the MQTT broker.
    if (linha.acao == Linha_Comando::Acao::ConfiguraConta) {
        if (const std::optional<int> rc = calvetra::Executa_Config_Login_Firebase(args))
            return *rc;
        const Opcoes_Config_MQTT configuraMQTT = Le_Opcoes_Config_MQTT(args);
        if (configuraMQTT.pedido)
            return Executa_Config_MQTT(configuraMQTT);
    }

    // The relays supervised, from the site file, before anything sized from
    // the site is built; its bad lines on stderr (and, below, in the windows).
    bool siteDoArquivo = false;
    const QStringList avisosSite = Define_Site_Do_Arquivo(DIR_CONF + QLatin1Char('/') + ARQUIVO_SITE, &siteDoArquivo);
    for (const QString &aviso : avisosSite)
        std::fprintf(stderr, "%s\n", qPrintable(aviso));

    // Slot texts and register numbers (address files written or applied), then
    // the settings (Log and Conf created, Config.Conf loaded or written).
    Inicializa_Modelos();
    Comunicacao com(QDir::currentPath());
    com.avisosSite = avisosSite;
    if (siteDoArquivo)
        Enderecos_Do_Site(com.config);

    if (linha.acao == Linha_Comando::Acao::Headless) {
        QCoreApplication core(argc, argv);
        return Executa_Headless(linha.headless, com);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Calvetra"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.1"));
    QApplication::setOrganizationName(QStringLiteral("Vellomar"));
    Instala_Idioma_Portugues(app);

    int rc = 0;
    {
        VisualizerApp visualizer(com);
        // A running poll worker is ended before the windows go away.
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &visualizer, [&visualizer] { visualizer.scan.shutdown(); });
        visualizer.show_tela_escolha();
        // --play starts every relay of the site.
        QList<int> reles;
        for (const Rele *r : Site_Reles())
            reles << r->id;
        Aplica_Linha_Janelas(visualizer, linha, reles, true);
        rc = app.exec();
    }
    return rc;
}
