// SPDX-License-Identifier: GPL-3.0-or-later
// The register map windows on their forms: rows from the model descriptions,
// the register column, live values and status bits, the Enable boxes of the
// per-model and general windows, and printing.
#include "Mapa_RS485.h"
#include "Mapa_Variaveis.h"
#include "Modelos.h"
#include "TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QMainWindow>
#include <QPrinter>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

// Qt Test runs init before and cleanup after every slot below. Each test therefore starts with a
// new temporary work folder, reset slot tables, freshly set-up models and initial values, and a
// new Mapas_Registro with its windows.
class TestMapaVariaveis : public QObject {
    Q_OBJECT
private:
    // Reset after mapas_ in cleanup, so the folder stays in place while the windows and printing
    // code are still alive.
    std::unique_ptr<TempWorkDir> dir_;
    std::unique_ptr<Mapas_Registro> mapas_;
    // The lambda passed to Mapas_Registro in init reads this flag. Setting it to false between two
    // refreshes makes the next Atualiza_Mapa_Variaveis treat the scan as TCP instead of RS-485.
    bool rs485_ = true;

    // findItems without Qt::MatchRecursive only searches top-level items, so a bit row is never
    // returned. Column 1 holds the description. Callers check the result for null before using it.
    static QTreeWidgetItem *linha(Tabela_Mapa &t, const QString &descricao)
    {
        const auto achados = t.arvore()->findItems(descricao, Qt::MatchExactly, 1);
        return achados.isEmpty() ? nullptr : achados.first();
    }
    // Searches the whole widget tree under onde by object name. For example, code "RVB" looks for
    // "checkBox_RVB_Enable". Returns null when no such box exists.
    QCheckBox *caixa(QWidget *onde, const char *code)
    {
        return onde->findChild<QCheckBox *>(QStringLiteral("checkBox_%1_Enable").arg(QLatin1String(code)));
    }
    // Returns the value column of the child whose column 0 reads "Bit n". The "(none)" result
    // makes a missing bit row fail its QCOMPARE against "On" or "Off" instead of dereferencing
    // nothing.
    static QString bitRow(QTreeWidgetItem *item, int bit)
    {
        for (int k = 0; k < item->childCount(); ++k)
            if (item->child(k)->text(0) == QStringLiteral("Bit %1").arg(bit))
                return item->child(k)->text(2);
        return QStringLiteral("(none)");
    }

private slots:
    // The work folder is created first. The slot tables are reset before the models and initial
    // values are set up, and Mapas_Registro is built only after all of that is in place.
    void init()
    {
        dir_ = std::make_unique<TempWorkDir>();
        Mapa_RS485_Reset();
        Inicializa_Modelos();
        Configura_Valores_Iniciais();
        rs485_ = true;
        // The lambda captures this and reads rs485_ each time it is called, so a test can change
        // the transport after construction.
        mapas_ = std::make_unique<Mapas_Registro>([this] { return rs485_; });
    }

    // Every model window and the general window are deleted explicitly before mapas_ is released.
    // The work folder goes last.
    void cleanup()
    {
        for (const Modelo_Rele *m : todosModelos())
            delete mapas_->janela(m->device);
        delete mapas_->janelaGeral();
        mapas_.reset();
        dir_.reset();
    }

