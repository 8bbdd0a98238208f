// SPDX-License-Identifier: GPL-3.0-or-later
// A relay's read registers grouped into block requests: a table of register
// numbers in, requests out.
#include "Blocos_Leitura.h"

#include <QtTest>

#include <numeric>

// Registering std::vector<int> as a metatype lets it be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// Renders each block as "primeiro+quantidade", joined by spaces. An empty list yields an empty
// string, which compares equal to the QString() expected in the "nothing to read" row.
QString texto(const std::vector<Bloco_Leitura> &blocos)
{
    QStringList r;
    for (const Bloco_Leitura &b : blocos)
        r << QStringLiteral("%1+%2").arg(b.primeiro).arg(b.quantidade);
    return r.join(' ');
}

// Inclusive range, so faixa(28, 30) gives 28, 29, 30 and faixa(100, 224) gives 125 numbers.
std::vector<int> faixa(int de, int ate)
{
    std::vector<int> v(static_cast<std::size_t>(ate - de + 1));
    std::iota(v.begin(), v.end(), de);
    return v;
}

// Takes a by value and appends b, leaving the caller's vectors unchanged.
std::vector<int> junta(std::vector<int> a, const std::vector<int> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

class TestBlocosLeitura : public QObject {
    Q_OBJECT
private slots:
    void agrupa_data()
    {
        QTest::addColumn<std::vector<int>>("registros");
        QTest::addColumn<int>("lacuna");
        QTest::addColumn<QString>("blocos");

        QTest::newRow("nothing to read") << std::vector<int>{} << 6 << QString();
        QTest::newRow("a relay with one register") << std::vector<int>{142} << 6 << QStringLiteral("142+1");
        QTest::newRow("register 0 alone") << std::vector<int>{0} << 6 << QStringLiteral("0+1");
        QTest::newRow("consecutive") << faixa(28, 30) << 6 << QStringLiteral("28+3");
        QTest::newRow("unsorted") << std::vector<int>{30, 28, 29, 9, 8} << 6 << QStringLiteral("8+2 28+3");
        QTest::newRow("duplicates") << std::vector<int>{5, 5, 6, 6, 6, 7} << 6 << QStringLiteral("5+3");
        // Between 10 and 17 lie six unread registers (11..16), equal to lacuna 6, so they are read
        // in one 10+8 request.
        QTest::newRow("gap at the limit is read") << std::vector<int>{10, 17} << 6 << QStringLiteral("10+8");
        // 11..17 is seven unread registers, one more than lacuna allows.
        QTest::newRow("gap one past the limit splits") << std::vector<int>{10, 18} << 6 << QStringLiteral("10+1 18+1");
        QTest::newRow("no gap allowed") << std::vector<int>{10, 12, 13} << 0 << QStringLiteral("10+1 12+2");
        // The gaps 3..7 and 12..16 hold five registers each and are bridged, giving 0..17. The gap
        // 18..26 holds nine, so it splits, and so does 29..141.
        QTest::newRow("several gaps") << std::vector<int>{0, 1, 2, 8, 9, 10, 11, 17, 27, 28, 142} << 6
                                      << QStringLiteral("0+18 27+2 142+1");
        QTest::newRow("125 registers in one request") << faixa(100, 224) << 6 << QStringLiteral("100+125");
        QTest::newRow("126 need two") << faixa(100, 225) << 6 << QStringLiteral("100+125 225+1");
        QTest::newRow("300 consecutive") << faixa(0, 299) << 6 << QStringLiteral("0+125 125+125 250+50");
        // 0..120 is 121 registers, and adding 125 would make a span of 126, so it splits even
        // though the gap 121..124 is only four.
        QTest::newRow("a gap never makes a request pass 125")
            << junta(faixa(0, 120), std::vector<int>{125}) << 6 << QStringLiteral("0+121 125+1");
        // 0..119 plus 124 spans exactly 125 registers.
        QTest::newRow("a gap that ends exactly at 125") << junta(faixa(0, 119), std::vector<int>{124}) << 6
                                                       << QStringLiteral("0+125");
        QTest::newRow("the top register") << std::vector<int>{65534, 65535} << 6 << QStringLiteral("65534+2");
        QTest::newRow("numbers outside 0..65535 are dropped") << std::vector<int>{-1, 3, 65536} << 6
                                                             << QStringLiteral("3+1");
    }
    void agrupa()
    {
        QFETCH(std::vector<int>, registros);
        QFETCH(int, lacuna);
        QFETCH(QString, blocos);
        // The two-argument call uses the default per-request limit, which the rows above pin at
        // 125.
        QCOMPARE(texto(Agrupa_Blocos(registros, lacuna)), blocos);
    }

    // Whatever the input, every register is in exactly one request, requests
    // go up and never overlap, and none passes the limit.
    void everyRegisterReadOnce()
    {
        std::vector<int> registros;
        // 7919 shares no factor with 1000, so the 400 values are distinct, fall in 0..999 and
        // arrive unsorted.
        for (int i = 0; i < 400; ++i)
            registros.push_back((i * 7919) % 1000);
        // With maximo 1, every register gets its own request.
        for (int maximo : {1, 2, 10, 125}) {
            const std::vector<Bloco_Leitura> b = Agrupa_Blocos(registros, kLacunaMaxima, maximo);
            for (std::size_t i = 0; i < b.size(); ++i) {
                QVERIFY(b[i].quantidade >= 1 && b[i].quantidade <= maximo);
                if (i > 0)
                    QVERIFY(b[i].primeiro > b[i - 1].ultimo());
            }
            for (int r : registros) {
                int vezes = 0;
                for (const Bloco_Leitura &x : b)
                    vezes += x.contem(r) ? 1 : 0;
                QCOMPARE(vezes, 1);
            }
        }
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestBlocosLeitura)
#include "tst_Blocos_Leitura.moc"
