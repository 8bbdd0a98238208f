// SPDX-License-Identifier: GPL-3.0-or-later
// The windowed program on a site given in the site file's order, with two
// relays of a model before the RVC and no RVA: every relay gets its windows
// and its event view, and the absent RVA gets none.
#include "Arquivo_Site.h"
#include "Comunicacao.h"
#include "Defaut_Setup.h"
#include "Eventos_App.h"
#include "Tela_Dispositivo.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "TestSupport.h"
#include "application.h"

#include <QAction>
#include <QLineEdit>
#include <QtTest>

class TestApplicationSite : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Before anything sized from the site is built, as the program does.
        QVERIFY(Define_Site({Rele_Site{&Modelo_RVB(), 12, QStringLiteral("Trafo 1")},
                             Rele_Site{&Modelo_RVB(), 9, QStringLiteral("Trafo 2")},
                             Rele_Site{&Modelo_RVB(), 10, QStringLiteral("Trafo 3")},
                             Rele_Site{&Modelo_RVB(), 11, QStringLiteral("Trafo 4")},
                             Rele_Site{&Modelo_RVC(), 21, QStringLiteral("Principal")}}));
    }

    void everyRelayHasItsEventViewAndTheAbsentModelNone()
    {
        TempWorkDir dir;
        Mapa_RS485_Reset();
        Comunicacao com;
        com.config.Set_SerialEnable(QString());
        Enderecos_Do_Site(com.config);
        VisualizerApp app(com);
        QCOMPARE(com.config.Get_Address_Modelo(EQ_RVB), 12);
        for (const Rele *r : Site_Reles()) {
            QWidget *janela = app.telaDe(r->id);
            QVERIFY(janela);
            const QString nome = QStringLiteral("action_Eventos_") + QString::fromLatin1(r->modelo->code) +
                                 (r->id == r->modelo->device ? QString() : QStringLiteral("_%1").arg(r->endereco));
            QVERIFY2(janela->findChild<QAction *>(nome), qPrintable(nome));
        }
        for (QWidget *w : QApplication::allWidgets())
            QVERIFY(!w->findChild<QAction *>(QStringLiteral("action_Eventos_RVA")));
    }

    // Over Firebase every relay of the site is read through the gateway, so
    // each window with a gateway field follows its heartbeat, not the first
    // RVB's alone.
    void theGatewayHeartbeatShowsInEveryRelayWindow()
    {
        TempWorkDir dir;
        Mapa_RS485_Reset();
        Comunicacao com;
        com.config.Set_SerialEnable(COM_Firebase);
        Enderecos_Do_Site(com.config);
        VisualizerApp app(com);
        const auto campos = [&app] {
            QVector<QLineEdit *> campos;
            for (const Rele *r : Site_Reles())
                for (QLineEdit *e : app.telaDe(r->id)->findChildren<QLineEdit *>())
                    if (e->objectName().startsWith(QLatin1String("lineEdit_St_Gateway_")))
                        campos << e;
            return campos;
        };
        QCOMPARE(campos().size(), 4);   // the four RVB; the RVC's window has no gateway field
        for (const bool falhou : {false, true, false}) {
            emit app.scan.gatewayFirebase(falhou);
            for (QLineEdit *e : campos())
                QCOMPARE(e->text(), falhou ? QStringLiteral("Off Line") : QStringLiteral("On Line"));
        }
    }
};

QTEST_MAIN(TestApplicationSite)
#include "tst_application_site.moc"
