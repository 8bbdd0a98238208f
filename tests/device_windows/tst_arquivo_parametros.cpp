// SPDX-License-Identifier: GPL-3.0-or-later
// Parameter map files through the device windows' menu entries, with the file
// dialog answered by the test: the exact text saved, reading it back whatever
// the line ends, which lines apply, what open-and-write queues, and files that
// are not parameter files at all.
#include "Arquivo_Parametros.h"
#include "Clock.h"
#include "Defaut_Setup.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "TesteJanelas.h"

#include "ui_Msg_Warning.h"
#include "ui_Tela_Inic_V1_0.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTabWidget>
#include <QFile>
#include <QtTest>

namespace {

QByteArray le(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

void grava(const QString &arquivo, const QByteArray &bytes)
{
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

const QString HEADER = QStringLiteral(" Reg \t                    Descrição                     \t Valor ");

} // namespace

class TestArquivoParametros : public TesteJanelas {
    Q_OBJECT
private:
    QString escolhido_;                    // what the file dialog answers
    QStringList perguntas_;                // "save|open: title | start" per dialog shown
    QStringList avisos_;                   // what the user was told, with "!" for an alert

    void aciona(int device, const char *acao)
    {
        auto *a = tela(device)->findChild<QAction *>(QLatin1String(acao));
        QVERIFY(a);
        a->trigger();
    }
    QString caminho(const QString &nome) { return dir_->parent() + QLatin1Char('/') + nome; }

private slots:
    void init()
    {
        iniciaAplicacao();
        Inicializa_Modelos();   // the register numbers and descriptions of the three models
        escolhido_.clear();
        perguntas_.clear();
        avisos_.clear();
        app_->arquivoParametros->escolheArquivo = [this](bool salvar, const QString &titulo, const QString &inicio,
                                                         const QString &filtro) {
            perguntas_ << QStringLiteral("%1: %2 | %3 | %4")
                              .arg(salvar ? QStringLiteral("save") : QStringLiteral("open"), titulo, inicio, filtro);
            return escolhido_;
        };
        app_->arquivoParametros->informa = [this](int, const QString &texto, bool alerta) {
            avisos_ << (alerta ? QStringLiteral("! ") : QString()) + texto;
        };
    }
    void cleanup() { encerraAplicacao(); }

    void centring_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("largura");
        QTest::addColumn<QString>("centrado");
        QTest::newRow("Reg") << "Reg" << 5 << " Reg ";
        QTest::newRow("29") << "29" << 5 << " 29  ";
        QTest::newRow("850") << "850" << 7 << "  850  ";
        QTest::newRow("one digit") << "7" << 7 << "   7   ";
        QTest::newRow("exact") << "12345" << 5 << "12345";
        QTest::newRow("longer, whole") << "123456" << 5 << "123456";
        QTest::newRow("empty") << "" << 3 << "   ";
    }
    void centring()
    {
        QFETCH(QString, texto);
        QFETCH(int, largura);
        QFETCH(QString, centrado);
        QCOMPARE(Centraliza(texto, largura), centrado);
    }

    // The save writes exactly the header and the setting lines, byte for byte,
    // in a file the user chose under Registro/Rele_<code>.
    void saveWritesTheSettingLines()
    {
        Read_Registro_RS485.modify(Read_RVA_ATA_S1, [](ReadSlot &s) { s.Registry = 29; s.Value = 850; });
        Read_Registro_RS485.modify(Read_RVA_HDA, [](ReadSlot &s) { s.Registry = 1234; s.Value = 10; });
        escolhido_ = caminho(QStringLiteral("Registro/Rele_RVA/a.RVA"));
        aciona(EQ_RVA, "action_Salvar");
        QCOMPARE(perguntas_, QStringList{QStringLiteral("save:  | %1/Registro/Rele_RVA/Mapa_Registrador.RVA | Files (*.RVA)")
                                             .arg(dir_->parent())});
        const QStringList linhas = QString::fromLocal8Bit(le(escolhido_)).split(QLatin1Char('\n'));
        QCOMPARE(linhas.size(), 1 + 14 + 1);   // the last line end leaves an empty piece
        QCOMPARE(linhas.last(), QString());
        QCOMPARE(linhas[0], HEADER);
        QCOMPARE(linhas[1], QStringLiteral(" 29  \tTemperatura de alarme do sensor 1                 \t  850  "));
        QCOMPARE(linhas[4], QStringLiteral("1234 \tHisterese de retorno dos alarmes                  \t  10   "));
        // No temperatures, maxima or status words other than the sensor switches.
        for (const QString &l : linhas) {
            QVERIFY2(!l.contains(QLatin1String("Temperatura Atual")) && !l.contains(QStringLiteral("máxima")) &&
                         !l.contains(QLatin1String("Status dos Alarmes")) && !l.contains(QLatin1String("Firma")),
                     qPrintable(l));
        }
        QVERIFY(linhas.filter(QStringLiteral("Status dos Sensores")).size() == 1);

        escolhido_ = caminho(QStringLiteral("Registro/Rele_RVB/b.RVB"));
        aciona(EQ_RVB, "action_Salvar");
        QCOMPARE(QString::fromLocal8Bit(le(escolhido_)).count(QLatin1Char('\n')), 1 + 25);
        QCOMPARE(QString::fromLocal8Bit(le(escolhido_)).count(QLatin1Char('\t')), 2 * 26);
    }

    // Saved, changed, opened again: the slots come back, and a second save is
    // the same file byte for byte. RVB descriptions carry trailing blanks.
    void roundTripByteForByte_data()
    {
        QTest::addColumn<int>("device");
        QTest::newRow("RVA") << EQ_RVA;
        QTest::newRow("RVB") << EQ_RVB;
    }
    void roundTripByteForByte()
    {
        QFETCH(int, device);
        const Modelo_Rele &m = modeloRele(device);
        int k = 0;
        for (int i = m.base; i < m.end; ++i)
            Read_Registro_RS485.setValue(i, 100 + 7 * k++);
        escolhido_ = caminho(QStringLiteral("primeiro.") + QLatin1String(m.code));
        aciona(device, "action_Salvar");
        const QByteArray primeiro = le(escolhido_);
        for (int i = m.base; i < m.end; ++i)
            Read_Registro_RS485.setValue(i, 1);
        aciona(device, "action_Abrir");
        QCOMPARE(pendentes(), QVector<int>{});
        escolhido_ = caminho(QStringLiteral("segundo.") + QLatin1String(m.code));
        aciona(device, "action_Salvar");
        QCOMPARE(le(escolhido_), primeiro);
        k = 0;
        for (int i = m.base; i < m.end; ++i, ++k)
            if (Read_Registro_RS485.get(i).Setup)
                QCOMPARE(Read_Registro_RS485.value(i), 100 + 7 * k);
    }

    // A save clears only its own model's unsaved mark, and only once the file is written.
    void saveClearsOnlyItsOwnMark()
    {
        app_->scan.Set_AlteracaoParametros(EQ_RVA, true);
        app_->scan.Set_AlteracaoParametros(EQ_RVB, true);
        escolhido_.clear();   // cancelled
        aciona(EQ_RVA, "action_Salvar");
        QCOMPARE(app_->scan.Get_AlteracaoParametros(), 1 | 2);
        escolhido_ = caminho(QStringLiteral("sem/pasta/x.RVA"));   // a folder that does not exist
        aciona(EQ_RVA, "action_Salvar");
        QCOMPARE(app_->scan.Get_AlteracaoParametros(), 1 | 2);
        QVERIFY(avisos_.last().startsWith(QLatin1String("! ")));
        escolhido_ = caminho(QStringLiteral("sem_extensao"));
        aciona(EQ_RVA, "action_Salvar");
        QCOMPARE(app_->scan.Get_AlteracaoParametros(), 2);
        QVERIFY(QFile::exists(escolhido_ + QStringLiteral(".RVA")));   // the model's extension added
    }

    // Reading: any line end, blanks around the fields, a description with
    // trailing blanks; a line with another register number is not this
    // relay's; a line of a setting whose number or value does not read is
    // skipped and told by its line number.
    void whichLinesApply_data()
    {
        QTest::addColumn<QByteArray>("texto");
        QTest::addColumn<int>("hda");       // RVB HDA slot after opening
        QTest::addColumn<int>("trd");       // RVB TRD slot after opening
        QTest::addColumn<QString>("aviso");
        QTest::newRow("LF") << QByteArray("H\n@HDA\tHisterese de retorno dos alarmes\t 55 \n@TRD\tTempo de retardo para desligamento\t7\n")
                            << 55 << 7 << "";
        QTest::newRow("CR LF") << QByteArray("H\r\n@HDA\tHisterese de retorno dos alarmes\t55\r\n@TRD\tTempo de retardo para desligamento\t7\r\n")
                               << 55 << 7 << "";
        QTest::newRow("CR only") << QByteArray("H\r@HDA\tHisterese de retorno dos alarmes\t55\r@TRD\tTempo de retardo para desligamento\t7")
                                 << 55 << 7 << "";
        QTest::newRow("blanks around every field")
            << QByteArray("  @HDA  \t   Histerese de retorno dos alarmes        \t    850   \n") << 850 << -1 << "";
        QTest::newRow("another register") << QByteArray("@HDA+1\tHisterese de retorno dos alarmes\t55\n@TRD\tTempo de retardo para desligamento\t7\n")
                                          << -1 << 7 << "";
        QTest::newRow("value not a number") << QByteArray("x\n@HDA\tHisterese de retorno dos alarmes\tcinco\n@TRD\tTempo de retardo para desligamento\t7\n")
                                            << -1 << 7 << "! 2";
        QTest::newRow("register not a number") << QByteArray("@TRD\tTempo de retardo para desligamento\t7\nHDA\tHisterese de retorno dos alarmes\t55\n")
                                               << -1 << 7 << "! 2";
        QTest::newRow("no value, value too big") << QByteArray("@HDA\tHisterese de retorno dos alarmes\n@TRD\tTempo de retardo para desligamento\t65536\n")
                                                 << -1 << -1 << "! 1, 2";
        QTest::newRow("other relay's file") << QByteArray("0\tTemperatura de alarme do sensor 9\t5\n") << -1 << -1 << "! nenhuma";
    }
    void whichLinesApply()
    {
        QFETCH(QByteArray, texto);
        QFETCH(int, hda);
        QFETCH(int, trd);
        QFETCH(QString, aviso);
        // Register numbers as the slots have them now.
        const int regHda = Read_Registro_RS485.get(Read_RVB_HDA).Registry;
        texto.replace("@HDA+1", QByteArray::number(regHda + 1));
        texto.replace("@HDA", QByteArray::number(regHda));
        texto.replace("@TRD", QByteArray::number(Read_Registro_RS485.get(Read_RVB_TRD).Registry));
        Read_Registro_RS485.setValue(Read_RVB_HDA, -1);
        Read_Registro_RS485.setValue(Read_RVB_TRD, -1);
        QVERIFY(Read_Registro_RS485.get(Read_RVB_HDA).MsgLog.endsWith(QLatin1Char(' ')));
        escolhido_ = caminho(QStringLiteral("f.RVB"));
        grava(escolhido_, texto);
        aciona(EQ_RVB, "action_Abrir");
        QCOMPARE(perguntas_.last(), QStringLiteral("open: Abrir arquivo de parâmetros ... | %1/Registro/Rele_RVB | Files (*.RVB)")
                                        .arg(dir_->parent()));
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_HDA), hda);
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_TRD), trd);
        QCOMPARE(pendentes(), QVector<int>{});
        QCOMPARE(avisos_.size(), 1);
        if (aviso.isEmpty()) {
            QVERIFY2(!avisos_[0].startsWith(QLatin1String("!")), qPrintable(avisos_[0]));
        } else {
            QVERIFY2(avisos_[0].startsWith(QLatin1String("! ")), qPrintable(avisos_[0]));
            QVERIFY2(avisos_[0].contains(aviso.mid(2)), qPrintable(avisos_[0]));
        }
    }

    // Open and write: only the values that differ from the relay's are
    // queued (in the write slots of their quantities, the swapped RVB pair
    // included), the relay is switched on and the scan started.
    void openAndWriteQueuesTheDifferences()
    {
        const Modelo_Rele &m = modeloRele(EQ_RVB);
        // Saved from a relay that was polled: the register numbers of the RS-485 line.
        app_->scan.Liga_Modelo(EQ_RVB, true);
        app_->scan.Liga_Modelo(EQ_RVB, false);
        escolhido_ = caminho(QStringLiteral("igual.RVB"));
        aciona(EQ_RVB, "action_Salvar");
        QByteArray texto = le(escolhido_);
        // The file says 2 more for TRD and 1 for EXERCICIO (read slot 59, written from slot 60).
        QStringList linhas = QString::fromLocal8Bit(texto).split(QLatin1Char('\n'));
        for (QString &l : linhas) {
            QStringList c = l.split(QLatin1Char('\t'));
            if (c.size() != 3)
                continue;
            if (c[1].startsWith(QLatin1String("Tempo de retardo")))
                c[2] = QString::number(Read_Registro_RS485.value(Read_RVB_TRD) + 2);
            else if (c[1].startsWith(QStringLiteral("Exercício")))
                c[2] = QStringLiteral("1");
            l = c.join(QLatin1Char('\t'));
        }
        Read_Registro_RS485.setValue(Read_RVB_EXERCICIO, 0);
        const int trd = Read_Registro_RS485.value(Read_RVB_TRD);
        escolhido_ = caminho(QStringLiteral("diferente.RVB"));
        grava(escolhido_, linhas.join(QLatin1Char('\n')).toLocal8Bit());

        aciona(EQ_RVB, "action_Gravar_Parametros");
        QCOMPARE(perguntas_.last().section(QLatin1Char('|'), 0, 0).trimmed(), QStringLiteral("open: Grava Parâmetros ..."));
        QCOMPARE(pendentes(), (QVector<int>{Write_RVB_TRD, Write_RVB_EXERCICIO}));
        QCOMPARE(Write_Registro_RS485.get(Write_RVB_TRD).Value, trd + 2);
        QCOMPARE(Write_Registro_RS485.get(Write_RVB_EXERCICIO).Value, 1);
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_TRD), trd);   // the relay's value until it is read back
        QVERIFY(app_->scan.Scan_Modelo(EQ_RVB).load());
        QVERIFY(app_->scan.Set_Scan_Equipamento.load());
        QVERIFY(Read_Registro_RS485.enabled(m.campos.tempS1));
        QVERIFY(avisos_.last().contains(QLatin1String("2 valores")));

        // The same values as the relay's: nothing queued, the scan started all the same.
        app_->Set_Scan_Stop();
        QTRY_VERIFY(!app_->scan.workerActive());
        limpaEscritas();
        Read_Registro_RS485.setValue(Read_RVB_TRD, trd + 2);
        Read_Registro_RS485.setValue(Read_RVB_EXERCICIO, 1);
        aciona(EQ_RVB, "action_Gravar_Parametros");
        QCOMPARE(pendentes(), QVector<int>{});
        QVERIFY(app_->scan.Set_Scan_Equipamento.load());
        app_->Set_Scan_Stop();
        QTRY_VERIFY(!app_->scan.workerActive());
    }

    // A parameter file's dialog stops no relay: the scan runs on, the same
    // run, while it is open and after it closes, whatever the answer. "Abrir"
    // on a relay being read puts no file values over its readings (and says
    // why); "Gravar" queues its writes into the running scan.
    void theDialogStopsNoRelay()
    {
        app_->show_Tela_Scan_RVA();
        app_->show_Tela_Scan_RVB();
        tela(EQ_RVA)->actionPlay()->trigger();
        tela(EQ_RVB)->actionPlay()->trigger();
        QCOMPARE(app_->scan.workersStarted(), 1);
        const QString arquivo = caminho(QStringLiteral("rvb.RVB"));
        escolhido_ = arquivo;
        aciona(EQ_RVB, "action_Salvar");
        const int trd = Read_Registro_RS485.value(Read_RVB_TRD);
        Read_Registro_RS485.setValue(Read_RVB_TRD, trd + 3);   // what the relay says now

        QStringList duranteODialogo;
        app_->arquivoParametros->escolheArquivo = [&](bool, const QString &, const QString &, const QString &) {
            duranteODialogo << QStringLiteral("%1 %2 %3")
                                   .arg(app_->scan.Set_Scan_Equipamento.load())
                                   .arg(app_->scan.Scan_Modelo(EQ_RVA).load())
                                   .arg(app_->scan.Scan_Modelo(EQ_RVB).load());
            return escolhido_;
        };
        const struct {
            const char *acao;
            const char *resposta;
        } passos[] = {{"action_Abrir", ""}, {"action_Gravar_Parametros", ""}, {"action_Abrir", "rvb.RVB"},
                      {"action_Gravar_Parametros", "rvb.RVB"}};
        for (const auto &p : passos) {
            escolhido_ = *p.resposta ? caminho(QLatin1String(p.resposta)) : QString();
            avisos_.clear();
            aciona(EQ_RVB, p.acao);
            QTest::qWait(20);
            const QString onde = QStringLiteral("%1 %2").arg(QLatin1String(p.acao), QLatin1String(p.resposta));
            QVERIFY2(app_->scan.Set_Scan_Equipamento.load() && app_->scan.workerActive(), qPrintable(onde));
            QCOMPARE(app_->scan.workersStarted(), 1);
            if (QLatin1String(p.acao) == QLatin1String("action_Abrir") && *p.resposta)
                QVERIFY2(avisos_.size() == 1 && avisos_[0].startsWith(QLatin1String("! ")) &&
                             avisos_[0].contains(QLatin1String("em leitura")),
                         qPrintable(avisos_.join('|')));
            for (int d : {EQ_RVA, EQ_RVB}) {
                QVERIFY2(app_->scan.Scan_Modelo(d).load(), qPrintable(onde));
                QVERIFY2(Read_Registro_RS485.enabled(modeloRele(d).campos.tempS1), qPrintable(onde));
                QVERIFY2(tela(d)->actionPlay()->isChecked(), qPrintable(onde));
            }
        }
        QCOMPARE(duranteODialogo.join(QLatin1Char('|')), QStringLiteral("1 1 1|1 1 1|1 1 1|1 1 1"));
        // "Abrir" left the relay's reading in place and said why; "Gravar" queued the file's value.
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_TRD), trd + 3);
        QCOMPARE(pendentes(), QVector<int>{Write_RVB_TRD});
        QCOMPARE(Write_Registro_RS485.get(Write_RVB_TRD).Value, trd);
        app_->Set_Scan_Stop();
        QTRY_VERIFY(!app_->scan.workerActive());

        // Stopped, "Abrir" shows the file's values in the window, as an off-line edit.
        avisos_.clear();
        escolhido_ = arquivo;
        aciona(EQ_RVB, "action_Abrir");
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_TRD), trd);
        QVERIFY2(!avisos_.isEmpty() && !avisos_.last().startsWith(QLatin1String("! ")), qPrintable(avisos_.join('|')));
        QVERIFY(!app_->scan.Set_Scan_Equipamento.load());
    }

    // Files that are no parameter files: told, nothing applied, nothing queued,
    // and the program goes on.
    void filesThatAreNotParameterFiles_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("missing") << "missing" << "não existe";
        QTest::newRow("a directory") << "dir" << "não é um arquivo";
        QTest::newRow("a 2 MiB line") << "long" << "grande demais";
        QTest::newRow("binary") << "binary" << "nenhuma linha";
        QTest::newRow("empty") << "empty" << "nenhuma linha";
    }
    void filesThatAreNotParameterFiles()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, motivo);
        escolhido_ = caminho(QStringLiteral("x.RVA"));
        if (tipo == QLatin1String("dir")) {
            QVERIFY(QDir().mkpath(escolhido_));
        } else if (tipo == QLatin1String("long")) {
            grava(escolhido_, QByteArray(2 * 1024 * 1024, 'x') + "\n");
        } else if (tipo == QLatin1String("binary")) {
            QByteArray b;
            for (int i = 0; i < 4096; ++i)
                b.append(char((i * 37) & 0xFF));
            grava(escolhido_, b);
        } else if (tipo == QLatin1String("empty")) {
            grava(escolhido_, QByteArray());
        }
        const int antes = Read_Registro_RS485.value(Read_RVA_ATA_S1);
        for (int opcao : {0, 1}) {
            avisos_.clear();
            aciona(EQ_RVA, opcao ? "action_Gravar_Parametros" : "action_Abrir");
            QCOMPARE(avisos_.size(), 1);
            QVERIFY2(avisos_[0].startsWith(QLatin1String("! ")) && avisos_[0].contains(motivo), qPrintable(avisos_[0]));
            QCOMPARE(Read_Registro_RS485.value(Read_RVA_ATA_S1), antes);
            QCOMPARE(pendentes(), QVector<int>{});
            app_->Set_Scan_Stop();
            QTRY_VERIFY(!app_->scan.workerActive());
        }
    }

    // An edit made while the relay is not polled is offered for saving by
    // the next Play: "Salvar" writes it to the file the user chooses, clears
    // the mark and starts the scan.
    void offlineEditSavedByTheNextPlay()
    {
        calvetra::FakeClock clock;   // the answer's deferred start
        calvetra::ScopedClock scoped(clock);
        app_->show_tela_escolha();
        app_->show_Tela_Scan_RVB();
        tela(EQ_RVB)->controles().paginas->setCurrentIndex(2);
        auto *ata = tela(EQ_RVB)->findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox_RVB_ATA_S2"));
        QVERIFY(ata);
        ata->selectAll();
        QTest::keyClick(ata, Qt::Key_Delete);
        QTest::keyClicks(ata, ata->locale().toString(85.5, 'f', 1));
        QTest::keyClick(ata, Qt::Key_Return);
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_ATA_S2), 855);
        QCOMPARE(pendentes(), QVector<int>{});
        QCOMPARE(app_->scan.Get_AlteracaoParametros(), 2);

        app_->App_show().action_Play->trigger();
        QVERIFY(app_->Tela_Warning()->isVisible());
        QVERIFY(!app_->scan.Set_Scan_Equipamento.load());
        escolhido_ = caminho(QStringLiteral("offline.RVB"));
        app_->App_Warning().pushButton_Salvar->click();
        QCOMPARE(perguntas_.size(), 1);
        QVERIFY(perguntas_[0].contains(QLatin1String("Mapa_Registrador.RVB")));
        const QString texto = QString::fromLocal8Bit(le(escolhido_));
        QVERIFY2(texto.contains(QRegularExpression(QStringLiteral("\\tTemperatura de alarme do sensor 2 *\\t  855  \\n"))),
                 qPrintable(texto));
        QCOMPARE(app_->scan.Get_AlteracaoParametros(), 0);
        clock.advance(0.5);   // the question closes and the scan starts
        QTRY_VERIFY(app_->scan.Set_Scan_Equipamento.load());
        app_->Set_Scan_Stop();
        QTRY_VERIFY(!app_->scan.workerActive());
    }

    // A cancelled dialog reads and writes nothing; the RVC has no parameter files.
    void cancelledAndRvc()
    {
        aciona(EQ_RVA, "action_Abrir");
        aciona(EQ_RVB, "action_Gravar_Parametros");
        QCOMPARE(perguntas_.size(), 2);
        QVERIFY(avisos_.isEmpty());
        QVERIFY(!app_->scan.Set_Scan_Equipamento.load());
        QVERIFY(QDir(caminho(QStringLiteral("Registro/Rele_RVB"))).exists());
        app_->Open_Mapa_Registrador(EQ_RVC, 1);
        app_->Grava_Mapa_Registrador(EQ_RVC);
        QCOMPARE(perguntas_.size(), 2);
        QVERIFY(!QDir(caminho(QStringLiteral("Registro/Rele_RVC"))).exists());
    }
};

QTEST_MAIN(TestArquivoParametros)
#include "tst_arquivo_parametros.moc"
