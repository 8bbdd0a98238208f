// SPDX-License-Identifier: GPL-3.0-or-later
// Parameter editing on the real device windows, driven as a user would:
// what one action leaves in the read slot, the write slots and the
// supervisor's off-line flags, and how it meets the refresh.
#include "application.h"
#include "Atualiza_Tela.h"
#include "Caixa_Numerica.h"
#include "Clock.h"
#include "Defaut_Setup.h"
#include "Edicao.h"
#include "Edicao_Parametros.h"
#include "Mapa_RS485.h"
#include "Tela_Dispositivo.h"
#include "TesteJanelas.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// Maps a relay to its bit in the supervisor's parameter-change word: RVA 1, RVB 2, and any other
// device, in practice RVC, 4. The off-line tests compare Get_AlteracaoParametros() with this
// value, so an off-line edit on the RVB is expected to leave exactly 2.
int bitAlteracao(int device) { return device == EQ_RVA ? 1 : device == EQ_RVB ? 2 : 4; }

// Types a value into a spin box and, when asked, presses Enter.
void digita(QAbstractSpinBox *sb, double v, int decimais, bool enter)
{
    // Selecting all and pressing Delete empties the field first, so the typed text replaces the
    // shown value instead of being inserted into it.
    sb->selectAll();
    QTest::keyClick(sb, Qt::Key_Delete);
    // The number is formatted with the spin box's own locale, so the decimal separator typed is
    // the one the field expects (for example "85,5" under a comma locale, "85.5" otherwise).
    QTest::keyClicks(sb, sb->locale().toString(v, 'f', decimais));
    // Without Enter the text stays uncommitted in the field, which is how editHold leaves an edit
    // in progress for the refresh to meet.
    if (enter)
        QTest::keyClick(sb, Qt::Key_Return);
}

} // namespace

// Each slot below drives the real device windows through the application that TesteJanelas starts
// and stops, and reads the outcome from the shared register tables Read_Registro_RS485 and
// Write_Registro_RS485 and from the supervisor's parameter-change word.
class TestEdicaoParametros : public TesteJanelas {
    Q_OBJECT
private:
    // Opens the window (which connects it) and sets the relay's scan flag.
    Tela_Dispositivo *abre(int device, bool emScan)
    {
        // Any device that is neither RVA nor RVB falls through to the RVC window, so an unknown
        // device number opens the RVC.
        device == EQ_RVA ? app_->show_Tela_Scan_RVA() : device == EQ_RVB ? app_->show_Tela_Scan_RVB()
                                                                          : app_->show_Tela_Scan_RVC();
        // The flag chooses between the two outcomes the tests check: polled, an edit queues a
        // write request; not polled, it only records a parameter change in the supervisor's word.
        app_->scanDe(device) = emScan;
        return tela(device);
    }
    // Looks a widget up by object name in the device window and type-checks it in one step through
    // findChild's cast.
    template <class W>
    W *acha(int device, const QString &nome)
    {
        W *w = tela(device)->findChild<W *>(nome);
        // qFatal ends the whole run with the missing name, rather than letting a renamed widget
        // turn into a null dereference in the middle of a test.
        if (!w)
            qFatal("no widget %s", qPrintable(nome));
        return w;
    }

private slots:
    // QtTest runs init before every test function and before every data row, so each row starts
    // with a fresh application and empty register tables.
    void init() { iniciaAplicacao(); }

    // Tears the application down after each row, so no window, flag or queued write carries over
    // into the next one.
    void cleanup() { encerraAplicacao(); }

    void writeIndexOfReadIndex()
    {
        // The RVB exercise and protocol appear on purpose: their write slots are swapped relative
        // to the read slots, and Indice_Escrita is expected to follow that swap.
        QCOMPARE(Indice_Escrita(Read_RVB_EXERCICIO), Write_RVB_EXERCICIO);
        QCOMPARE(Indice_Escrita(Read_RVB_PROTOCOLO), Write_RVB_PROTOCOLO);
        QCOMPARE(Indice_Escrita(Read_RVC_FIRMWARE), Write_RVC_FIRMWARE);
        QCOMPARE(Indice_Escrita(Read_RVB_BAUDRATE), Write_RVB_BAUDRATE);
        QCOMPARE(Indice_Escrita(Read_RVC_TAR2_S9), Write_RVC_TAR2_S9);
    }

    // A value typed and committed with Enter: one write request with the
    // encoded value on the field's write slot while the relay is polled; the
    // read slot takes the value in any case, and off line the supervisor
    // records a parameter change instead.
    void committedSetpoint_data()
    {
        // raw is the encoded register value: tenths of a degree, plus 1000 for RVC temperatures.
        // For example RVC 85.5 becomes 1855 and -12.3 becomes 1000 - 123 = 877, while an RVC
        // hysteresis of 2.5 has no offset and becomes 25.
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<double>("valor");
        QTest::addColumn<bool>("emScan");
        QTest::addColumn<int>("leitura");
        QTest::addColumn<int>("escrita");
        QTest::addColumn<int>("raw");
        QTest::newRow("RVB alarm S1 85.5") << EQ_RVB << "doubleSpinBox_RVB_ATA_S1" << 85.5 << true
                                           << Read_RVB_ATA_S1 << Write_RVB_ATA_S1 << 855;
        QTest::newRow("RVB alarm S1 off line") << EQ_RVB << "doubleSpinBox_RVB_ATA_S1" << 85.5 << false
                                               << Read_RVB_ATA_S1 << Write_RVB_ATA_S1 << 855;
        QTest::newRow("RVA trip S3") << EQ_RVA << "doubleSpinBox_RVA_DTA_S3" << 150.0 << true
                                     << Read_RVA_DTA_S3 << Write_RVA_DTA_S3 << 1500;
        QTest::newRow("RVA alarm hysteresis") << EQ_RVA << "doubleSpinBox_RVA_HDA" << 2.0 << true
                                              << Read_RVA_HDA << Write_RVA_HDA << 20;
        QTest::newRow("RVB cooling S4") << EQ_RVB << "doubleSpinBox_RVB_TAR_S4" << 95.0 << true
                                        << Read_RVB_TAR_S4 << Write_RVB_TAR_S4 << 950;
        QTest::newRow("RVB cooling hysteresis") << EQ_RVB << "doubleSpinBox_RVB_HDR" << 7.0 << true
                                                << Read_RVB_HDR << Write_RVB_HDR << 70;
        // Integer fields go through the same table with a whole-number value; committedSetpoint
        // types them with no decimals.
        QTest::newRow("RVB trip delay") << EQ_RVB << "spinBox_RVB_TRD" << 7.0 << true
                                        << Read_RVB_TRD << Write_RVB_TRD << 7;
        QTest::newRow("RVA address") << EQ_RVA << "spinBox_RVA_Address_RS485" << 17.0 << true
                                     << Read_RVA_ADDRESS_ERS << Write_RVA_ADDRESS_ERS << 17;
        QTest::newRow("RVB address off line") << EQ_RVB << "spinBox_RVB_Address_RS485" << 200.0 << false
                                              << Read_RVB_ADDRESS_ERS << Write_RVB_ADDRESS_ERS << 200;
        QTest::newRow("RVC alarm S1 85.5") << EQ_RVC << "doubleSpinBox_RVC_ATA_S1" << 85.5 << true
                                           << Read_RVC_ATA_S1 << Write_RVC_ATA_S1 << 1855;
        QTest::newRow("RVC trip S9 -12.3") << EQ_RVC << "doubleSpinBox_RVC_DTA_S9" << -12.3 << true
                                           << Read_RVC_DTA_S9 << Write_RVC_DTA_S9 << 877;
        QTest::newRow("RVC hysteresis 2.5") << EQ_RVC << "doubleSpinBox_RVC_HDA" << 2.5 << true
                                            << Read_RVC_HDA << Write_RVC_HDA << 25;
        QTest::newRow("RVC group 1 S1") << EQ_RVC << "doubleSpinBox_RVC_TAR1_S1" << 91.0 << true
                                        << Read_RVC_TAR1_S1 << Write_RVC_TAR1_S1 << 1910;
        QTest::newRow("RVC group 2 S9") << EQ_RVC << "doubleSpinBox_RVC_TAR2_S9" << 45.5 << true
                                        << Read_RVC_TAR2_S9 << Write_RVC_TAR2_S9 << 1455;
        QTest::newRow("RVC cooling hysteresis off line") << EQ_RVC << "doubleSpinBox_RVC_HDR" << 2.5 << false
                                                         << Read_RVC_HDR << Write_RVC_HDR << 25;
        QTest::newRow("RVC trip delay") << EQ_RVC << "spinBox_RVC_TRD" << 4.0 << true
                                        << Read_RVC_TRD << Write_RVC_TRD << 4;
    }

