// SPDX-License-Identifier: GPL-3.0-or-later
// The Firebase gateway channel of the supervisor against relay-sim's local
// database (its gateway node answers writes; another node is left to the
// test), and against a misbehaving stub for the failure table. Waits run on a
// fake clock; HTTP time limits are real.
#include "Clock.h"
#include "Comunicacao.h"
#include "Firebase_Rest.h"
#include "Registro_Temperatura.h"
#include "RelaySimTeste.h"
#include "CapturaSaida.h"
#include "TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>


namespace {

const QString kChave = QStringLiteral("AIzaSy-CHAVE-SECRETA-de-teste-0123456789");
const QString kGateway = QStringLiteral("AA:BB:CC:DD:EE:FF");   // fed by relay-sim
const QString kLivre = QStringLiteral("11:22:33:44:55:66");     // nobody feeds it

} // namespace

class TestFirebase : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempWorkDir> dir_;
    std::unique_ptr<calvetra::FakeClock> clock_;
    std::unique_ptr<calvetra::ScopedClock> scoped_;
    std::unique_ptr<Comunicacao> s_;
    QProcess sim_;
    int port_ = 0;

    void usa(const QString &mac, int porta)
    {
        qputenv("FIREBASE_DATABASE_EMULATOR_HOST", QByteArray("127.0.0.1:") + QByteArray::number(porta));
        s_->config.FirebaseMac_ID(mac);
    }
    // Writes a node of the test's own gateway.
    void poe(const QString &path, const QByteArray &json)
    {
        calvetra::Cliente_Firebase c = s_->firebase.Init_Firebase();
        QVERIFY(c.put(path, json));
    }
    QJsonValue le(const QString &path)
    {
        calvetra::Cliente_Firebase c = s_->firebase.Init_Firebase();
        return c.get(path).valor;
    }

