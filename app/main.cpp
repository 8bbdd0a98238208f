// SPDX-License-Identifier: GPL-3.0-or-later
// Calvetra: the supervisor entry. Opens the main window; it does not look for updates.
#include "Clock.h"
#include "Configura_MQTT.h"
#include "Configura_Serial.h"
#include "Defaut_Setup.h"
#include "Modelos.h"
#include "Modo_Headless.h"
#include "Pasta_Usuario.h"
#include "application.h"

#include <QApplication>
#include <QCoreApplication>

int main(int argc, char *argv[])
{
    calvetra::installTimeScaleFromEnvironment();
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    Aplica_Pasta_Usuario(args);

    // Writing the settings for a serial line touches nothing else of the working directory.
    const Opcoes_Config_Serial configuraSerial = Le_Opcoes_Config_Serial(args);
    if (configuraSerial.pedido)
        return Executa_Config_Serial(configuraSerial);
    const Opcoes_Config_MQTT configuraMQTT = Le_Opcoes_Config_MQTT(args);
    if (configuraMQTT.pedido)
        return Executa_Config_MQTT(configuraMQTT);

    // Slot texts and register numbers (address files written or applied), then
    // the settings (Log and Conf created, Config.Conf loaded or written).
    Inicializa_Modelos();
    supervisorio_Modbus.Inicializa();

    const Opcoes_Headless headless = Le_Opcoes_Headless(args);
    if (headless.headless) {
        QCoreApplication core(argc, argv);
        return Executa_Headless(headless);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Calvetra"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.1"));
    QApplication::setOrganizationName(QStringLiteral("Vellomar"));

    int rc = 0;
    {
        VisualizerApp visualizer;
        // A running poll worker is ended before the windows go away.
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &visualizer, [&visualizer] { visualizer.scan.shutdown(); });
        visualizer.show_tela_escolha();
        rc = app.exec();
    }
    return rc;
}
