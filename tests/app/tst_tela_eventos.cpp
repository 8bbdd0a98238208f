// SPDX-License-Identifier: GPL-3.0-or-later
// The "Eventos" windows on a journal with a night of events: order and
// emphasis, filters, acknowledgement and the titles that show an
// unacknowledged trip, the alert sound, and the export of the rows shown.
#include "Arquivo_Texto.h"
#include "Clock.h"
#include "Comunicacao.h"
#include "Eventos_App.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "Tela_Dispositivo.h"
#include "Tela_Eventos.h"
#include "TestSupport.h"
#include "Texto_CSV.h"
#include "Warning_Close.h"
#include "application.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

Evento evento(int device, int sensor, Tipo_Evento tipo, bool ativo, double quando, double temp = 100.0)
{
    Evento e;
    e.device = device;
    e.endereco = modeloRele(device).defaultAddress;
    e.sensor = sensor;
    e.tipo = tipo;
    e.ativo = ativo;
    e.quando = quando;
    if (sensor > 0)
        e.temperatura = temp;
    return e;
}

} // namespace

class TestTelaEventos : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempWorkDir> dir_;
    // 10/03/2026 06:00, the morning after the night.
    const double manha_ = QDateTime(QDate(2026, 3, 10), QTime(6, 0)).toMSecsSinceEpoch() / 1000.0;
    calvetra::FakeClock clock_{manha_};
    std::unique_ptr<calvetra::ScopedClock> scoped_;
    std::unique_ptr<Comunicacao> com_;
    std::unique_ptr<VisualizerApp> app_;
    Eventos_App *eventos_ = nullptr;
    qint64 idDesligamento_ = 0;

    // A night on the journal file, as a previous run left it: from 18:00 the
    // RVB's sensor 2 cools on and off every 20 minutes, an RVA alarm comes and
    // goes, the RVC is off line for a while, and at 03:00 the RVB trips and
    // stays tripped.
    void escreveNoite()
    {
        Diario_Eventos d;
        d.setPasta(dir_->parent() + QStringLiteral("/Log"));
        const double tarde = manha_ - 12 * 3600.0;
        for (int i = 0; i < 36; ++i)
            d.registra(evento(EQ_RVB, 2, Tipo_Evento::Ventilacao_GR1, i % 2 == 0, tarde + i * 1200.0, 90.0));
        d.registra(evento(EQ_RVA, 1, Tipo_Evento::Alarme, true, manha_ - 10 * 3600.0, 141.0));
        d.registra(evento(EQ_RVA, 1, Tipo_Evento::Alarme, false, manha_ - 9 * 3600.0, 129.0));
        d.registra(evento(EQ_RVC, 0, Tipo_Evento::Fora_De_Linha, true, manha_ - 5 * 3600.0));
        d.registra(evento(EQ_RVC, 0, Tipo_Evento::Fora_De_Linha, false, manha_ - 4 * 3600.0));
        d.registra(evento(EQ_RVB, 3, Tipo_Evento::Alarme, true, manha_ - 3.5 * 3600.0, 140.5));
        d.registra(evento(EQ_RVB, 3, Tipo_Evento::Desligamento, true, manha_ - 3 * 3600.0, 151.0));
        d.esvazia();
        idDesligamento_ = d.eventos().back().id;
    }

    QStringList coluna(Tela_Eventos *t, int c) const
    {
        QStringList s;
        for (int r = 0; r < t->tabela()->rowCount(); ++r)
            s << t->tabela()->item(r, c)->text();
        return s;
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<TempWorkDir>();
        clock_.set(manha_);
        scoped_ = std::make_unique<calvetra::ScopedClock>(clock_);
        Mapa_RS485_Reset();
        com_ = std::make_unique<Comunicacao>();
        com_->config.Set_SerialEnable(QString());
        escreveNoite();
        app_ = std::make_unique<VisualizerApp>(*com_);
        eventos_ = app_->findChild<Eventos_App *>();
        QVERIFY(eventos_);
    }

    void cleanup()
    {
        app_.reset();
        com_.reset();
        scoped_.reset();
        dir_.reset();
    }

    // The trip still on and not acknowledged, and the alarm under it, come
    // first and bold; everything else follows newest first.
    void ordemEDestaque()
    {
        Tela_Eventos *t = eventos_->tela(0);
        t->atualiza();
        QCOMPARE(t->tabela()->rowCount(), 36 + 6);
        QCOMPARE(coluna(t, Tela_Eventos::Col_Evento).mid(0, 3).join(QLatin1Char('|')),
                 QStringLiteral("Desligamento|Alarme|Ventilação GR1 desligada"));
        QVERIFY(t->tabela()->item(0, 0)->font().bold());
        QVERIFY(t->tabela()->item(1, 0)->font().bold());
        QVERIFY(!t->tabela()->item(2, 0)->font().bold());
        QCOMPARE(t->tabela()->item(0, Tela_Eventos::Col_Temperatura)->text(), QStringLiteral("151.0 ºC"));
        QCOMPARE(t->tabela()->item(0, Tela_Eventos::Col_Rele)->text(), QStringLiteral("RVB (%1)").arg(Modelo_RVB().defaultAddress));
        // Below the emphasised rows, newest first.
        for (std::size_t i = 3; i < t->mostrados().size(); ++i)
            QVERIFY(t->mostrados()[i - 1].quando >= t->mostrados()[i].quando);
        // A kind has its colour; the trip's differs from the alarm's.
        QVERIFY(t->tabela()->item(0, 0)->background() != t->tabela()->item(1, 0)->background());
    }

    void filtros()
    {
        // The RVA's own window, opened from the RVA's window, shows the RVA
        // only, and cannot be switched.
        auto *acao = app_->telaDe(EQ_RVA)->findChild<QAction *>(QStringLiteral("action_Eventos_RVA"));
        QVERIFY(acao);
        acao->trigger();
        Tela_Eventos *rva = eventos_->tela(EQ_RVA);
        QVERIFY(rva->isVisible());
        QCOMPARE(rva->windowTitle(), QStringLiteral("Eventos - RVA"));
        QCOMPARE(coluna(rva, Tela_Eventos::Col_Evento), (QStringList{QStringLiteral("Fim do alarme"), QStringLiteral("Alarme")}));
        QVERIFY(!rva->filtroRele()->isEnabled());

        Tela_Eventos *t = eventos_->tela(0);
        t->filtroTipo()->setCurrentIndex(t->filtroTipo()->findText(QStringLiteral("Relé fora de linha")));
        QCOMPARE(coluna(t, Tela_Eventos::Col_Evento), (QStringList{QStringLiteral("Relé em linha"), QStringLiteral("Relé fora de linha")}));
        t->filtroTipo()->setCurrentIndex(0);
        t->filtroRele()->setCurrentIndex(t->filtroRele()->findText(QStringLiteral("RVB")));
        QCOMPARE(t->tabela()->rowCount(), 38);
        // Only the 9th: the night's events before midnight go.
        t->filtroRele()->setCurrentIndex(0);
        t->de()->setDate(QDate(2026, 3, 9));
        t->ate()->setDate(QDate(2026, 3, 9));
        t->filtroDatas()->setChecked(true);
        for (const Evento &e : t->mostrados())
            QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(e.quando * 1000)).date(), QDate(2026, 3, 9));
        QCOMPARE(t->tabela()->rowCount(), 18 + 2);   // 18:00 to 23:40, and the RVA alarm
    }

    // The unacknowledged trip shows in the titles of the main window and of
    // the RVB's window, not the RVA's, until a row's "Reconhecer" takes it;
    // the acknowledgement is in the journal with the time and who.
    void reconhecimentoLimpaTitulos()
    {
        const QString aviso = QStringLiteral("DESLIGAMENTO NÃO RECONHECIDO: ");
        QVERIFY2(app_->tela_escolha()->windowTitle().endsWith(aviso + QStringLiteral("RVB (%1)").arg(Modelo_RVB().defaultAddress)),
                 qPrintable(app_->tela_escolha()->windowTitle()));
        QVERIFY2(app_->telaDe(EQ_RVB)->windowTitle().endsWith(aviso + QStringLiteral("S3")),
                 qPrintable(app_->telaDe(EQ_RVB)->windowTitle()));
        QVERIFY(!app_->telaDe(EQ_RVA)->windowTitle().contains(QStringLiteral("DESLIGAMENTO")));

        Tela_Eventos *t = eventos_->tela(EQ_RVB);
        t->atualiza();
        clock_.advance(120.0);
        t->tabela()->selectRow(0);
        QTest::mouseClick(t->botaoReconhecer(), Qt::LeftButton);
        QVERIFY(app_->scan.diario.reconhecimento(idDesligamento_).has_value());
        QTRY_VERIFY(!app_->tela_escolha()->windowTitle().contains(QStringLiteral("DESLIGAMENTO")));
        QVERIFY(!app_->telaDe(EQ_RVB)->windowTitle().contains(QStringLiteral("DESLIGAMENTO")));
        // Acknowledged, the trip leaves the top: the alarm alone is bold.
        QCOMPARE(t->tabela()->item(0, Tela_Eventos::Col_Evento)->text(), QStringLiteral("Alarme"));
        QVERIFY(t->tabela()->item(0, 0)->font().bold());
        QVERIFY(!t->tabela()->item(1, 0)->font().bold());
        // Its row, now among the others by time, says when and by whom.
        int linha = -1;
        for (std::size_t i = 0; i < t->mostrados().size(); ++i)
            if (t->mostrados()[i].id == idDesligamento_)
                linha = int(i);
        QVERIFY(linha > 1);
        QCOMPARE(t->tabela()->item(linha, Tela_Eventos::Col_Reconhecido)->text(),
                 QStringLiteral("10/03/2026 06:02:00 (%1)").arg(Tela_Eventos::operador()));
        QVERIFY(!t->tabela()->item(linha, 0)->font().bold());

        // "Reconhecer todos": every start shown; the journal file holds them.
        QTest::mouseClick(t->botaoReconhecerTodos(), Qt::LeftButton);
        for (const Evento &e : t->mostrados())
            QCOMPARE(app_->scan.diario.reconhecimento(e.id).has_value(), e.ativo);
        app_->scan.diario.esvazia();
        int reconhecimentos = 0;
        for (const QString &l : Read_Conf_Salva(dir_->parent() + QStringLiteral("/Log/Eventos_2026-03-10.csv")))
            if (const std::optional<Evento> e = Le_Linha_Evento(l))
                reconhecimentos += e->tipo == Tipo_Evento::Reconhecimento;
        QCOMPARE(reconhecimentos, 1 + 18 + 1);   // the trip, 18 cooling starts, the alarm
    }

    // "Reconhecer" acknowledges the event the operator chose: the selection
    // and the current row follow the event when a new one re-sorts the list
    // and when a filter changes; a selected event filtered out is not
    // acknowledged.
    void selecaoSegueOEvento()
    {
        Tela_Eventos *t = eventos_->tela(0);
        t->atualiza();
        t->tabela()->selectRow(0);
        QCOMPARE(t->mostrados()[0].id, idDesligamento_);
        // A newer trip of another relay takes the top row.
        clock_.advance(60.0);
        app_->scan.diario.registra(evento(EQ_RVA, 2, Tipo_Evento::Desligamento, true, clock_.now(), 150.0));
        QTRY_COMPARE(t->mostrados()[0].device, EQ_RVA);
        QCOMPARE(t->idsSelecionados(), std::vector<qint64>{idDesligamento_});
        QCOMPARE(t->mostrados()[std::size_t(t->tabela()->currentRow())].id, idDesligamento_);
        const qint64 idNovo = t->mostrados()[0].id;
        QTest::mouseClick(t->botaoReconhecer(), Qt::LeftButton);
        QVERIFY(app_->scan.diario.reconhecimento(idDesligamento_).has_value());
        QVERIFY(!app_->scan.diario.reconhecimento(idNovo).has_value());

        // A row in the middle, through a filter that keeps it and one that hides it.
        int linha = -1;
        for (std::size_t i = 0; i < t->mostrados().size(); ++i)
            if (t->mostrados()[i].tipo == Tipo_Evento::Fora_De_Linha && t->mostrados()[i].ativo)
                linha = int(i);
        QVERIFY(linha > 2);
        const qint64 idForaDeLinha = t->mostrados()[std::size_t(linha)].id;
        t->tabela()->selectRow(linha);
        t->filtroTipo()->setCurrentIndex(t->filtroTipo()->findText(QStringLiteral("Relé fora de linha")));
        QCOMPARE(t->tabela()->rowCount(), 2);
        QCOMPARE(t->idsSelecionados(), std::vector<qint64>{idForaDeLinha});
        t->filtroRele()->setCurrentIndex(t->filtroRele()->findText(QStringLiteral("RVA")));
        QCOMPARE(t->tabela()->rowCount(), 0);
        t->filtroRele()->setCurrentIndex(0);
        QVERIFY(t->idsSelecionados().empty());
        QTest::mouseClick(t->botaoReconhecer(), Qt::LeftButton);
        QVERIFY(!app_->scan.diario.reconhecimento(idForaDeLinha).has_value());
    }

    // A new trip sounds the alert while it is switched on.
    void alertaSonoro()
    {
        app_->scan.diario.detector().leitura(Read_RVB_ST_DTA, 1, clock_.now());
        QTRY_COMPARE(eventos_->alertas(), 1);
        eventos_->acaoSom()->setChecked(false);
        app_->scan.diario.detector().leitura(Read_RVB_ST_DTA, 3, clock_.now());
        QTRY_VERIFY(app_->telaDe(EQ_RVB)->windowTitle().endsWith(QStringLiteral("S3, S1, S2")));
        QCOMPARE(eventos_->alertas(), 1);
    }

    // The export holds the rows shown, under the column names, written on a
    // thread of its own; a file that cannot be written is said, and none is left.
    void exportaOsMostrados()
    {
        Tela_Eventos *t = eventos_->tela(0);
        t->filtroRele()->setCurrentIndex(t->filtroRele()->findText(QStringLiteral("RVA")));
        const QString arquivo = dir_->path() + QStringLiteral("/rva.csv");
        QVERIFY(t->exporta(arquivo));
        QVERIFY(t->exportando());
        QVERIFY(!t->exporta(dir_->path() + QStringLiteral("/outro.csv")));   // one at a time
        QTRY_VERIFY(!t->exportando());
        QVERIFY(!QFile::exists(dir_->path() + QStringLiteral("/outro.csv")));
        QCOMPARE(t->statusBar()->currentMessage(), QStringLiteral("2 eventos exportados para %1").arg(arquivo));
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Byte for byte: the byte order mark (UTF-8, said to spreadsheets), the
        // column names, then each row shown, as the table holds it.
        QByteArray esperado = "\xEF\xBB\xBF" + Junta_CSV({QStringLiteral("Data e hora"), QStringLiteral("Relé"),
                                                          QStringLiteral("Sensor"), QStringLiteral("Evento"),
                                                          QStringLiteral("Temperatura"), QStringLiteral("Reconhecido"),
                                                          QStringLiteral("Detalhe")})
                                                  .toUtf8() +
                              FIM_DE_LINHA;
        for (const Evento &e : t->mostrados()) {
            const QDateTime quando = QDateTime::fromMSecsSinceEpoch(qRound64(e.quando * 1000));
            esperado += Junta_CSV({quando.toString(Qt::ISODate), QStringLiteral("RVA (3)"), QStringLiteral("1"),
                                   Descricao_Evento(e),
                                   QString::number(*e.temperatura, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')),
                                   QString(), QString()})
                            .toUtf8() +
                        FIM_DE_LINHA;
        }
        QCOMPARE(bytes, esperado);
        const QStringList linhas = Read_Conf_Salva(arquivo);
        QCOMPARE(linhas.size(), 3);
        const QStringList alarme = *Separa_CSV(linhas[2]);
        QCOMPARE(alarme[Tela_Eventos::Col_Evento], QStringLiteral("Alarme"));
        // As the graph export: a bare number with a decimal comma, ISO 8601 local time.
        QCOMPARE(alarme[Tela_Eventos::Col_Temperatura], QStringLiteral("141,0"));
        QVERIFY2(QDateTime::fromString(alarme[Tela_Eventos::Col_Data], Qt::ISODate).isValid(),
                 qPrintable(alarme[Tela_Eventos::Col_Data]));

        const QString semPasta = dir_->path() + QStringLiteral("/nao/existe/x.csv");
        QVERIFY(t->exporta(semPasta));
        QTRY_VERIFY(!t->exportando());
        QVERIFY(t->statusBar()->currentMessage().startsWith(QStringLiteral("Não foi possível gravar %1").arg(semPasta)));
        QVERIFY(!QFile::exists(semPasta));
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *caixa = qobject_cast<QMessageBox *>(w))
                caixa->close();
    }
};

QTEST_MAIN(TestTelaEventos)
#include "tst_tela_eventos.moc"