    // Every row and bit row of each table, with the form's texts before any refresh.
    void rowsOfEachTable_data()
    {
        // Each row gives the top-level row count, the total number of bit rows and the last
        // description. Bit totals are written as sums of the table's groups; for example, RVA's 3
        // + 3 + 4 * 4 comes to 22. The RVA's general tab has only 16 of its 24 rows, while the
        // RVC's tab matches its window.
        QTest::addColumn<int>("device");
        QTest::addColumn<bool>("geral");
        QTest::addColumn<int>("linhas");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("ultima");
        QTest::newRow("RVA") << EQ_RVA << false << 24 << 3 + 3 + 4 * 4 << "Modo de apresentação do display";
        QTest::newRow("RVB") << EQ_RVB << false << 26 << 4 + 4 * 5 + 7 << "Status de Falha";
        QTest::newRow("RVC") << EQ_RVC << false << 56 << 71 << "Status de Falha";
        QTest::newRow("RVA general tab") << EQ_RVA << true << 16 << 3 + 4 * 4 << "Status de Falha";
        QTest::newRow("RVC general tab") << EQ_RVC << true << 56 << 71 << "Status de Falha";
    }
    void rowsOfEachTable()
    {
        QFETCH(int, device);
        QFETCH(bool, geral);
        QFETCH(int, linhas);
        QFETCH(int, bits);
        QFETCH(QString, ultima);
        // tabelaGeral returns a pointer, which is dereferenced, while tabela returns a reference.
        // Both end in the same QTreeWidget checks.
        QTreeWidget *t = (geral ? *mapas_->tabelaGeral(device) : mapas_->tabela(device)).arvore();
        QCOMPARE(t->topLevelItemCount(), linhas);
        int filhos = 0;
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = t->topLevelItem(i);
            filhos += item->childCount();
            // A description that still contains "%1" would mean a template was never filled in.
            QVERIFY2(!item->text(1).contains(QLatin1String("%1")), qPrintable(item->text(1)));
            // The expected child text depends on the parent. An empty parent value gives an empty
            // bit. A parent with a value and "Lógica" in its description gives "Normal". Any other
            // parent with a value gives "Off".
            for (int k = 0; k < item->childCount(); ++k)
                // A served row is blank until read, its bits too; a fixed row keeps its text.
                QCOMPARE(item->child(k)->text(2), item->text(2).isEmpty() ? QString()
                                                  : item->text(1).contains(QStringLiteral("Lógica"))
                                                      ? QStringLiteral("Normal")
                                                      : QStringLiteral("Off"));
        }
        // The number of children added up over all rows must equal the expected bit total, so no
        // status word gains or loses a bit row.
        QCOMPARE(filhos, bits);
        QCOMPARE(t->topLevelItem(linhas - 1)->text(1), ultima);
        QCOMPARE(t->headerItem()->text(0), QStringLiteral("Endereço"));
        QCOMPARE(t->topLevelItem(0)->text(1), QStringLiteral("Temperatura de alarme do sensor 1"));
        QCOMPARE(t->topLevelItem(0)->text(2), QString());   // never read: no "0"
    }

    // Status words: the value and exactly the bits that are set.
    void statusBits_data()
    {
        // Every case lists each bit row the word has, split into set and clear bits. For example,
        // 263 = 256 + 4 + 2 + 1 sets bits 8, 2, 1 and 0. Likewise 0x130 = 256 + 32 + 16 sets bits
        // 8, 5 and 4, 257 sets bits 8 and 0, and 32768 sets bit 15 alone.
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("descricao");
        QTest::addColumn<int>("valor");
        QTest::addColumn<QList<int>>("ligados");
        QTest::addColumn<QList<int>>("desligados");
        QTest::newRow("RVA alarm 263") << EQ_RVA << Read_RVA_ST_ATA << "Registro - Alarme de Temperatura Alta" << 263
                                       << QList<int>{0, 1, 2, 8} << QList<int>{};
        QTest::newRow("RVA failure 4") << EQ_RVA << Read_RVA_ST_FALHA << "Registro - Falha de leitura dos Sensores" << 4
                                       << QList<int>{2} << QList<int>{0, 1, 8};
        QTest::newRow("RVB cooling 0x130") << EQ_RVB << Read_RVB_ST_TAR << "Status do Refrigerador" << 0x130
                                           << QList<int>{4, 5, 8} << QList<int>{0, 1, 2, 3};
        QTest::newRow("RVC alarm 32768") << EQ_RVC << Read_RVC_ST_ATA << "Status Alarme" << 32768 << QList<int>{15}
                                         << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8};
        QTest::newRow("RVC sensors 257") << EQ_RVC << Read_RVC_ST_SEN << "Status dos Sensores" << 257
                                         << QList<int>{0, 8} << QList<int>{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("RVC forced cooling 2") << EQ_RVC << Read_RVC_RESF << "Registro - Ventilação forçada" << 2
                                              << QList<int>{1} << QList<int>{0};
    }
    void statusBits()
    {
        QFETCH(int, device);
        QFETCH(int, slot);
        QFETCH(QString, descricao);
        QFETCH(int, valor);
        QFETCH(QList<int>, ligados);
        QFETCH(QList<int>, desligados);
        // The value goes into the read slot first. Then the model's Enable box is ticked, because
        // a refresh leaves the values of an unticked table frozen.
        Read_Registro_RS485.setValue(slot, valor);
        caixa(mapas_->janela(device), modeloRele(device).code)->setChecked(true);
        mapas_->Atualiza_Mapa_Variaveis();
        QTreeWidgetItem *item = linha(mapas_->tabela(device), descricao);
        QVERIFY(item);
        // The parent row of a status word shows the raw decimal, not a scaled one.
        QCOMPARE(item->text(2), QString::number(valor));
        // The child count must equal the set plus clear bits given, so the word has no extra bit
        // rows.
        QCOMPARE(item->childCount(), ligados.size() + desligados.size());
        for (int b : ligados)
            QCOMPARE(bitRow(item, b), QStringLiteral("On"));
        for (int b : desligados)
            QCOMPARE(bitRow(item, b), QStringLiteral("Off"));
    }

    // Value formats: tenths, the RVC's offset on temperatures only, raw counts, bit 0 words.
    void valueFormats_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("descricao");
        QTest::addColumn<int>("valor");
        QTest::addColumn<QString>("texto");
        // The RVC subtracts 1000 from temperatures and setpoints before dividing by ten: 1000
        // gives 0.0, 0 gives -100.0 and 1253 gives 25.3. Hysteresis values are only divided, so 20
        // gives 2.0. RVA and RVB temperatures are plain tenths (235 gives 23.5), a delay stays a
        // raw count, and the forced-cooling word shows bit 0, so 3 is On and 2 is Off.
        QTest::newRow("RVC temperature 1000") << EQ_RVC << Read_RVC_TEMP_S1 << "Temperatura medida pelo sensor 1" << 1000 << "0.0";
        QTest::newRow("RVC temperature 0") << EQ_RVC << Read_RVC_TEMP_S1 << "Temperatura medida pelo sensor 1" << 0 << "-100.0";
        QTest::newRow("RVC setpoint 1253") << EQ_RVC << Read_RVC_DTA_S9 << "Temperatura de desligamento do sensor 9" << 1253 << "25.3";
        QTest::newRow("RVC hysteresis 20") << EQ_RVC << Read_RVC_HDA << "Valor de Histerese do alarme" << 20 << "2.0";
        QTest::newRow("RVC ventilation hysteresis") << EQ_RVC << Read_RVC_HDR << "Valor de Histerese da ventilação" << 35 << "3.5";
        QTest::newRow("RVA temperature 235") << EQ_RVA << Read_RVA_TEMP_S3 << "Temperatura medida pelo sensor 3" << 235 << "23.5";
        QTest::newRow("RVA delay raw") << EQ_RVA << Read_RVA_TRD << "Tempo de retardo para desligamento" << 12 << "12";
        QTest::newRow("RVB cooling setpoint 200") << EQ_RVB << Read_RVB_TAR_S4 << "Temperatura de refrigeração do sensor 4" << 200 << "20.0";
        QTest::newRow("RVB forced cooling on") << EQ_RVB << Read_RVB_RESF << "Registro - Ventilação forçada" << 3 << "On";
        QTest::newRow("RVB forced cooling off") << EQ_RVB << Read_RVB_RESF << "Registro - Ventilação forçada" << 2 << "Off";
    }
    void valueFormats()
    {
        QFETCH(int, device);
        QFETCH(int, slot);
        QFETCH(QString, descricao);
        QFETCH(int, valor);
        QFETCH(QString, texto);
        Read_Registro_RS485.setValue(slot, valor);
        caixa(mapas_->janela(device), modeloRele(device).code)->setChecked(true);
        mapas_->Atualiza_Mapa_Variaveis();
        QTreeWidgetItem *item = linha(mapas_->tabela(device), descricao);
        QVERIFY(item);
        QCOMPARE(item->text(2), texto);
    }

    // The register column is rewritten with Enable off: register numbers
    // after an RS-485 scan, slot indexes after a TCP one; fixed rows keep theirs.
    void registerColumnFollowsTheTransport()
    {
        // A register number different from the slot index shows which of the two numbers the
        // column holds.
        Read_Registro_RS485.modify(Read_RVA_TEMP_S1, [](ReadSlot &s) { s.Registry = 29; });
        Read_Registro_RS485.setValue(Read_RVA_TEMP_S1, 250);
        Tabela_Mapa &t = mapas_->tabela(EQ_RVA);
        QTreeWidgetItem *temp = linha(t, QStringLiteral("Temperatura medida pelo sensor 1"));
        QTreeWidgetItem *fixa = linha(t, QStringLiteral("Velocidade de Comunicação"));
        mapas_->Atualiza_Mapa_Variaveis();
        QCOMPARE(temp->text(0), QStringLiteral("29"));
        // Only the transport changes here, and the Enable box is never ticked in this test.
        rs485_ = false;
        mapas_->Atualiza_Mapa_Variaveis();
        QCOMPARE(temp->text(0), QString::number(Read_RVA_TEMP_S1));
        QCOMPARE(temp->text(2), QString());   // values stay off
        // A fixed row keeps its own register and text on either transport: 53 and 9600 here.
        QCOMPARE(fixa->text(0), QStringLiteral("53"));
        QCOMPARE(fixa->text(2), QStringLiteral("9600"));
        // The general window's tab is refreshed the same way.
        QCOMPARE(linha(*mapas_->tabelaGeral(EQ_RVA), QStringLiteral("Temperatura medida pelo sensor 1"))->text(0),
                 QString::number(Read_RVA_TEMP_S1));
    }

    // Enable off freezes the values, on fills them at the next refresh; the
    // RVA's fixed rows never change.
    void enableFreezesAndFills()
    {
        QCheckBox *box = caixa(mapas_->janela(EQ_RVA), "RVA");
        Tabela_Mapa &t = mapas_->tabela(EQ_RVA);
        QTreeWidgetItem *temp = linha(t, QStringLiteral("Temperatura medida pelo sensor 2"));
        Read_Registro_RS485.setValue(Read_RVA_TEMP_S2, 301);
        box->setChecked(true);
        // Ticking the box sets the shared Set_Mapa_RVA flag straight away, with no refresh needed.
        QVERIFY(Set_Mapa_RVA.load());
        mapas_->Atualiza_Mapa_Variaveis();
        QCOMPARE(temp->text(2), QStringLiteral("30.1"));
        box->setChecked(false);
        QVERIFY(!Set_Mapa_RVA.load());
        Read_Registro_RS485.setValue(Read_RVA_TEMP_S2, 455);
        mapas_->Atualiza_Mapa_Variaveis();
        // The slot now holds 455, but the row still shows the 30.1 from before the box was
        // unticked.
        QCOMPARE(temp->text(2), QStringLiteral("30.1"));
        box->setChecked(true);
        mapas_->Atualiza_Mapa_Variaveis();
        QCOMPARE(temp->text(2), QStringLiteral("45.5"));

        // Every RVA slot from Read_RVA up to FIM_RVA_REGISTRO, the end excluded, gets 77. The
        // fixed rows must still show their own texts after the refresh.
        for (int s = Read_RVA; s < FIM_RVA_REGISTRO; ++s)
            Read_Registro_RS485.setValue(s, 77);
        mapas_->Atualiza_Mapa_Variaveis();
        const struct {
            const char *descricao;
            const char *texto;
        } fixas[] = {{"Temperatura máxima atingida pelo sensor 1", "0"}, {"Temperatura máxima atingida pelo sensor 3", "0"},
                     {"Registro - Lógica de acionamento dos Relés", "0"}, {"Endereço de rede serial", "1"},
                     {"Protocolo de Comunicação", "ModBus"}, {"Modo de apresentação do display", "Scan"}};
        for (const auto &f : fixas)
            QCOMPARE(linha(t, QString::fromUtf8(f.descricao))->text(2), QString::fromUtf8(f.texto));
        QCOMPARE(linha(t, QStringLiteral("Registro - Lógica de acionamento dos Relés"))->child(0)->text(2),
                 QStringLiteral("Normal"));
    }

    // The general window's box and the model window's box set the same flag;
    // neither box moves the other.
    void generalAndOwnBoxesShareTheFlag()
    {
        QCheckBox *geral = caixa(mapas_->janelaGeral(), "RVB");
        QCheckBox *propria = caixa(mapas_->janela(EQ_RVB), "RVB");
        QVERIFY(geral && propria && geral != propria);
        // The general box sets the model's flag but does not tick the model window's own box. The
        // other models' flags stay off.
        geral->setChecked(true);
        QVERIFY(Set_Mapa_RVB.load());
        QVERIFY(!propria->isChecked());
        QVERIFY(!Set_Mapa_RVA.load() && !Set_Mapa_RVC.load());
        Read_Registro_RS485.setValue(Read_RVB_TEMP_S2, 333);
        mapas_->Atualiza_Mapa_Variaveis();
        QCOMPARE(linha(mapas_->tabela(EQ_RVB), QStringLiteral("Temperatura medida pelo sensor 2"))->text(2), QStringLiteral("33.3"));
        // Ticking and then unticking the own box clears the flag even though the general box is
        // still ticked. Whichever box changes last decides the flag.
        propria->setChecked(true);
        propria->setChecked(false);
        QVERIFY(!Set_Mapa_RVB.load());
        geral->setChecked(false);   // was still ticked: unticking it turns them off as well
        QVERIFY(!Set_Mapa_RVB.load());
    }

    // Opening: in front, column widths, centred values, refreshed at once; Fechar closes.
    void openingAndClosing()
    {
        Read_Registro_RS485.setValue(Read_RVC_TEMP_S9, 1300);
        // The flag is set directly instead of through a box. Show_Mapa must refresh on opening,
        // because no Atualiza_Mapa_Variaveis call follows: 1300 shows as (1300 - 1000) / 10 =
        // 30.0.
        Set_Mapa_RVC = true;
        mapas_->Show_Mapa(EQ_RVC);
        QMainWindow *w = mapas_->janela(EQ_RVC);
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Mapa RVC"));
        QTreeWidget *t = mapas_->tabela(EQ_RVC).arvore();
        // 380 pixels, or the widest description where that is wider (the RVC's cooling groups).
        QVERIFY(t->columnWidth(1) >= 380);
        // QTreeView makes sizeHintForColumn protected, so the call goes through QAbstractItemView,
        // where it is public.
        QVERIFY(t->columnWidth(1) >= static_cast<QAbstractItemView *>(t)->sizeHintForColumn(1));
        QVERIFY(linha(mapas_->tabela(EQ_RVC), QStringLiteral("Status dos Sensores"))->isExpanded());   // bits shown
        QCOMPARE(linha(mapas_->tabela(EQ_RVC), QStringLiteral("Temperatura medida pelo sensor 9"))->text(2), QStringLiteral("30.0"));
        QCOMPARE(t->topLevelItem(0)->textAlignment(2), int(Qt::AlignCenter));
        // Each window is closed through its own menu action: action_Fechar here, and actionExit
        // for the general window below.
        w->findChild<QAction *>(QStringLiteral("action_Fechar"))->trigger();
        QVERIFY(!w->isVisible());

        mapas_->Show_Mapa_Device();
        QVERIFY(mapas_->janelaGeral()->isVisible());
        QCOMPARE(mapas_->janelaGeral()->windowTitle(), QStringLiteral("Mapa Device"));
        mapas_->janelaGeral()->findChild<QAction *>(QStringLiteral("actionExit"))->trigger();
        QVERIFY(!mapas_->janelaGeral()->isVisible());
    }

    // "Imprimir" prints the whole RVA table, bit rows included, on the chosen printer.
    void printsTheRvaTable()
    {
        // 5 sets bits 0 and 2 only, so in the HTML sensor 3 reads On and sensor 2 reads Off.
        Read_Registro_RS485.setValue(Read_RVA_ST_SEN, 5);
        Set_Mapa_RVA = true;
        mapas_->Atualiza_Mapa_Variaveis();
        const QString html = Documento_Mapa(*mapas_->tabela(EQ_RVA).arvore(), QStringLiteral("Mapa RVA"));
        QVERIFY(html.contains(QStringLiteral("Registro - Status dos Sensores")));
        QVERIFY(html.contains(QStringLiteral("Status do Sensor 2</td><td align=\"center\">Off")));
        QVERIFY(html.contains(QStringLiteral("Status do Sensor 3</td><td align=\"center\">On")));

        const QString pdf = dir_->path() + QStringLiteral("/mapa.pdf");
        int perguntas = 0;
        // This replaces the printer dialog. It counts how often it is asked, sends the output to a
        // PDF in the work folder, and returns true so printing goes ahead.
        mapas_->escolheImpressora = [&](QPrinter &p) {
            ++perguntas;
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        };
        mapas_->janela(EQ_RVA)->findChild<QAction *>(QStringLiteral("action_Imprimir"))->trigger();
        QCOMPARE(perguntas, 1);
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The PDF header bytes and a size above 1000 bytes show that a real document was written,
        // not an empty file.
        QVERIFY(f.read(4) == "%PDF");
        QVERIFY(f.size() > 1000);

        // A cancelled dialog prints nothing.
        QFile::remove(pdf);
        // Returning false stands for a cancelled dialog, so Imprimir must not create the file.
        mapas_->escolheImpressora = [](QPrinter &) { return false; };
        mapas_->Imprimir();
        QVERIFY(!QFile::exists(pdf));
    }
};

QTEST_MAIN(TestMapaVariaveis)
#include "tst_mapa_variaveis.moc"
