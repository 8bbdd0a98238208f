// SPDX-License-Identifier: GPL-3.0-or-later
// Calvetra: the supervisor entry. Opens the main window.
#include "Defaut_Setup.h"
#include "Modelos.h"
#include "application.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Slot texts and register numbers (address files written or applied), then
    // the settings (Log and Conf created, Config.Conf loaded or written).
    Inicializa_Modelos();
    supervisorio_Modbus.Inicializa();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Calvetra"));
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