    void committedSetpoint()
    {
        QFETCH(int, device);
        QFETCH(QString, nome);
        QFETCH(double, valor);
        QFETCH(bool, emScan);
        QFETCH(int, leitura);
        QFETCH(int, escrita);
        QFETCH(int, raw);
        abre(device, emScan);
        auto *sb = acha<QAbstractSpinBox>(device, nome);
        // Only a QDoubleSpinBox takes one decimal; an integer spin box is typed without any, and
        // its value is not compared as a double afterwards.
        const bool decimal = qobject_cast<QDoubleSpinBox *>(sb) != nullptr;
        digita(sb, valor, decimal ? 1 : 0, true);

        if (decimal)
            QCOMPARE(qobject_cast<QDoubleSpinBox *>(sb)->value(), valor);
        const ReadSlot r = Read_Registro_RS485.get(leitura);
        // The read slot takes the encoded value whether or not the relay is polled, so the window
        // shows the new value right away.
        QCOMPARE(r.Value, raw);
        // The committed edit clears the slot's edit mark, so the refresh may overwrite the slot
        // again with what the relay reports.
        QVERIFY(!r.Write);
        if (emScan) {
            // Exactly one write request, on the field's own write slot; a second entry would mean
            // the commit sent something extra.
            QCOMPARE(pendentes(), QVector<int>{escrita});
            const WriteSlot w = Write_Registro_RS485.get(escrita);
            QCOMPARE(w.Value, raw);
            // A fresh request is expected to carry three retries.
            QCOMPARE(w.Retry, 3);
            // While polled, the edit goes out as a write and the off-line word stays zero.
            QCOMPARE(app_->scan.Get_AlteracaoParametros(), 0);
        } else {
            QCOMPARE(pendentes(), QVector<int>{});
            // Off line no request is queued; only this device's bit is set in the change word.
            QCOMPARE(app_->scan.Get_AlteracaoParametros(), bitAlteracao(device));
        }

        // Enter or leaving the field again without a change sends nothing more.
        Write_Registro_RS485.reset();
        QTest::keyClick(sb, Qt::Key_Return);
        // Emitting editingFinished stands in for leaving the field without any change to the text.
        emit sb->editingFinished();
        QCOMPARE(pendentes(), QVector<int>{});
    }

