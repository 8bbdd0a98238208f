// SPDX-License-Identifier: GPL-3.0-or-later
// Calvetra: the supervisor entry. Opens the main window.
#include "application.h"

#include <QApplication>

int main(int argc, char *argv[])
{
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
