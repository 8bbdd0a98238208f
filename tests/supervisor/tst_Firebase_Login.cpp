// SPDX-License-Identifier: GPL-3.0-or-later
// The Firebase road signed in, against relay-sim's database with its sign-in
// emulation and the rule that refuses unauthenticated requests with 401.
// Tokens expire on relay-sim's real clock; the program's own clock is a fake
// one, so a renewal ahead of time and one after a 401 are told apart.
#include "CapturaSaida.h"
#include "Clock.h"
#include "Comunicacao.h"
#include "Firebase_Login.h"
#include "Firebase_Rest.h"
#include "RelaySimTeste.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

namespace {

const QString kChave = QStringLiteral("AIzaSy-chave-de-teste-do-login");
const QString kEmail = QStringLiteral("operador@usina.test");
const QString kSenha = QStringLiteral("S3nha-que-nunca-aparece!");
const QString kDesativada = QStringLiteral("parado@usina.test");

double agoraReal() { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }

} // namespace

class TestFirebaseLogin : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempWorkDir> dir_;
    std::unique_ptr<calvetra::FakeClock> clock_;
    std::unique_ptr<calvetra::ScopedClock> scoped_;
    std::unique_ptr<Comunicacao> s_;
    QProcess sim_;
    int port_ = 0;

    void usa(int porta)
    {
        const QByteArray host = QByteArray("127.0.0.1:") + QByteArray::number(porta);
        qputenv("FIREBASE_DATABASE_EMULATOR_HOST", host);
        qputenv("FIREBASE_AUTH_EMULATOR_HOST", host);
    }
    void conta(const QString &email, const QString &senha)
    {
        QVERIFY(calvetra::Grava_Conta_Firebase(dir_->path(), calvetra::Conta_Firebase{email, senha}));
    }
    bool leBatimento()
    {
        calvetra::Cliente_Firebase c = s_->firebase.Init_Firebase();
        return c.get(QStringLiteral("TimestampEsp")).ok;
    }