    // The number fields' reading of a text: either decimal separator, nothing
    // else; out of range is "on its way" while typing and refused on commit.
    void numberText_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("valor");
        // Both the state and the refusal reason are checked with 1 decimal in the range [1, 200].
        // Text that could still become valid, such as empty or out of range, is Intermediate; text
        // that never can is Invalid.
        QTest::addColumn<int>("estado");   // QValidator::State for 1 decimal in [1, 200]
        QTest::newRow("point") << "85.5" << true << 85.5 << int(QValidator::Acceptable);
        QTest::newRow("comma") << "85,5" << true << 85.5 << int(QValidator::Acceptable);
        QTest::newRow("blanks around") << " 7 " << true << 7.0 << int(QValidator::Acceptable);
        QTest::newRow("trailing separator") << "12," << true << 12.0 << int(QValidator::Acceptable);
        // "250" parses (ok true) but is only Intermediate: out of range is judged by the range,
        // not by the reading of the text.
        QTest::newRow("above range") << "250" << true << 250.0 << int(QValidator::Intermediate);
        QTest::newRow("below range") << "0,5" << true << 0.5 << int(QValidator::Intermediate);
        QTest::newRow("empty") << "" << false << 0.0 << int(QValidator::Intermediate);
        QTest::newRow("lone comma") << "," << false << 0.0 << int(QValidator::Intermediate);
        // Two decimals read as a number, 85.55, yet the text is Invalid for a field with one
        // decimal place.
        QTest::newRow("two decimals") << "85,55" << true << 85.55 << int(QValidator::Invalid);
        QTest::newRow("two separators") << "1.000,5" << false << 0.0 << int(QValidator::Invalid);
        QTest::newRow("letters") << "abc" << false << 0.0 << int(QValidator::Invalid);
        QTest::newRow("exponent") << "1e2" << false << 0.0 << int(QValidator::Invalid);
        // A minus sign reads as a number but is Invalid, because 1..200 allows no negative values.
        QTest::newRow("minus where none is allowed") << "-5" << true << -5.0 << int(QValidator::Invalid);
        // Ten digits do not read as a number at all (ok false), yet refusalSaysWhy expects this
        // text to be reported as out of range.
        QTest::newRow("too many digits") << "1234567890" << false << 0.0 << int(QValidator::Invalid);
        QTest::newRow("non-ASCII digit") << QString::fromUtf8("\u0663") << false << 0.0 << int(QValidator::Invalid);
    }
    void numberText()
    {
        QFETCH(QString, texto);
        QFETCH(bool, ok);
        QFETCH(double, valor);
        QFETCH(int, estado);
        // The flag starts at the opposite of the expected result, so the test proves Le_Numero
        // sets it in both the success and the failure case.
        bool lido = !ok;
        // When the text does not read as a number, the returned value is expected to be 0.0.
        QCOMPARE(Le_Numero(texto, &lido), ok ? valor : 0.0);
        QCOMPARE(lido, ok);
        QCOMPARE(int(Valida_Numero(texto, 1, 1.0, 200.0)), estado);
        // A refusal reason exists exactly when the state is not Acceptable, Intermediate included.
        QCOMPARE(Motivo_Recusa(texto, 1, 1.0, 200.0).isEmpty(), estado == QValidator::Acceptable);
    }

    // Text typed as a user types it. A decimal comma is a decimal point; a
    // value outside the field's range is refused whole, by Enter or by leaving
    // the field: nothing is written or flagged, the field shows the relay's
    // value again and the window says why. (raw -1: refused.)
    void typedText_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<bool>("emScan");
        QTest::addColumn<int>("leitura");
        QTest::addColumn<int>("raw");
        // "85,5" must read as 85.5 whatever the field's locale, which gives the raw value 855.
        QTest::newRow("RVB alarm 85,5") << EQ_RVB << "doubleSpinBox_RVB_ATA_S1" << "85,5" << true << true
                                        << int(Read_RVB_ATA_S1) << 855;
        QTest::newRow("RVC trip -12,3") << EQ_RVC << "doubleSpinBox_RVC_DTA_S2" << "-12,3" << true << true
                                        << int(Read_RVC_DTA_S2) << 877;
        QTest::newRow("RVA hysteresis 2.0") << EQ_RVA << "doubleSpinBox_RVA_HDA" << "2.0" << true << true
                                            << int(Read_RVA_HDA) << 20;
        // raw -1 marks a refusal; every refused row is expected to leave the slot, the write table
        // and the change word as they were.
        QTest::newRow("RVB alarm 250 Enter") << EQ_RVB << "doubleSpinBox_RVB_ATA_S1" << "250" << true << true
                                             << int(Read_RVB_ATA_S1) << -1;
        QTest::newRow("RVB alarm 250 focus out") << EQ_RVB << "doubleSpinBox_RVB_ATA_S2" << "250" << false << true
                                                 << int(Read_RVB_ATA_S2) << -1;
        // Refused off line too: an out-of-range text never reaches the off-line change word
        // either.
        QTest::newRow("RVB alarm 250 off line") << EQ_RVB << "doubleSpinBox_RVB_DTA_S3" << "250" << true << false
                                                << int(Read_RVB_DTA_S3) << -1;
        QTest::newRow("RVB alarm 0,5") << EQ_RVB << "doubleSpinBox_RVB_ATA_S4" << "0,5" << true << true
                                       << int(Read_RVB_ATA_S4) << -1;
        QTest::newRow("RVB address 250") << EQ_RVB << "spinBox_RVB_Address_RS485" << "250" << true << true
                                         << int(Read_RVB_ADDRESS_ERS) << -1;
        QTest::newRow("RVA trip delay 25") << EQ_RVA << "spinBox_RVA_TRD" << "25" << true << true
                                           << int(Read_RVA_TRD) << -1;
        // -60 is below the RVC temperature floor of -50.0 used in parameterFieldLimits.
        QTest::newRow("RVC alarm -60") << EQ_RVC << "doubleSpinBox_RVC_ATA_S9" << "-60" << true << true
                                       << int(Read_RVC_ATA_S9) << -1;
    }

    void typedText()
    {
        QFETCH(int, device);
        QFETCH(QString, nome);
        QFETCH(QString, texto);
        QFETCH(bool, enter);
        QFETCH(bool, emScan);
        QFETCH(int, leitura);
        QFETCH(int, raw);
        Tela_Dispositivo *t = abre(device, emScan);
        auto *sb = acha<QAbstractSpinBox>(device, nome);
        // The slot value and the shown text are captured before typing, so a refusal can be
        // checked to restore both of them exactly.
        const int antes = Read_Registro_RS485.value(leitura);
        const QString mostrado = sb->text();

        sb->selectAll();
        QTest::keyClick(sb, Qt::Key_Delete);
        QTest::keyClicks(sb, texto);
        // The field keeps the whole typed text, even when it lies out of range, so the commit sees
        // what the user actually typed.
        QCOMPARE(sb->text(), texto);   // typed as it is, not cut to what fits
        if (enter) {
            QTest::keyClick(sb, Qt::Key_Return);
        } else {
            // A synthetic Tab focus-out stands in for the user leaving the field, the second way
            // of committing an edit.
            QFocusEvent sai(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(sb, &sai);
        }

        if (raw >= 0) {
            QCOMPARE(Read_Registro_RS485.value(leitura), raw);
            // An accepted text queues one write on the write slot that matches the read slot.
            QCOMPARE(pendentes(), QVector<int>{Indice_Escrita(leitura)});
            QCOMPARE(Write_Registro_RS485.get(Indice_Escrita(leitura)).Value, raw);
            // A successful commit leaves no message in the window's status bar.
            QVERIFY(t->statusBar()->currentMessage().isEmpty());
            return;
        }
        QCOMPARE(pendentes(), QVector<int>{});
        QCOMPARE(Read_Registro_RS485.value(leitura), antes);
        QVERIFY(!Read_Registro_RS485.get(leitura).Write);
        // Even in the off-line row a refused value sets no parameter-change bit.
        QCOMPARE(app_->scan.Get_AlteracaoParametros(), 0);
        QCOMPARE(sb->text(), mostrado);
        const QString msg = t->statusBar()->currentMessage();
        // The message must name the typed text, so the user sees which entry was refused.
        QVERIFY2(msg.contains(QStringLiteral("fora da faixa")) && msg.contains(texto), qPrintable(msg));
        // The tooltip carries the same text, so the full message can still be read when the status
        // bar cuts it short.
        QCOMPARE(t->statusBar()->toolTip(), msg);   // whole, however narrow the window

        // The refused edit is over: leaving the field afterwards sends nothing either.
        emit sb->editingFinished();
        QCOMPARE(pendentes(), QVector<int>{});
    }

    // Every number field of the parameter pages at its limits, typed and
    // committed as a user does: the least and the greatest value are sent
    // with their encoding; one step beyond either is refused (by the commit,
    // or already by the keyboard where the sign is not allowed) and nothing
    // is sent. Per-sensor fields are checked on their first and last sensor.
    void parameterFieldLimits_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<int>("leitura");
        QTest::addColumn<QStringList>("aceitos");    // least, greatest
        QTest::addColumn<QList<int>>("raws");        // their encodings
        QTest::addColumn<QStringList>("recusados");  // one step below, one above
        // Each list holds the least and the greatest accepted text; the "fora" lists hold one step
        // below and one step above them.
        const QStringList temperatura{"1.0", "200.0"}, foraTemperatura{"0.9", "200.1"};
        // The encodings are aligned by position with the accepted texts: "1.0" becomes 10 and
        // "200.0" becomes 2000.
        const QList<int> rawTemperatura{10, 2000};
        const QStringList histerese{"1.0", "10.0"}, foraHisterese{"0.9", "10.1"};
        const QList<int> rawHisterese{10, 100};
        // -1 for a whole-number field that allows no sign is expected to be stopped by the
        // keyboard, not by the commit.
        const QStringList minutos{"0", "20"}, foraMinutos{"-1", "21"};
        const QList<int> rawMinutos{0, 20};
        const QStringList endereco{"1", "247"}, foraEndereco{"0", "248"};
        const QList<int> rawEndereco{1, 247};
        // RVC temperatures carry the offset: -50.0 is 1000 - 500 = 500, and 250.0 is 1000 + 2500 =
        // 3500.
        const QStringList rvc{"-50.0", "250.0"}, foraRvc{"-50.1", "250.1"};
        const QList<int> rawRvc{500, 3500};
        // A local table keeps every field's limits on one line; the loop below turns each entry
        // into a data row named by its first member.
        const struct {
            const char *linha;
            int device;
            const char *nome;
            int leitura;
            QStringList aceitos;
            QList<int> raws;
            QStringList recusados;
        } casos[] = {
            {"RVA alarm S1", EQ_RVA, "doubleSpinBox_RVA_ATA_S1", Read_RVA_ATA_S1, temperatura, rawTemperatura, foraTemperatura},
            {"RVA alarm S3", EQ_RVA, "doubleSpinBox_RVA_ATA_S3", Read_RVA_ATA_S3, temperatura, rawTemperatura, foraTemperatura},
            {"RVA alarm hysteresis", EQ_RVA, "doubleSpinBox_RVA_HDA", Read_RVA_HDA, histerese, rawHisterese, foraHisterese},
            {"RVA trip S1", EQ_RVA, "doubleSpinBox_RVA_DTA_S1", Read_RVA_DTA_S1, temperatura, rawTemperatura, foraTemperatura},
            {"RVA trip S3", EQ_RVA, "doubleSpinBox_RVA_DTA_S3", Read_RVA_DTA_S3, temperatura, rawTemperatura, foraTemperatura},
            {"RVA trip delay", EQ_RVA, "spinBox_RVA_TRD", Read_RVA_TRD, minutos, rawMinutos, foraMinutos},
            {"RVA address", EQ_RVA, "spinBox_RVA_Address_RS485", Read_RVA_ADDRESS_ERS, endereco, rawEndereco, foraEndereco},
            {"RVB alarm S1", EQ_RVB, "doubleSpinBox_RVB_ATA_S1", Read_RVB_ATA_S1, temperatura, rawTemperatura, foraTemperatura},
            {"RVB alarm S4", EQ_RVB, "doubleSpinBox_RVB_ATA_S4", Read_RVB_ATA_S4, temperatura, rawTemperatura, foraTemperatura},
            {"RVB alarm hysteresis", EQ_RVB, "doubleSpinBox_RVB_HDA", Read_RVB_HDA, histerese, rawHisterese, foraHisterese},
            {"RVB trip S1", EQ_RVB, "doubleSpinBox_RVB_DTA_S1", Read_RVB_DTA_S1, temperatura, rawTemperatura, foraTemperatura},
            {"RVB trip S4", EQ_RVB, "doubleSpinBox_RVB_DTA_S4", Read_RVB_DTA_S4, temperatura, rawTemperatura, foraTemperatura},
            {"RVB trip delay", EQ_RVB, "spinBox_RVB_TRD", Read_RVB_TRD, minutos, rawMinutos, foraMinutos},
            {"RVB cooling S1", EQ_RVB, "doubleSpinBox_RVB_TAR_S1", Read_RVB_TAR_S1, temperatura, rawTemperatura, foraTemperatura},
            {"RVB cooling S4", EQ_RVB, "doubleSpinBox_RVB_TAR_S4", Read_RVB_TAR_S4, temperatura, rawTemperatura, foraTemperatura},
            {"RVB cooling hysteresis", EQ_RVB, "doubleSpinBox_RVB_HDR", Read_RVB_HDR, {"1.0", "30.0"}, {10, 300}, {"0.9", "30.1"}},
            {"RVB address", EQ_RVB, "spinBox_RVB_Address_RS485", Read_RVB_ADDRESS_ERS, endereco, rawEndereco, foraEndereco},
            {"RVC alarm S1", EQ_RVC, "doubleSpinBox_RVC_ATA_S1", Read_RVC_ATA_S1, rvc, rawRvc, foraRvc},
            {"RVC alarm S9", EQ_RVC, "doubleSpinBox_RVC_ATA_S9", Read_RVC_ATA_S9, rvc, rawRvc, foraRvc},
            {"RVC alarm hysteresis", EQ_RVC, "doubleSpinBox_RVC_HDA", Read_RVC_HDA, {"0.1", "10.0"}, {1, 100}, {"0.0", "10.1"}},
            {"RVC trip S1", EQ_RVC, "doubleSpinBox_RVC_DTA_S1", Read_RVC_DTA_S1, rvc, rawRvc, foraRvc},
            {"RVC trip S9", EQ_RVC, "doubleSpinBox_RVC_DTA_S9", Read_RVC_DTA_S9, rvc, rawRvc, foraRvc},
            {"RVC trip delay", EQ_RVC, "spinBox_RVC_TRD", Read_RVC_TRD, minutos, rawMinutos, foraMinutos},
            {"RVC group 1 S1", EQ_RVC, "doubleSpinBox_RVC_TAR1_S1", Read_RVC_TAR1_S1, rvc, rawRvc, foraRvc},
            {"RVC group 1 S9", EQ_RVC, "doubleSpinBox_RVC_TAR1_S9", Read_RVC_TAR1_S9, rvc, rawRvc, foraRvc},
            {"RVC group 2 S1", EQ_RVC, "doubleSpinBox_RVC_TAR2_S1", Read_RVC_TAR2_S1, rvc, rawRvc, foraRvc},
            {"RVC group 2 S9", EQ_RVC, "doubleSpinBox_RVC_TAR2_S9", Read_RVC_TAR2_S9, rvc, rawRvc, foraRvc},
            // A hysteresis has no offset and no sign: 0.1 is its least value.
            {"RVC cooling hysteresis", EQ_RVC, "doubleSpinBox_RVC_HDR", Read_RVC_HDR, {"0.1", "250.0"}, {1, 2500}, {"0.0", "250.1"}},
        };
        // One QTest row is added per table entry, in the order of the table.
        for (const auto &c : casos)
            QTest::newRow(c.linha) << c.device << QString::fromLatin1(c.nome) << c.leitura << c.aceitos << c.raws
                                   << c.recusados;
    }
    void parameterFieldLimits()
    {
        QFETCH(int, device);
        QFETCH(QString, nome);
        QFETCH(int, leitura);
        QFETCH(QStringList, aceitos);
        QFETCH(QList<int>, raws);
        QFETCH(QStringList, recusados);
        Tela_Dispositivo *t = abre(device, true);
        auto *sb = acha<QAbstractSpinBox>(device, nome);
        // Focus comes first, so the key clicks reach the spin box as they would from a user.
        const auto digitaTexto = [sb](const QString &texto) {
            sb->setFocus();
            sb->selectAll();
            QTest::keyClick(sb, Qt::Key_Delete);
            QTest::keyClicks(sb, texto);
        };
        // The first pass sends the least value and the second the greatest.
        for (int i = 0; i < aceitos.size(); ++i) {
            // The relay holds another value, so the limit is a change to send.
            Read_Registro_RS485.setValue(leitura, raws[1 - i]);
            // Old write requests are cleared, so each limit is checked with a single pending
            // entry.
            limpaEscritas();
            digitaTexto(aceitos[i]);
            // The text must stay as typed, which shows that the limit itself passes the keyboard's
            // check.
            QCOMPARE(sb->text(), aceitos[i]);
            QTest::keyClick(sb, Qt::Key_Return);
            QCOMPARE(Read_Registro_RS485.value(leitura), raws[i]);
            QCOMPARE(pendentes(), QVector<int>{Indice_Escrita(leitura)});
            QCOMPARE(Write_Registro_RS485.get(Indice_Escrita(leitura)).Value, raws[i]);
        }
        for (const QString &texto : recusados) {
            // The slot holds the least value, which a refusal must leave untouched.
            Read_Registro_RS485.setValue(leitura, raws[0]);
            limpaEscritas();
            // Clearing the status bar ensures the message checked below comes from this commit and
            // not from an earlier one.
            t->statusBar()->clearMessage();
            digitaTexto(texto);
            // When the field's text differs from what was typed, the keyboard dropped characters,
            // for example the minus of "-1" in a field with no sign.
            if (sb->text() != texto) {
                // The keyboard never let the sign in: nothing to commit.
                QCOMPARE(int(Valida_Numero(texto, 0, 0, 1e9)), int(QValidator::Invalid));
                continue;
            }
            QTest::keyClick(sb, Qt::Key_Return);
            QCOMPARE(pendentes(), QVector<int>{});
            QCOMPARE(Read_Registro_RS485.value(leitura), raws[0]);
            const QString msg = t->statusBar()->currentMessage();
            // The message must hold "fora da faixa: " followed directly by the refused text.
            QVERIFY2(msg.contains(QStringLiteral("fora da faixa: ") + texto), qPrintable(msg));
        }
    }

    // The reason given for a refused text names what is wrong and the range:
    // a number too long to read is out of range, not "not a number".
    void refusalSaysWhy_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("motivo");
        // The range is quoted with one decimal, as the field shows it.
        QTest::newRow("above") << "250" << "Valor fora da faixa: 250 (1.0 a 200.0)";
        QTest::newRow("ten digits") << "1234567890" << "Valor fora da faixa: 1234567890 (1.0 a 200.0)";
        // A text that is not a number is quoted, and the message says a number is expected.
        QTest::newRow("letters") << "abc" << "Valor inválido: \"abc\"; digite um número (1.0 a 200.0)";
        QTest::newRow("two decimals") << "85,55" << "Valor inválido: 85,55; no máximo 1 casas decimais (1.0 a 200.0)";
        // An empty text has its own reason, which still gives the range.
        QTest::newRow("empty") << "" << "Valor vazio: digite um número (1.0 a 200.0)";
    }
    void refusalSaysWhy()
    {
        QFETCH(QString, texto);
        QFETCH(QString, motivo);
        QCOMPARE(Motivo_Recusa(texto, 1, 1.0, 200.0), motivo);
    }

    // RVA and RVB: a field being typed into keeps the user's value for
    // TIMER_CHANGE seconds after its last change; the next refresh after that
    // abandons the edit and Enter then sends nothing. RVC holds the field
    // until the edit is committed. A refresh never queues a write.
    void editHold_data()
    {
        // pagina is the tab shown during the test; slot and relay give the read slot and the raw
        // value the relay is taken to hold.
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<int>("pagina");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("relay");   // raw value in the slot
        QTest::addColumn<double>("digitado");
        QTest::addColumn<bool>("abandona");
        // abandona true: after the hold has run out, Enter restores the relay's value and sends
        // nothing; false (RVC): the edit survives and Enter still sends it.
        QTest::newRow("RVB alarm S2") << EQ_RVB << "doubleSpinBox_RVB_ATA_S2" << 2 << int(Read_RVB_ATA_S2) << 800
                                      << 95.0 << true;
        QTest::newRow("RVA address") << EQ_RVA << "spinBox_RVA_Address_RS485" << 1 << int(Read_RVA_ADDRESS_ERS) << 3
                                     << 12.0 << true;
        QTest::newRow("RVC trip S4") << EQ_RVC << "doubleSpinBox_RVC_DTA_S4" << 2 << int(Read_RVC_DTA_S4) << 1800
                                     << 95.0 << false;
    }

    void editHold()
    {
        QFETCH(int, device);
        QFETCH(QString, nome);
        QFETCH(int, pagina);
        QFETCH(int, slot);
        QFETCH(int, relay);
        QFETCH(double, digitado);
        QFETCH(bool, abandona);
        // The fake clock, installed for this scope by ScopedClock, lets the test move time by
        // exact amounts instead of waiting for TIMER_CHANGE in real time.
        calvetra::FakeClock clock;
        calvetra::ScopedClock scoped(clock);
        abre(device, true);
        // The page that holds the field is made current before the refresh runs.
        tela(device)->controles().paginas->setCurrentIndex(pagina);
        Read_Registro_RS485.setValue(slot, relay);
        // A refresh first, so the field starts showing the relay's value.
        atualiza(device);
        auto *sb = acha<QAbstractSpinBox>(device, nome);
        const auto mostrado = [sb] {
            if (auto *d = qobject_cast<QDoubleSpinBox *>(sb))
                return d->value();
            return double(qobject_cast<QSpinBox *>(sb)->value());
        };
        // The shown value decoded from the raw one: RVC 1800 gives (1800 - 1000) / 10 = 80.0, the
        // RVA address 3 stays 3, and RVB 800 gives 80.0.
        const double doRele = device == EQ_RVC ? (relay - 1000) / 10.0 : nome.startsWith("spin") ? relay : relay / 10.0;
        QCOMPARE(mostrado(), doRele);
        const int decimais = nome.startsWith("spin") ? 0 : 1;

        // Typed without Enter, so the edit stays open.
        digita(sb, digitado, decimais, false);
        // Typing alone marks the read slot as being edited.
        QVERIFY(Read_Registro_RS485.get(slot).Write);
        // Just under TIMER_CHANGE seconds after the last change, the refresh still keeps the
        // user's value.
        clock.advance(TIMER_CHANGE - 0.1);
        atualiza(device);
        QCOMPARE(mostrado(), digitado);
        // Holding the field must not queue anything.
        QCOMPARE(pendentes(), QVector<int>{});

        // 0.2 s more puts the clock 0.1 s past TIMER_CHANGE, so the next refresh meets an expired
        // hold.
        clock.advance(0.2);
        atualiza(device);
        QCOMPARE(pendentes(), QVector<int>{});
        // An expired hold is dropped without setting an off-line bit.
        QCOMPARE(app_->scan.Get_AlteracaoParametros(), 0);
        // Enter after the expiry shows whether the edit survived.
        QTest::keyClick(sb, Qt::Key_Return);
        if (abandona) {
            QCOMPARE(mostrado(), doRele);
            QCOMPARE(pendentes(), QVector<int>{});
            QCOMPARE(Read_Registro_RS485.value(slot), relay);
        } else {
            QCOMPARE(mostrado(), digitado);
            QCOMPARE(pendentes(), QVector<int>{Indice_Escrita(slot)});
        }
    }

    // Refreshes of every parameter page with values that differ from the
    // controls: no write request, no edit mark, no off-line flag.
    void refreshNeverQueuesAWrite()
    {
        // All three windows are open and polled at once, so a refresh of any of them could queue a
        // write.
        for (int device : {EQ_RVA, EQ_RVB, EQ_RVC})
            abre(device, true);
        for (const Modelo_Rele *m : todosModelos())
            for (int i = m->base; i < m->end; ++i)
                Read_Registro_RS485.setValue(i, m->tempOffset + 1 + (i % 7));
        // RVB sensors 1 and 3 on and 2 and 4 off; the unchecked S2 box at the end proves the
        // refresh really drew these values.
        Read_Registro_RS485.setValue(Read_RVB_ST_SEN, 0b0101);
        // An alternating RVC mask over its nine sensors, so both states are drawn.
        Read_Registro_RS485.setValue(Read_RVC_ST_SEN, 0b101010101);
        for (int device : {EQ_RVA, EQ_RVB, EQ_RVC})
            comoLido(device);
        for (int device : {EQ_RVA, EQ_RVB, EQ_RVC}) {
            QTabWidget *paginas = tela(device)->controles().paginas;
            // Every tab is visited, because a refresh is run on the page that is current.
            for (int p = 0; p < paginas->count(); ++p) {
                paginas->setCurrentIndex(p);
                atualiza(device);
            }
        }
        QCOMPARE(pendentes(), QVector<int>{});
        QCOMPARE(app_->scan.Get_AlteracaoParametros(), 0);
        // No read slot below FIM_RVC_REGISTRO may be left marked as edited; the failure message
        // gives the slot number.
        for (int i = 0; i < FIM_RVC_REGISTRO; ++i)
            QVERIFY2(!Read_Registro_RS485.get(i).Write, qPrintable(QString::number(i)));
        QVERIFY(!acha<QCheckBox>(EQ_RVB, "checkBox_RVB_Enable_S2")->isChecked());   // the refresh did draw
    }

    // Option lists: the chosen item's index on the field's write slot (the
    // RVB protocol's write slot is swapped with the exercise's).
    void comboChoice_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<int>("indice");
        QTest::addColumn<bool>("emScan");
        QTest::addColumn<int>("leitura");
        QTest::addColumn<int>("escrita");
        // Each row puts 0 in the slot first, so index 0 is the item shown before the choice.
        QTest::newRow("RVB baud rate 19.2") << EQ_RVB << "comboBox_RVB_BaudRate" << 5 << true
                                            << Read_RVB_BAUDRATE << Write_RVB_BAUDRATE;
        QTest::newRow("RVB protocol") << EQ_RVB << "comboBox_RVB_Protocolo" << 1 << true
                                      << Read_RVB_PROTOCOLO << Write_RVB_PROTOCOLO;
        QTest::newRow("RVA protocol") << EQ_RVA << "comboBox_RVA_Protocolo" << 1 << true
                                      << Read_RVA_PROTOCOLO << Write_RVA_PROTOCOLO;
        QTest::newRow("RVB current mirror hOt") << EQ_RVB << "comboBox_RVB_OUC" << 5 << true
                                                << Read_RVB_IOTC << Write_RVB_IOTC;
        QTest::newRow("RVB current range") << EQ_RVB << "comboBox_RVB_RASA" << 2 << true
                                           << Read_RVB_RASA << Write_RVB_RASA;
        // Choosing the item already shown still sends it, as the expected single write shows.
        QTest::newRow("RVA display, item already shown") << EQ_RVA << "comboBox_RVA_DSPT" << 0 << true
                                                         << Read_RVA_DSPT << Write_RVA_DSPT;
        QTest::newRow("RVB display off line") << EQ_RVB << "comboBox_RVB_DSPT" << 2 << false
                                              << Read_RVB_DSPT << Write_RVB_DSPT;
    }

    void comboChoice()
    {
        QFETCH(int, device);
        QFETCH(QString, nome);
        QFETCH(int, indice);
        QFETCH(bool, emScan);
        QFETCH(int, leitura);
        QFETCH(int, escrita);
        abre(device, emScan);
        // The option lists are taken to be on the second tab.
        tela(device)->controles().paginas->setCurrentIndex(1);
        Read_Registro_RS485.setValue(leitura, 0);
        atualiza(device);
        auto *cb = acha<QComboBox>(device, nome);
        QCOMPARE(cb->currentIndex(), 0);
        // setCurrentIndex alone does not emit activated, the signal for a user's choice, so it is
        // emitted by hand to run the choice handler.
        cb->setCurrentIndex(indice);
        emit cb->activated(indice);
        // The chosen index goes to the read slot as is, with no encoding.
        QCOMPARE(Read_Registro_RS485.value(leitura), indice);
        if (emScan) {
            QCOMPARE(pendentes(), QVector<int>{escrita});
            QCOMPARE(Write_Registro_RS485.get(escrita).Value, indice);
        } else {
            QCOMPARE(pendentes(), QVector<int>{});
            // Off line the choice is recorded only as this device's bit in the change word.
            QCOMPARE(app_->scan.Get_AlteracaoParametros(), bitAlteracao(device));
        }
    }

    // Relay logic as a bit word, the exercise on its swapped write slot.
    void radioPairs()
    {
        abre(EQ_RVB, true);
        tela(EQ_RVB)->controles().paginas->setCurrentIndex(2);
        atualiza(EQ_RVB);
        // Clicking the radio that is already selected sends nothing.
        acha<QRadioButton>(EQ_RVB, "radioButton_RVB_Lor_RL1_Normal")->click();   // already selected
        QCOMPARE(pendentes(), QVector<int>{});
        acha<QRadioButton>(EQ_RVB, "radioButton_RVB_Lor_RL2_Inversa")->click();
        acha<QRadioButton>(EQ_RVB, "radioButton_RVB_Lor_RL4_Inversa")->click();
        // Both clicks end up in one pending request on the same word, not two.
        QCOMPARE(pendentes(), QVector<int>{Write_RVB_LOR_RELE});
        // Each relay whose logic is inverted sets its own bit: RL2 gives bit 1 (2) and RL4 gives
        // bit 3 (8), so 2 + 8 = 10.
        QCOMPARE(Write_Registro_RS485.get(Write_RVB_LOR_RELE).Value, 10);
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_LOR_RELE), 10);

        // The write table is cleared, so the exercise's request is seen alone.
        Write_Registro_RS485.reset();
        acha<QRadioButton>(EQ_RVB, "radioButton_RVB_EXER_On")->click();
        QCOMPARE(pendentes(), QVector<int>{Write_RVB_EXERCICIO});
        QCOMPARE(Write_Registro_RS485.get(Write_RVB_EXERCICIO).Value, 1);
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_EXERCICIO), 1);
        // The protocol read slot stays 0, which shows the swapped slots do not cross the exercise
        // value over to the protocol.
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_PROTOCOLO), 0);
    }

    // Sensor enables: the mask goes to ST_SEN in any scan state, only when
    // it differs from the slot, never all off; a disabled sensor's field and
    // simulator box are greyed.
    void sensorEnables_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("antes");           // ST_SEN in the slot
        QTest::addColumn<QStringList>("cliques");
        QTest::addColumn<int>("mascara");         // -1: nothing written
        // Unticking S2 clears bit 1 of the mask: 15 becomes 13.
        QTest::newRow("RVB box S2 off") << EQ_RVB << 15 << QStringList{"checkBox_RVB_Enable_S2"} << 13;
        // Unticking all four boxes must not leave every sensor off; the word written back is 15,
        // all on.
        QTest::newRow("RVB every box off") << EQ_RVB << 15
                                           << QStringList{"checkBox_RVB_Enable_S1", "checkBox_RVB_Enable_S2",
                                                          "checkBox_RVB_Enable_S3", "checkBox_RVB_Enable_S4"}
                                           << 15;
        // Ticking S3 sets bit 2: 0b0011 becomes 0b0111.
        QTest::newRow("RVB box S3 on") << EQ_RVB << 0b0011 << QStringList{"checkBox_RVB_Enable_S3"} << 0b0111;
        // -1: the radio already matches the slot, so nothing is sent.
        QTest::newRow("RVB Ligado already on") << EQ_RVB << 15 << QStringList{"radioButton_RVB_S1_On"} << -1;
        // RVA Off on S3 clears bit 2: 7 becomes 3.
        QTest::newRow("RVA Desligado S3") << EQ_RVA << 7 << QStringList{"radioButton_RVA_S3_Off"} << 3;
        // Unticking S9 clears bit 8 of the nine-bit RVC mask: 511 becomes 255.
        QTest::newRow("RVC box S9 off") << EQ_RVC << 511 << QStringList{"checkBox_RVC_Enable_S9"} << 255;
    }

    void sensorEnables()
    {
        QFETCH(int, device);
        QFETCH(int, antes);
        QFETCH(QStringList, cliques);
        QFETCH(int, mascara);
        const Modelo_Rele &m = modeloRele(device);
        // The test expects ST_SEN's write request at the same index as its read slot, so one index
        // serves both.
        const int stSen = device == EQ_RVA ? Read_RVA_ST_SEN : device == EQ_RVB ? Read_RVB_ST_SEN : Read_RVC_ST_SEN;
        abre(device, device == EQ_RVC);   // the RVC window draws only while polled; the others off line
        Read_Registro_RS485.setValue(stSen, antes);
        // Firmware that lets the simulator's boxes be used, so their greying shows.
        Read_Registro_RS485.setValue(device == EQ_RVA ? Read_RVA_FIRMWARE : Read_RVB_FIRMWARE, 1536);
        const bool porRadio = cliques.first().startsWith("radio");
        QTabWidget *paginas = tela(device)->controles().paginas;
        // The Ligado/Desligado radios are on the second tab and the enable boxes on the first.
        paginas->setCurrentIndex(porRadio ? 1 : 0);
        atualiza(device);
        for (const QString &c : cliques)
            acha<QAbstractButton>(device, c)->click();

        // Sensor enables never set an off-line bit, whether the relay is polled or not.
        QCOMPARE(app_->scan.Get_AlteracaoParametros(), 0);
        if (mascara < 0) {
            QCOMPARE(pendentes(), QVector<int>{});
            return;
        }
        QCOMPARE(pendentes(), QVector<int>{stSen});
        QCOMPARE(Write_Registro_RS485.get(stSen).Value, mascara);
        QCOMPARE(Read_Registro_RS485.value(stSen), mascara);
        const Controles_Tela &c = tela(device)->controles();
        const Contexto_Tela &ctx = app_->atualizaDe(device)->contexto();
        // For each sensor the model has, the mask bit decides the default relay's sensor status,
        // the temperature field, the enable box and the simulator box.
        for (int n = 0; n < m.sensors; ++n) {
            const bool on = (mascara >> n) & 1;
            QCOMPARE(Rele_Padrao(m.device).statusSensor[n].load() != 0, on);
            QCOMPARE(c.temperatura[n]->isEnabled(), on);
            if (!porRadio)
                QCOMPARE(c.habilita[n]->isChecked(), on);
            QCOMPARE(ctx.simulaSensor[n]->isEnabled(), on);
            // Only for RVB and RVC must a disabled sensor's simulator box also be unticked.
            if (!on && device != EQ_RVA)
                QVERIFY(!ctx.simulaSensor[n]->isChecked());
        }
    }

    // Forced cooling and the maximum-temperature reset.
    void coolingAndReset_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("controle");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("antes");
        QTest::addColumn<int>("escrita");
        QTest::addColumn<int>("valor");   // -1: nothing written
        // The toolbar action toggles forced cooling: 0 becomes 1 and 1 becomes 0.
        QTest::newRow("RVB toolbar, auto") << EQ_RVB << "action_Ventilacao_RVB" << int(Read_RVB_RESF) << 0
                                           << int(Write_RVB_RESF) << 1;
        QTest::newRow("RVB toolbar, forced") << EQ_RVB << "action_Ventilacao_RVB" << int(Read_RVB_RESF) << 1
                                             << int(Write_RVB_RESF) << 0;
        QTest::newRow("RVB ON, auto") << EQ_RVB << "radioButton_RVB_RESF_ON" << int(Read_RVB_RESF) << 0
                                      << int(Write_RVB_RESF) << 1;
        // -1: ON when cooling is already forced sends nothing, and the slot keeps its value.
        QTest::newRow("RVB ON, already forced") << EQ_RVB << "radioButton_RVB_RESF_ON" << int(Read_RVB_RESF) << 1
                                                << int(Write_RVB_RESF) << -1;
        QTest::newRow("RVB OFF, forced") << EQ_RVB << "radioButton_RVB_RESF_Auto" << int(Read_RVB_RESF) << 1
                                         << int(Write_RVB_RESF) << 0;
        // The maximum-temperature reset writes 4 with the forced-cooling bit kept: 5 when forced,
        // 4 when automatic.
        QTest::newRow("RVB reset, forced") << EQ_RVB << "pushButton_RVB_Reset_Temp" << int(Read_RVB_RESF) << 1
                                           << int(Write_RVB_RESF) << 5;
        QTest::newRow("RVB reset, auto") << EQ_RVB << "pushButton_RVB_Reset_Temp" << int(Read_RVB_RESF) << 0
                                         << int(Write_RVB_RESF) << 4;
        QTest::newRow("RVA reset") << EQ_RVA << "pushButton_RVA_Reset_Temp" << int(Read_RVA_RESET_TEMP) << 0
                                   << int(Write_RVA_RESET_TEMP) << 4;
        // The RVC word has one bit per group: GR1 toggles bit 0 and keeps GR2's bit 1, so 2
        // becomes 3 and 3 becomes 2.
        QTest::newRow("RVC GR1 with GR2 forced") << EQ_RVC << "pushButton_RVC_RESF_GR1" << int(Read_RVC_RESF) << 2
                                                 << int(Write_RVC_RESF) << 3;
        QTest::newRow("RVC GR1 again") << EQ_RVC << "pushButton_RVC_RESF_GR1" << int(Read_RVC_RESF) << 3
                                       << int(Write_RVC_RESF) << 2;
        QTest::newRow("RVC GR2") << EQ_RVC << "pushButton_RVC_RESF_GR2" << int(Read_RVC_RESF) << 0
                                 << int(Write_RVC_RESF) << 2;
    }

    void coolingAndReset()
    {
        QFETCH(int, device);
        QFETCH(QString, controle);
        QFETCH(int, slot);
        QFETCH(int, antes);
        QFETCH(int, escrita);
        QFETCH(int, valor);
        abre(device, true);
        // RVC's cooling controls are taken to be on the first tab and RVB's on the third.
        tela(device)->controles().paginas->setCurrentIndex(device == EQ_RVC ? 0 : 2);
        Read_Registro_RS485.setValue(slot, antes);
        // All sensors enabled, so no cooling or reset control is greyed by a disabled sensor.
        Read_Registro_RS485.setValue(device == EQ_RVC ? Read_RVC_ST_SEN : Read_RVB_ST_SEN, 511);
        atualiza(device);
        // The toolbar control is a QAction and the others are buttons, so each kind is driven the
        // way it is used.
        if (controle.startsWith("action"))
            acha<QAction>(device, controle)->trigger();
        else
            acha<QAbstractButton>(device, controle)->click();
        if (valor < 0) {
            QCOMPARE(pendentes(), QVector<int>{});
            QCOMPARE(Read_Registro_RS485.value(slot), antes);
            return;
        }
        QCOMPARE(pendentes(), QVector<int>{escrita});
        QCOMPARE(Write_Registro_RS485.get(escrita).Value, valor);
        QCOMPARE(Read_Registro_RS485.value(slot), valor);
    }

    // The RVC forced-cooling word is written off line too, with no off-line
    // flag; the RVB toggle off line is an off-line edit.
    void coolingOffLine()
    {
        abre(EQ_RVC, false);
        acha<QPushButton>(EQ_RVC, "pushButton_RVC_RESF_GR2")->click();
        // Even unpolled, the RVC group button queues its write request.
        QCOMPARE(pendentes(), QVector<int>{Write_RVC_RESF});
        // The change word stays zero, so this press is not counted as an off-line edit.
        QCOMPARE(app_->scan.Get_AlteracaoParametros(), 0);

        Write_Registro_RS485.reset();
        abre(EQ_RVB, false);
        acha<QAction>(EQ_RVB, "action_Ventilacao_RVB")->trigger();
        QCOMPARE(pendentes(), QVector<int>{});
        // Off line the RVB toggle only updates the read slot, and the change word records it.
        QCOMPARE(Read_Registro_RS485.value(Read_RVB_RESF), 1);
        QCOMPARE(app_->scan.Get_AlteracaoParametros(), bitAlteracao(EQ_RVB));
    }

    // Simulator switches: ticked, the slider comes back at the sensor's
    // temperature (RVC without its offset); unticked, the slider is disabled
    // and the simulated temperature set to 0, also when the sensor itself is
    // switched off.
    void simulatorSwitches()
    {
        abre(EQ_RVB, false);
        // This firmware value lets the simulator boxes be used, so they are not greyed.
        Read_Registro_RS485.setValue(Read_RVB_FIRMWARE, 1536);
        Read_Registro_RS485.setValue(Read_RVB_ST_SEN, 15);
        Read_Registro_RS485.setValue(Read_RVB_TEMP_S2, 253);
        atualiza(EQ_RVB);
        auto *box = app_->Tela_RVB_Simula()->findChild<QCheckBox *>(QStringLiteral("checkBox_RVB_S2"));
        auto *slider = app_->Tela_RVB_Simula()->findChild<QSlider *>(QStringLiteral("verticalSlider_RVB_S2"));
        // The box is usable while its slider stays disabled until the box is ticked.
        QVERIFY(box && slider && box->isEnabled() && !slider->isEnabled());
        box->click();
        QVERIFY(slider->isEnabled());
        // The slider returns at the sensor's raw temperature, 253.
        QCOMPARE(slider->value(), 253);
        box->click();
        QVERIFY(!slider->isEnabled());

        // A standalone RVC window, outside the application, with a hand-built context whose
        // simulaTemperatura lambda records every (sensor, value) call.
        Tela_Dispositivo rvc(modeloRele(EQ_RVC));
        QVector<QPair<int, int>> simulado;
        Contexto_Edicao ctx;
        ctx.simulaSensor = rvc.controles().simulaSensor;
        ctx.simulaSlider = rvc.controles().simulaSlider;
        ctx.simulaTemperatura = [&simulado](int sensor, int valor) { simulado << qMakePair(sensor, valor); };
        Edicao_Parametros editor(rvc, Rele_Padrao(EQ_RVC), ctx);
        // Connecting the editor wires the window's controls to its handlers; without it the clicks
        // below would do nothing.
        editor.Conecta();
        // With the RVC offset of 1000, 1253 is expected to come back on the slider as 253.
        Read_Registro_RS485.setValue(Read_RVC_TEMP_S3, 1253);
        QCheckBox *s3 = rvc.controles().simulaSensor[SENSOR3];
        auto *slider3 = qobject_cast<QSlider *>(rvc.controles().simulaSlider[SENSOR3]);
        // The box is enabled by hand, since this window has no refresh to do it.
        s3->setEnabled(true);
        s3->click();
        QVERIFY(slider3->isEnabled());
        QCOMPARE(slider3->value(), 253);
        // Ticking the box sets no simulated temperature.
        QCOMPARE(simulado, (QVector<QPair<int, int>>{}));
        rvc.controles().habilita[SENSOR3]->click();   // sensor 3 switched off
        QVERIFY(!s3->isChecked() && !s3->isEnabled() && !slider3->isEnabled());
        // Switching the sensor off unticks and disables its box and slider, and sets its simulated
        // temperature to 0 exactly once.
        QCOMPARE(simulado, (QVector<QPair<int, int>>{{SENSOR3, 0}}));
    }

    // A handler called for another model, or a sensor the model has not, does nothing.
    void foreignModelOrSensor()
    {
        abre(EQ_RVB, true);
        // The editor is a child of the device window, so findChild reaches it.
        auto *editor = tela(EQ_RVB)->findChild<Edicao_Parametros *>();
        QVERIFY(editor);
        // An RVA edit is left open, so it can be checked afterwards that none of the foreign calls
        // disturbed it.
        Edicao_Inicia(Read_RVA_ATA_S1);
        editor->Grava_Alteracao_Alarme(EQ_RVA, SENSOR1);
        // SENSOR5 is outside the RVB's four sensors (its mask is 4 bits, 15).
        editor->Grava_Alteracao_Alarme(EQ_RVB, SENSOR5);
        editor->Set_Ventilacao_Forcada(EQ_RVC, 1);
        editor->Reset_Temperatura_Maxima(EQ_RVA);
        editor->Configura_Saida_Corrente(EQ_RVA);
        QCOMPARE(pendentes(), QVector<int>{});
        // The open RVA edit is still marked, so the handlers called for the wrong model did not
        // touch it.
        QVERIFY(Read_Registro_RS485.get(Read_RVA_ATA_S1).Write);
        // Connected once: one click, one handler run, however often the window is opened.
        abre(EQ_RVB, true);
        abre(EQ_RVB, true);
        // After two more openings there is still exactly one editor child, so each signal runs its
        // handler once.
        QCOMPARE(tela(EQ_RVB)->findChildren<Edicao_Parametros *>().size(), 1);
    }
};

// QTEST_MAIN supplies the main function, with the QApplication the widget tests need.
QTEST_MAIN(TestEdicaoParametros)
#include "tst_edicao_parametros.moc"