private slots:
    void initTestCase()
    {
        port_ = Inicia_RelaySim(sim_, QStringLiteral(RELAY_SIM), QStringLiteral("firebase"));
        QVERIFY(port_ > 0);
    }
    void cleanupTestCase()
    {
        sim_.terminate();
        sim_.waitForFinished();
        qunsetenv("FIREBASE_DATABASE_EMULATOR_HOST");
    }
    void init()
    {
        dir_ = std::make_unique<TempWorkDir>();
        clock_ = std::make_unique<calvetra::FakeClock>(1765766400.0);
        scoped_ = std::make_unique<calvetra::ScopedClock>(*clock_);
        s_ = std::make_unique<Comunicacao>(dir_->path());
        s_->config.Set_SerialEnable(COM_Firebase);
        s_->config.FirebaseApiKey(kChave);
        s_->config.FirebaseProjectId(QStringLiteral("calvetra-teste"));
        s_->config.FirebaseAddress(1);
        s_->firebase.Limite_Firebase = 1.0;
        usa(kLivre, port_);
        calvetra::Cliente_Firebase c = s_->firebase.Init_Firebase();
        QVERIFY(c.remove(QString()));   // the test's node starts empty
    }
    void cleanup()
    {
        s_.reset();
        scoped_.reset();
        clock_.reset();
        dir_.reset();
    }

    void endpointsAndEncodedPaths()
    {
        calvetra::Cliente_Firebase c = s_->firebase.Init_Firebase();
        QCOMPARE(c.url(QStringLiteral("status/address: 1"), QStringLiteral("shallow=true")),
                 QStringLiteral("http://127.0.0.1:%1/11%3A22%3A33%3A44%3A55%3A66/status/address%3A%201.json"
                                "?ns=calvetra-teste&shallow=true").arg(port_));
        qunsetenv("FIREBASE_DATABASE_EMULATOR_HOST");
        calvetra::Cliente_Firebase nuvem = s_->firebase.Init_Firebase();
        QCOMPARE(nuvem.url(QStringLiteral("TimestampEsp")),
                 QStringLiteral("https://calvetra-teste-default-rtdb.firebaseio.com/11%3A22%3A33%3A44%3A55%3A66/TimestampEsp.json"));
        QCOMPARE(nuvem.databaseURL(), QStringLiteral("https://calvetra-teste-default-rtdb.firebaseio.com/") + kLivre);
        QCOMPARE(nuvem.authDomain(), QStringLiteral("calvetra-teste.firebaseapp.com"));
        QCOMPARE(nuvem.storageBucket(), QStringLiteral("calvetra-teste.appspot.com"));
        QCOMPARE(nuvem.apiKey(), kChave);
        usa(kLivre, port_);
        // The key with the colon and blank reaches the right node.
        poe(QStringLiteral("status/address: 1/Timestamp"), "7");
        QCOMPARE(le(QStringLiteral("status")).toObject().value(QStringLiteral("address: 1")).toObject()
                     .value(QStringLiteral("Timestamp")).toInt(), 7);
    }

    void elevenStaleBeatsSetTheGatewayErrorAndAFreshOneClearsIt()
    {
        s_->config.Set_Retries_Comunicacao(10);
        poe(QStringLiteral("TimestampEsp"), "100");
        poe(QStringLiteral("status/address: 1"), R"({"Timestamp": 5, "28": 471})");
        QCOMPARE(s_->firebase.Read_Holding_Firebase().size(), size_t(1));
        for (int i = 1; i <= 11; ++i) {
            QVERIFY(s_->firebase.Read_Holding_Firebase().empty());
            QCOMPARE(s_->firebase.Error_Gateway.load(), i == 11);
        }
        poe(QStringLiteral("TimestampEsp"), "101");
        QVERIFY(s_->firebase.Read_Holding_Firebase().empty());   // fresh beat, same device data
        QVERIFY(!s_->firebase.Error_Gateway.load());
    }

    // A site's relays each from its own node, behind one heartbeat: the
    // gateway stamps every node alike, yet each is news once; a node that
    // stops moving, or is missing, gives nothing while the others go on.
    void eachAddressIsReadFromItsOwnNodeWithItsOwnStamp()
    {
        auto porEndereco = [](const std::vector<Registro_Firebase> &b) {
            QMap<int, int> m;
            for (const Registro_Firebase &r : b)
                m.insert(r.Address, r.Value.value_or(-1));
            return m;
        };
        poe(QStringLiteral("TimestampEsp"), "100");
        poe(QStringLiteral("status/address: 9"), R"({"Timestamp": 5, "28": 90})");
        poe(QStringLiteral("status/address: 12"), R"({"Timestamp": 5, "28": 120})");
        const std::vector<int> enderecos{9, 12, 20, 9};
        QCOMPARE(porEndereco(s_->firebase.Read_Holding_Firebase(enderecos)), (QMap<int, int>{{9, 90}, {12, 120}}));
        poe(QStringLiteral("TimestampEsp"), "101");
        poe(QStringLiteral("status/address: 9"), R"({"Timestamp": 6, "28": 91})");
        QCOMPARE(porEndereco(s_->firebase.Read_Holding_Firebase(enderecos)), (QMap<int, int>{{9, 91}}));
        // The configured device's stamp is its own too.
        poe(QStringLiteral("TimestampEsp"), "102");
        poe(QStringLiteral("status/address: 1"), R"({"Timestamp": 6, "28": 10})");
        QCOMPARE(porEndereco(s_->firebase.Read_Holding_Firebase()), (QMap<int, int>{{1, 10}}));
        QVERIFY(!s_->firebase.Error_Gateway.load());
    }

    void theStatusObjectGivesOneEntryPerRegisterKey()
    {
        poe(QStringLiteral("TimestampEsp"), "100");
        poe(QStringLiteral("status/address: 1"), R"({"Timestamp": 5, "0": 12, "44": 65535})");
        const std::vector<Registro_Firebase> b = s_->firebase.Read_Holding_Firebase();
        QCOMPARE(b.size(), size_t(2));
        QCOMPARE(b[0].Registry, 0);
        QCOMPARE(b[0].Value.value_or(-1), 12);
        QCOMPARE(b[1].Registry, 44);
        QCOMPARE(b[1].Address, 1);
        QCOMPARE(b[1].Timestamp, 5.0);
        QCOMPARE(Gateway_Firebase::Verifica_Firabase_Registers(b, 1, 0)->valor, 12);
        QCOMPARE(Gateway_Firebase::Verifica_Firabase_Registers(b, 1, 44)->texto(), QStringLiteral("error reading"));
        QVERIFY(!Gateway_Firebase::Verifica_Firabase_Registers(b, 1, 45));   // no entry
        QVERIFY(!Gateway_Firebase::Verifica_Firabase_Registers(b, 3, 0));    // another relay
        const std::vector<Registro_Firebase> limite{{1, 7, 65534, 5}};
        QCOMPARE(Gateway_Firebase::Verifica_Firabase_Registers(limite, 1, 7)->valor, 65534);

        // A fresh beat with the device time stamp unchanged: nothing new.
        poe(QStringLiteral("TimestampEsp"), "101");
        QVERIFY(s_->firebase.Read_Holding_Firebase().empty());
        QVERIFY(!s_->firebase.Error_Gateway.load());
    }

    // Values the gateway may hold that are no register value: never cut to a
    // whole number, never narrowed; each reads as "error reading". The limits
    // (0 and 65534 taken, 65535 the relay's failure marker) at their edges.
    void registerValuesOutsideTheRangeReadAsErrorReading()
    {
        poe(QStringLiteral("TimestampEsp"), "100");
        poe(QStringLiteral("status/address: 1"),
            R"({"Timestamp": 5, "10": 23.5, "11": -1, "12": 1e300, "13": 65536, "14": "471", "15": true,
                "16": 0, "17": 65534, "18": 65535, "19": -0.5, "20": 65534.5, "21": 4294967767})");
        const std::vector<Registro_Firebase> b = s_->firebase.Read_Holding_Firebase();
        QCOMPARE(b.size(), size_t(12));
        const QMap<int, QString> esperado{{10, "error reading"}, {11, "error reading"}, {12, "error reading"},
                                          {13, "error reading"}, {14, "error reading"}, {15, "error reading"},
                                          {16, "0"},             {17, "65534"},       {18, "error reading"},
                                          {19, "error reading"}, {20, "error reading"}, {21, "error reading"}};
        for (auto it = esperado.begin(); it != esperado.end(); ++it) {
            const std::optional<Leitura_Registro> v = Gateway_Firebase::Verifica_Firabase_Registers(b, 1, it.key());
            QVERIFY2(v, qPrintable(QString::number(it.key())));
            QCOMPARE(v->texto(), it.value());
        }
    }

    // Keys that only look like register 28 are not register 28, whichever
    // sorts first.
    void onlyTheExactDecimalKeyIsARegister()
    {
        poe(QStringLiteral("TimestampEsp"), "100");
        poe(QStringLiteral("status/address: 1"),
            R"({"Timestamp": 5, " 28": 1, "+28": 2, "028": 3, "28 ": 4, "28": 471, "1e1": 6, "10.0": 7})");
        const std::vector<Registro_Firebase> b = s_->firebase.Read_Holding_Firebase();
        QCOMPARE(b.size(), size_t(1));
        QCOMPARE(Gateway_Firebase::Verifica_Firabase_Registers(b, 1, 28)->valor, 471);
        QVERIFY(!Gateway_Firebase::Verifica_Firabase_Registers(b, 1, 10));
    }

    // A stamp far ahead (a gateway clock set wrong once) is said and not
    // trusted, and the next correct update is read; a stamp that goes back
    // is a change like any other.
    void aStampFarAheadIsToldAndLocksNothingOut()
    {
        const double agora = clock_->now();
        int beat = 0;
        auto status = [&](double carimbo, int valor) {
            poe(QStringLiteral("TimestampEsp"), QByteArray::number(agora - 100 + ++beat, 'f', 3));
            poe(QStringLiteral("status/address: 1"),
                QStringLiteral(R"({"Timestamp": %1, "28": %2})").arg(carimbo, 0, 'f', 3).arg(valor).toUtf8());
            return s_->firebase.Read_Holding_Firebase();
        };
        QCOMPARE(status(agora - 10, 470).size(), size_t(1));
        QVERIFY(status(agora + 100000, 500).empty());
        const QString &aviso = s_->firebase.Aviso_Firebase;
        QVERIFY2(aviso.contains(QStringLiteral("à frente")), qPrintable(aviso));
        QVERIFY(s_->firebase.Aviso_Firebase.contains(QStringLiteral("dos dados")));
        std::vector<Registro_Firebase> b = status(agora - 5, 471);
        QCOMPARE(b.size(), size_t(1));
        QCOMPARE(b[0].Value.value_or(-1), 471);
        QVERIFY(s_->firebase.Aviso_Firebase.isEmpty());
        QCOMPARE(status(agora - 8, 472).size(), size_t(1));   // set back: still news
        // The limit itself is taken, one millisecond beyond is not.
        QCOMPARE(status(agora + calvetra::kFuturoAceito, 473).size(), size_t(1));
        QVERIFY(status(agora + calvetra::kFuturoAceito + 0.001, 474).empty());

        // A heartbeat far ahead is no sign of life.
        QCOMPARE(s_->firebase.Falhas_Gateway.load(), 0);
        poe(QStringLiteral("TimestampEsp"), QByteArray::number(agora + 100000, 'f', 3));
        QVERIFY(s_->firebase.Read_Holding_Firebase().empty());
        QCOMPARE(s_->firebase.Falhas_Gateway.load(), 1);
        QVERIFY(s_->firebase.Aviso_Firebase.contains(QStringLiteral("sinal de vida")));
    }

    void aWriteWhileOneIsPendingFailsAfterOneSecondWithoutTouchingIt()
    {
        const QByteArray pendente = R"({"address": 1, "register": 8, "res": "new", "valor": 300})";
        poe(QStringLiteral("write"), pendente);
        const QJsonValue antes = le(QStringLiteral("write"));
        QVERIFY(!s_->firebase.WriteSingleRegister_Firebase(1, 9, 400));
        QCOMPARE(clock_->totalSlept(), 1.0);
        QCOMPARE(le(QStringLiteral("write")), antes);
    }

    void writesAnsweredPassFailOrNotAtAll_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<int>("registro");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("espera");
        QTest::newRow("gateway answers pass") << kGateway << 18 << true << 0.0;
        QTest::newRow("gateway answers fail") << kGateway << 9999 << false << 0.0;
        QTest::newRow("nobody answers") << kLivre << 18 << false << 5.0;
    }
    void writesAnsweredPassFailOrNotAtAll()
    {
        QFETCH(QString, mac);
        QFETCH(int, registro);
        QFETCH(bool, ok);
        QFETCH(double, espera);
        usa(mac, port_);
        // The gateway removes an answered request shortly after.
        QVERIFY(QTest::qWaitFor([this] { return le(QStringLiteral("write/valor")).isNull(); }, 3000));
        const long long antes = calvetra::Cliente_Firebase::requisicoes();
        QCOMPARE(s_->firebase.WriteSingleRegister_Firebase(1, registro, 850), ok);
        QCOMPARE(clock_->totalSlept(), espera);
        if (espera > 0)   // one read, the post, five answers read
            QCOMPARE(calvetra::Cliente_Firebase::requisicoes() - antes, 7LL);
        if (ok)   // carried out on the relay: its next status shows the value
            QVERIFY(QTest::qWaitFor([this] { return le(QStringLiteral("status/address: 1/18")).toInt() == 850; }, 3000));
    }

    void aLoggerRecordBecomesALogLine()
    {
        poe(QStringLiteral("datalogger/address: 1"),
            R"({"register: 28": {"a": {"valor": 471, "data": 1500}, "b": {"valor": 472}},
                "register: 29": {"c": {"valor": 533, "data": 1765766400123}}})");
        const QStringList l = s_->firebase.Read_Dados_Log_Firebase();
        QCOMPARE(l, (QStringList{QString::fromLatin1(Registro_Temperatura(1, 28, 471, 1.5)),
                                 QString::fromLatin1(Registro_Temperatura(1, 29, 533, 1765766400.123))}));
        QVERIFY(l.first().contains(QStringLiteral(",T1.5 ")));
        s_->firebase.Lista_Log_Firebase = l;
        QVERIFY(s_->firebase.Write_Log_Firebase());
        QVERIFY(s_->firebase.Lista_Log_Firebase.isEmpty());
        QFile f(dir_->path() + QStringLiteral("/Log/LogAddress_1_Firebase.RV"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), (l.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
        // No data logger for this address, or none with a valid record: a
        // failure that says why.
        s_->config.FirebaseAddress(2);
        QString motivo;
        QVERIFY(s_->firebase.Read_Dados_Log_Firebase(&motivo).isEmpty());
        QVERIFY2(motivo.contains(QStringLiteral("não tem registro de dados para o endereço 2")), qPrintable(motivo));
        poe(QStringLiteral("datalogger/address: 2"), R"({"register: 28": {"a": {"valor": 23.5, "data": 1500}}})");
        QVERIFY(s_->firebase.Read_Dados_Log_Firebase(&motivo).isEmpty());
        QVERIFY2(motivo.contains(QStringLiteral("nenhum valor válido")), qPrintable(motivo));
    }

    // The answer to a write is awaited 5 s from its posting and not longer,
    // even when each read of it stalls and the request limit is far longer.
    void aWritesTimeLimitHoldsAgainstAStalledDatabase()
    {
        QProcess stub;
        const int porta = Inicia_Stub_Firebase(stub, QStringLiteral(STUB_FIREBASE), QStringLiteral("write-stall"));
        QVERIFY(porta > 0);
        usa(kLivre, porta);
        s_->firebase.Limite_Firebase = 30.0;
        scoped_.reset();   // the system clock: the stall is real time
        QElapsedTimer t;
        t.start();
        QVERIFY(!s_->firebase.WriteSingleRegister_Firebase(1, 18, 850));
        const qint64 ms = t.elapsed();
        QVERIFY2(ms >= 4900 && ms < 10000, qPrintable(QString::number(ms)));
        QByteArray pedidos;
        (void)QTest::qWaitFor([&] {
            stub.waitForReadyRead(50);
            pedidos += stub.readAllStandardOutput();
            return pedidos.contains("write/res.json");
        }, 5000);
        QVERIFY(pedidos.contains("REQ GET /11%3A22%3A33%3A44%3A55%3A66/write/valor.json"));
        QVERIFY(pedidos.contains("REQ PATCH /11%3A22%3A33%3A44%3A55%3A66/write.json"));
        QVERIFY(pedidos.contains("write/res.json"));
        stub.kill();
        stub.waitForFinished();
    }

    void failuresGiveEmptyResultsAndNeverTheKey_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::newRow("HTTP 500") << "500";
        QTest::newRow("HTTP 401") << "401";
        QTest::newRow("garbage JSON") << "garbage";
        QTest::newRow("stalls past the limit") << "stall";
        QTest::newRow("connection refused") << "refused";
    }
    void failuresGiveEmptyResultsAndNeverTheKey()
    {
        QFETCH(QString, modo);
        QProcess stub;
        int porta = 0;
        if (modo == QStringLiteral("refused")) {
            QTcpServer livre;
            QVERIFY(livre.listen(QHostAddress::LocalHost));
            porta = livre.serverPort();
        } else {
            porta = Inicia_Stub_Firebase(stub, QStringLiteral(STUB_FIREBASE), modo);
            QVERIFY(porta > 0);
        }
        usa(kLivre, porta);
        s_->firebase.Error_Gateway = true;   // a failure before the heartbeat leaves it as it was
        QElapsedTimer t;
        t.start();
        QByteArray saida;
        {
            CapturaSaida captura;
            QVERIFY(s_->firebase.Read_Holding_Firebase().empty());
            QVERIFY(!s_->firebase.WriteSingleRegister_Firebase(1, 18, 850));
            QVERIFY(s_->firebase.Read_Dados_Log_Firebase().isEmpty());
            saida = captura.texto();
        }
        QVERIFY(s_->firebase.Error_Gateway.load());
        QCOMPARE(s_->firebase.Falhas_Gateway.load(), 0);
        // Each request ends within its limit (1 s here): three requests, some slack.
        QVERIFY2(t.elapsed() < 6000, qPrintable(QString::number(t.elapsed())));
        QVERIFY2(!saida.isEmpty(), "the failures are traced");
        QVERIFY2(!saida.contains(kChave.toLatin1()), saida.constData());
        if (stub.state() != QProcess::NotRunning) {
            const QByteArray pedidos = stub.readAllStandardOutput();
            QVERIFY(!pedidos.contains(kChave.toLatin1()));
            stub.kill();
            stub.waitForFinished();
        }
    }
};

QTEST_GUILESS_MAIN(TestFirebase)
#include "tst_Firebase.moc"