private slots:
    void initTestCase()
    {
        port_ = Inicia_RelaySim(sim_, QStringLiteral(RELAY_SIM), QStringLiteral("firebase"),
                                {QStringLiteral("--account"), kEmail + QLatin1Char(':') + kSenha,
                                 QStringLiteral("--account"), kDesativada + QStringLiteral(":outra:disabled"),
                                 QStringLiteral("--token-lifetime"), QStringLiteral("3"),
                                 QStringLiteral("--require-auth")});
        QVERIFY(port_ > 0);
    }
    void cleanupTestCase()
    {
        sim_.terminate();
        sim_.waitForFinished();
        qunsetenv("FIREBASE_DATABASE_EMULATOR_HOST");
        qunsetenv("FIREBASE_AUTH_EMULATOR_HOST");
    }
    void init()
    {
        dir_ = std::make_unique<TempWorkDir>();
        clock_ = std::make_unique<calvetra::FakeClock>(agoraReal());
        scoped_ = std::make_unique<calvetra::ScopedClock>(*clock_);
        s_ = std::make_unique<Comunicacao>(dir_->path());
        s_->config.Set_SerialEnable(COM_Firebase);
        s_->config.FirebaseApiKey(kChave);
        s_->config.FirebaseProjectId(QStringLiteral("calvetra-teste"));
        s_->config.FirebaseMac_ID(QStringLiteral("AA:BB:CC:DD:EE:FF"));
        s_->config.FirebaseAddress(1);
        s_->firebase.Limite_Firebase = 2.0;
        usa(port_);
    }
    void cleanup()
    {
        calvetra::Libera_Conexao_Firebase();   // the next test signs in afresh
        s_.reset();
        scoped_.reset();
        clock_.reset();
        dir_.reset();
    }

    void theAccountFileIsTheOwnersOnly()
    {
        QVERIFY(!calvetra::Le_Conta_Firebase(dir_->path()));
        conta(kEmail, kSenha);
        struct stat st {};
        QCOMPARE(::stat(qPrintable(calvetra::Arquivo_Conta_Firebase(dir_->path())), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        const std::optional<calvetra::Conta_Firebase> c = calvetra::Le_Conta_Firebase(dir_->path());
        QVERIFY(c);
        QCOMPARE(c->email, kEmail);
        QCOMPARE(c->senha, kSenha);
        // Config.Conf keeps its format and never holds the account.
        QFile conf(s_->config.Arquivo_Config());
        QVERIFY(conf.open(QIODevice::ReadOnly));
        const QByteArray texto = conf.readAll();
        QVERIFY(!texto.contains(kSenha.toUtf8()));
        QVERIFY(!texto.contains(kEmail.toUtf8()));
        QVERIFY(calvetra::Apaga_Conta_Firebase(dir_->path()));
        QVERIFY(!calvetra::Le_Conta_Firebase(dir_->path()));
    }

    void withoutAnAccountTheRuleRefusesAndSaysWhatToDo()
    {
        QVERIFY(s_->firebase.Read_Holding_Firebase().empty());
        QVERIFY2(calvetra::Aviso_Login_Firebase().contains(QStringLiteral("exige entrar com uma conta")),
                 qPrintable(calvetra::Aviso_Login_Firebase()));
    }

    void readsAndAWriteGoThroughSignedIn()
    {
        conta(kEmail, kSenha);
        const std::vector<Registro_Firebase> b = s_->firebase.Read_Holding_Firebase();
        QVERIFY(!b.empty());
        QVERIFY(Gateway_Firebase::Verifica_Firabase_Registers(b, 1, 28));
        QVERIFY(calvetra::Aviso_Login_Firebase().isEmpty());
        QVERIFY(s_->firebase.WriteSingleRegister_Firebase(1, 18, 850));
        // Carried out on the relay: its next status shows the value.
        QVERIFY(QTest::qWaitFor([this] {
            calvetra::Cliente_Firebase c = s_->firebase.Init_Firebase();
            return c.get(QStringLiteral("status/address: 1/18")).valor.toInt() == 850;
        }, 3000));
    }

    // Tokens live 3 s. Ahead of its end the token is renewed before the
    // request (one renewal, then the read); after its end a 401 renews it
    // once and the read is tried again. No read fails either way.
    void anExpiringTokenIsRenewedWithoutAFailedRead()
    {
        conta(kEmail, kSenha);
        QVERIFY(leBatimento());   // signs in: 2 requests
        clock_->advance(2.8);     // within the last tenth of the token's life
        long long antes = calvetra::Cliente_Firebase::requisicoes();
        QVERIFY(leBatimento());
        QCOMPARE(calvetra::Cliente_Firebase::requisicoes() - antes, 2LL);   // renewal, read

        // Past its end on relay-sim's clock while this clock stands still.
        QTest::qWait(3300);
        antes = calvetra::Cliente_Firebase::requisicoes();
        QVERIFY(leBatimento());
        QCOMPARE(calvetra::Cliente_Firebase::requisicoes() - antes, 3LL);   // 401, renewal, read again

        // A run over more than two token lifetimes: every read goes through.
        for (int i = 0; i < 8; ++i) {
            QTest::qWait(1000);
            clock_->advance(1.0);
            QVERIFY2(leBatimento(), qPrintable(QString::number(i)));
        }
        QVERIFY(calvetra::Aviso_Login_Firebase().isEmpty());
    }

    void refusedSignInsAreToldAndBackedOff_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<bool>("semContas");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("wrong password") << kEmail << "senha-errada" << false << "senha incorreta";
        QTest::newRow("disabled account") << kDesativada << "outra" << false << "conta está desativada";
        QTest::newRow("unknown e-mail") << "ninguem@usina.test" << "x" << false << "e-mail não cadastrado";
        QTest::newRow("no e-mail sign-in") << kEmail << kSenha << true << "não permite entrar com e-mail e senha";
    }
    void refusedSignInsAreToldAndBackedOff()
    {
        QFETCH(QString, email);
        QFETCH(QString, senha);
        QFETCH(bool, semContas);
        QFETCH(QString, mensagem);
        QProcess outro;
        if (semContas) {   // a project without e-mail sign-in
            const int porta = Inicia_RelaySim(outro, QStringLiteral(RELAY_SIM), QStringLiteral("firebase"),
                                              {QStringLiteral("--require-auth")});
            QVERIFY(porta > 0);
            usa(porta);
        }
        conta(email, senha);
        QVERIFY(s_->firebase.Read_Holding_Firebase().empty());
        QVERIFY(!s_->firebase.Error_Gateway.load());
        QVERIFY2(calvetra::Aviso_Login_Firebase().contains(mensagem), qPrintable(calvetra::Aviso_Login_Firebase()));
        // Backing off: the next cycles send nothing and say the same.
        const long long antes = calvetra::Cliente_Firebase::requisicoes();
        clock_->advance(10);
        QVERIFY(s_->firebase.Read_Holding_Firebase().empty());
        QCOMPARE(calvetra::Cliente_Firebase::requisicoes(), antes);
        QVERIFY(calvetra::Aviso_Login_Firebase().contains(mensagem));
        // Then it tries again, and the account, once right, goes through.
        if (!semContas) {
            conta(kEmail, kSenha);
            clock_->advance(60);
            QVERIFY(leBatimento());
            QVERIFY(calvetra::Aviso_Login_Firebase().isEmpty());
        }
        outro.terminate();
        outro.waitForFinished();
    }

    // Neither the password nor a token reaches any output or any file the
    // program writes, the account file aside.
    void noPasswordOrTokenInAnyOutputOrFile()
    {
        conta(kEmail, kSenha);
        QByteArray saida;
        {
            CapturaSaida captura;
            QVERIFY(!s_->firebase.Read_Holding_Firebase().empty());
            QVERIFY(s_->firebase.WriteSingleRegister_Firebase(1, 18, 851));
            s_->firebase.Lista_Log_Firebase = s_->firebase.Read_Dados_Log_Firebase();
            QVERIFY(s_->firebase.Write_Log_Firebase());
            QTest::qWait(3300);   // expired: a 401, a renewal
            QVERIFY(leBatimento());
            conta(kEmail, QStringLiteral("errada-") + kSenha);   // a refused sign-in traced too
            calvetra::Libera_Conexao_Firebase();
            QVERIFY(s_->firebase.Read_Holding_Firebase().empty());
            saida = captura.texto();
        }
        QVERIFY2(saida.contains("senha incorreta"), saida.constData());
        for (const QByteArray &segredo : {kSenha.toUtf8(), QByteArray("sim-id-"), QByteArray("sim-refresh-"),
                                          kChave.toUtf8()})
            QVERIFY2(!saida.contains(segredo), segredo.constData());
        QDirIterator it(dir_->path(), QDir::Files, QDirIterator::Subdirectories);
        int arquivos = 0;
        while (it.hasNext()) {
            const QString f = it.next();
            if (f == calvetra::Arquivo_Conta_Firebase(dir_->path()))
                continue;
            QFile arq(f);
            QVERIFY(arq.open(QIODevice::ReadOnly));
            const QByteArray texto = arq.readAll();
            ++arquivos;
            for (const QByteArray &segredo : {kSenha.toUtf8(), QByteArray("sim-id-"), QByteArray("sim-refresh-")})
                QVERIFY2(!texto.contains(segredo), qPrintable(f));
        }
        QVERIFY(arquivos >= 2);   // Config.Conf and the Firebase data log at least
    }
};

QTEST_GUILESS_MAIN(TestFirebaseLogin)
#include "tst_Firebase_Login.moc"
