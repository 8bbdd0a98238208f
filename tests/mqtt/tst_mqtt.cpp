// SPDX-License-Identifier: GPL-3.0-or-later
// Publishing to a real mosquitto broker, checked with mosquitto_sub: topics
// and payloads, retained states and the last will, nothing lost or reordered
// while the broker is away (and across a restart of the publisher), a wrong
// password and an untrusted certificate, the password kept out of every
// output, and the disk queue under a full disk.
#include "BrokerTeste.h"
#include "CapturaSaida.h"
#include "Config_MQTT.h"
#include "Comunicacao.h"
#include "Fila_MQTT.h"
#include "Ligacao_MQTT.h"
#include "Log_Comunicacao.h"
#include "Mensagens_MQTT.h"
#include "Modelo_Rele.h"
#include "Modelos.h"
#include "Port_Com_RS485.h"
#include "Publicador_MQTT.h"
#include "Registro_Slot.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QProcess>

#include <cerrno>
#include <cmath>
#include <mutex>
#include <random>
#include <sys/stat.h>

namespace {

#define PRECISA_BROKER()                                                                                        \
    do {                                                                                                        \
        if (Executavel_Mosquitto(QStringLiteral("mosquitto")).isEmpty() ||                                     \
            Executavel_Mosquitto(QStringLiteral("mosquitto_sub")).isEmpty())                                    \
            GTEST_SKIP() << "mosquitto or mosquitto_sub is not installed (Debian: mosquitto, mosquitto-clients)"; \
    } while (0)

// What a publisher said, for the checks.
struct Avisos_Teste {
    std::mutex m;
    QStringList avisos;
    int perdas = 0, voltas = 0;
    qint64 descartadas = 0;

    Publicador_MQTT::Avisos avisos_fn()
    {
        Publicador_MQTT::Avisos a;
        a.aviso = [this](const QString &t) { std::lock_guard<std::mutex> g(m); avisos << t; };
        a.ligacao = [this](bool perdida, const QString &) { std::lock_guard<std::mutex> g(m); (perdida ? perdas : voltas)++; };
        a.descartadas = [this](qint64 n, const QString &) { std::lock_guard<std::mutex> g(m); descartadas += n; };
        return a;
    }
    QString todos() { std::lock_guard<std::mutex> g(m); return avisos.join(QLatin1Char('\n')); }
    int nPerdas() { std::lock_guard<std::mutex> g(m); return perdas; }
    int nVoltas() { std::lock_guard<std::mutex> g(m); return voltas; }
};

Config_MQTT configTeste(int porta)
{
    Config_MQTT c;
    c.ativo = true;
    c.host = QStringLiteral("127.0.0.1");
    c.porta = porta;
    c.prefixo = QStringLiteral("teste/site");
    c.clientId = QStringLiteral("calvetra-teste");
    return c;
}

// The payloads of the lines of `topico`, in order of arrival.
QStringList payloadsDe(const QStringList &linhas, const QString &topico)
{
    QStringList r;
    for (const QString &l : linhas)
        if (l.startsWith(topico + QLatin1Char(' ')))
            r << l.mid(topico.size() + 1);
    return r;
}

// The payloads queued, in order.
QStringList conteudo(const Fila_MQTT &f)
{
    QStringList r;
    for (const Mensagem_Fila &m : f.mensagens())
        r << QString::fromUtf8(m.payload);
    return r;
}

// First arrivals only (QoS 1 may deliver a message twice, never lose it).
QStringList semRepetidas(const QStringList &l)
{
    QStringList r;
    for (const QString &s : l)
        if (!r.contains(s))
            r << s;
    return r;
}

class MQTT : public ::testing::Test {
protected:
    TempWorkDir dir;
    QString pasta(const QString &nome) const { return dir.parent() + QLatin1Char('/') + nome; }
};

// Readings, retained relay states, journal events and the presence arrive
// with the documented topics and payloads; the presence becomes "offline"
// when the link is cut without a goodbye (the broker's last will).
TEST_F(MQTT, LeiturasEstadosEventosEUltimaVontade)
{
    PRECISA_BROKER();
    BrokerTeste broker(pasta(QStringLiteral("broker")));
    ASSERT_TRUE(broker.inicia());
    // The publisher goes through a socat relay, so the test can pull its cable.
    const int portaRele = Porta_Livre();
    pid_t socat = Inicia_Processo(QStandardPaths::findExecutable(QStringLiteral("socat")),
                                  {QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(portaRele),
                                   QStringLiteral("TCP:127.0.0.1:%1").arg(broker.porta())},
                                  pasta(QStringLiteral("socat.log")));
    ASSERT_TRUE(Espera([&] {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(portaRele));
        const bool ok = s.waitForConnected(200);
        return ok;
    }, 10)) << "socat did not listen";
    // socat without fork serves one connection: the probe above used it. Start it again.
    Para_Processo(socat);
    socat = Inicia_Processo(QStandardPaths::findExecutable(QStringLiteral("socat")),
                            {QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(portaRele),
                             QStringLiteral("TCP:127.0.0.1:%1").arg(broker.porta())},
                            pasta(QStringLiteral("socat.log")));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    AssinanteTeste sub(pasta(QStringLiteral("sub.txt")), broker.porta(), QStringLiteral("teste/site/#"));
    ASSERT_TRUE(Assinante_Pronto(broker.porta(), QStringLiteral("teste/site/sonda"), sub, dir.parent()));

    const Modelo_Rele &rva = modeloRele(EQ_RVA);
    Comunicacao com;   // built-in settings, no file
    const int endereco = com.config.Get_Address_Modelo(EQ_RVA);
    for (int s = 0; s < rva.sensors; ++s)
        Read_Registro_RS485.modify(rva.campos.tempS1 + s, [endereco](ReadSlot &r) { r.Address = endereco; });
    Read_Registro_RS485.modify(rva.base, [endereco](ReadSlot &r) { r.Address = endereco; });

    ScanControl scan(com.config, com.transporte, com.firebase);
    scan.diario.setPasta(dir.parent() + QStringLiteral("/Log"));
    Ligacao_MQTT ligacao(scan, configTeste(portaRele), dir.path() + QStringLiteral("/Log/Fila_MQTT.dat"));
    ASSERT_TRUE(Espera([&] { return ligacao.publicador().conectado(); }));
    scan.Scan_Modelo(EQ_RVA) = true;
    scan.log.marcaInicio(EQ_RVA);

    // Two good reads and a failed one of the RVA's sensors 1 and 2, through the poll engine's own path.
    std::atomic<std::uint64_t> erros{0};
    const double t0 = 1765768365.25;   // 2025-12-15T03:12:45.250Z
    Registra_Leitura(scan.log, rva.campos.tempS1, 235, endereco, t0, erros);
    Registra_Leitura(scan.log, rva.campos.tempS1 + 1, 1000 + rva.tempOffset, endereco, t0 + 1, erros);
    Registra_Leitura(scan.log, rva.campos.tempS1 + 2, std::nullopt, endereco, t0 + 2, erros);
    // An alarm on sensor 2 in its status word, read too.
    Registra_Leitura(scan.log, rva.campos.stAta, 0b10, endereco, t0 + 2, erros);
    ligacao.verificaEstados();
    Evento ev;
    ev.quando = t0;
    ev.device = EQ_RVA;
    ev.endereco = endereco;
    ev.sensor = 2;
    ev.tipo = Tipo_Evento::Alarme;
    ev.temperatura = 100.0;
    scan.diario.registra(ev);

    const QString rele = QStringLiteral("teste/site/rele/RVA-%1").arg(endereco);
    ASSERT_TRUE(Espera([&] {
        const QStringList l = sub.linhas();
        return !payloadsDe(l, rele + QStringLiteral("/temperatura/2")).isEmpty() &&
               !payloadsDe(l, rele + QStringLiteral("/estado")).isEmpty() &&
               !payloadsDe(l, QStringLiteral("teste/site/eventos")).isEmpty();
    })) << qPrintable(sub.linhas().join(QLatin1Char('\n')));
    const QStringList l = sub.linhas();
    EXPECT_EQ(payloadsDe(l, QStringLiteral("teste/site/status")), QStringList{QStringLiteral("online")});
    const QStringList s1 = payloadsDe(l, rele + QStringLiteral("/temperatura/1"));
    ASSERT_EQ(s1.size(), 1);
    const QJsonObject j1 = QJsonDocument::fromJson(s1.first().toUtf8()).object();
    EXPECT_EQ(j1.value(QStringLiteral("valor")).toDouble(), 23.5);
    EXPECT_EQ(j1.value(QStringLiteral("sensor")).toInt(), 1);
    EXPECT_EQ(j1.value(QStringLiteral("hora")).toString(), QStringLiteral("2025-12-15T03:12:45.250Z"));
    EXPECT_EQ(j1.value(QStringLiteral("endereco")).toInt(), endereco);
    EXPECT_EQ(j1.value(QStringLiteral("modelo")).toString(), QStringLiteral("RVA"));
    EXPECT_EQ(QJsonDocument::fromJson(payloadsDe(l, rele + QStringLiteral("/temperatura/2")).value(0).toUtf8())
                  .object().value(QStringLiteral("valor")).toDouble(), 100.0);
    // The failed read publishes nothing.
    EXPECT_TRUE(payloadsDe(l, rele + QStringLiteral("/temperatura/3")).isEmpty());
    const QJsonObject evento = QJsonDocument::fromJson(payloadsDe(l, QStringLiteral("teste/site/eventos")).value(0).toUtf8()).object();
    EXPECT_EQ(evento.value(QStringLiteral("evento")).toString(), QStringLiteral("ALARME"));
    EXPECT_EQ(evento.value(QStringLiteral("estado")).toInt(), 1);
    EXPECT_EQ(evento.value(QStringLiteral("sensor")).toInt(), 2);
    EXPECT_EQ(evento.value(QStringLiteral("modelo")).toString(), QStringLiteral("RVA"));

    // The state is retained: a subscriber that comes later gets it at once.
    const auto estadoRetido = [&] {
        QProcess p;
        p.start(Executavel_Mosquitto(QStringLiteral("mosquitto_sub")),
                {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(broker.porta()),
                 QStringLiteral("-t"), rele + QStringLiteral("/estado"), QStringLiteral("-C"), QStringLiteral("1"),
                 QStringLiteral("-W"), QStringLiteral("5")});
        p.waitForFinished(10000);
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    };
    QJsonObject estado = estadoRetido();
    EXPECT_EQ(estado.value(QStringLiteral("ligacao")).toString(), QStringLiteral("em_linha"));
    EXPECT_EQ(estado.value(QStringLiteral("alarme")).toArray(), QJsonArray{2});
    EXPECT_EQ(estado.value(QStringLiteral("desligamento")).toArray(), QJsonArray{});
    // The alarm ends: a new state, sent at once; no change, nothing sent.
    Registra_Leitura(scan.log, rva.campos.stAta, 0, endereco, t0 + 3, erros);
    ligacao.verificaEstados();
    ligacao.verificaEstados();
    ASSERT_TRUE(Espera([&] { return payloadsDe(sub.linhas(), rele + QStringLiteral("/estado")).size() >= 2; }));
    estado = estadoRetido();
    EXPECT_EQ(estado.value(QStringLiteral("alarme")).toArray(), QJsonArray{});
    EXPECT_EQ(payloadsDe(sub.linhas(), rele + QStringLiteral("/estado")).size(), 2);
    // Polling stopped: the relay is off line, without signals.
    scan.Scan_Modelo(EQ_RVA) = false;
    ligacao.verificaEstados();
    ASSERT_TRUE(Espera([&] { return estadoRetido().value(QStringLiteral("ligacao")).toString() == QLatin1String("fora_de_linha"); }));
    EXPECT_FALSE(estadoRetido().contains(QStringLiteral("alarme")));

    // The cable pulled: the broker sends the last will.
    Para_Processo(socat, SIGKILL);
    ASSERT_TRUE(Espera([&] { return payloadsDe(sub.linhas(), QStringLiteral("teste/site/status")).endsWith(QStringLiteral("offline")); }))
        << qPrintable(sub.linhas().join(QLatin1Char('\n')));
}

// The broker hangs with messages sent and not confirmed, then dies, while
// readings keep coming; the publisher itself is restarted meanwhile; then the
// broker comes back: an independent subscriber with a persistent session gets
// every message once or more, in order, and the loss and return are said
// once each.
TEST_F(MQTT, BrokerForaNadaSePerdeEmOrdem)
{
    PRECISA_BROKER();
    // Sessions saved every second: a killed broker keeps the subscriber's.
    BrokerTeste broker(pasta(QStringLiteral("broker")), {QStringLiteral("autosave_interval 1")});
    ASSERT_TRUE(broker.inicia());
    // A persistent session: the broker keeps the subscription and what comes
    // for it across its restart.
    AssinanteTeste sub(pasta(QStringLiteral("sub.txt")), broker.porta(), QStringLiteral("teste/site/d/#"),
                       QStringLiteral("assinante-teste"));
    ASSERT_TRUE(Assinante_Pronto(broker.porta(), QStringLiteral("teste/site/d/sonda"), sub, dir.parent()));
    const QString fila = dir.path() + QStringLiteral("/Log/Fila_MQTT.dat");
    const QString topico = QStringLiteral("teste/site/d/n");
    QStringList esperadas;
    auto publica = [&](Publicador_MQTT &p, int de, int ate) {
        for (int i = de; i < ate; ++i) {
            const QString m = QStringLiteral("{\"n\":%1}").arg(i);
            esperadas << m;
            p.publica(topico.toUtf8(), m.toUtf8());
        }
    };
    Avisos_Teste avisos;
    {
        Publicador_MQTT p(configTeste(broker.porta()), fila, avisos.avisos_fn());
        p.inicia();
        ASSERT_TRUE(Espera([&] { return p.conectado(); }));
        publica(p, 0, 100);
        ASSERT_TRUE(Espera([&] { return p.naFila() == 0 && p.confirmadas() == 100; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));   // the session saved
        // Sent into a hung broker's socket, never confirmed, then lost with it.
        broker.congela();
        publica(p, 100, 200);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        broker.para(SIGKILL);
        ASSERT_TRUE(Espera([&] { return !p.conectado() && p.naFila() == 100; }));
        EXPECT_EQ(p.confirmadas(), 100u);
        // Back: what was sent and not confirmed goes again.
        ASSERT_TRUE(broker.inicia());
        ASSERT_TRUE(Espera([&] { return p.naFila() == 0; }, 60));
        ASSERT_TRUE(Espera([&] { return semRepetidas(payloadsDe(sub.linhas(), topico)).size() >= 200; }, 30));
        EXPECT_EQ(semRepetidas(payloadsDe(sub.linhas(), topico)), esperadas);
        EXPECT_EQ(avisos.nPerdas(), 1) << qPrintable(avisos.todos());
        EXPECT_EQ(avisos.nVoltas(), 1) << qPrintable(avisos.todos());
        // Away again, and more while it waits to try again.
        broker.para();
        publica(p, 200, 250);
        ASSERT_TRUE(Espera([&] { return !p.conectado() && p.naFila() == 50; }));
    }
    EXPECT_EQ(avisos.nPerdas(), 2) << qPrintable(avisos.todos());
    // A new publisher (the program restarted) finds the queue on disk.
    Publicador_MQTT p2(configTeste(broker.porta()), fila, avisos.avisos_fn());
    p2.inicia();
    publica(p2, 250, 300);
    ASSERT_TRUE(Espera([&] { return p2.naFila() == 100; }));
    ASSERT_TRUE(broker.inicia());
    ASSERT_TRUE(Espera([&] { return semRepetidas(payloadsDe(sub.linhas(), topico)).size() >= esperadas.size(); }, 60))
        << semRepetidas(payloadsDe(sub.linhas(), topico)).size();
    EXPECT_EQ(semRepetidas(payloadsDe(sub.linhas(), topico)), esperadas);
    ASSERT_TRUE(Espera([&] { return p2.naFila() == 0; }));
    // p2 said the broker was away once, and its return once.
    EXPECT_EQ(avisos.nPerdas(), 3) << qPrintable(avisos.todos());
    EXPECT_EQ(avisos.nVoltas(), 2) << qPrintable(avisos.todos());
    EXPECT_EQ(avisos.descartadas, 0);
}

// Every file under `raiz` that holds `texto`, but `exceto`.
QStringList arquivosCom(const QString &raiz, const QByteArray &texto, const QString &exceto)
{
    QStringList r;
    QDirIterator it(raiz, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (QFileInfo(f).canonicalFilePath() == QFileInfo(exceto).canonicalFilePath())
            continue;
        QFile a(f);
        if (a.open(QIODevice::ReadOnly) && a.readAll().contains(texto))
            r << f;
    }
    return r;
}


// A wrong password: a clear message, no crash, attempts go on; the password
// is in no output and no file but its own, private settings file. Written by
// the command line, read from standard input.
TEST_F(MQTT, SenhaErradaClaraESemVazar)
{
    PRECISA_BROKER();
    const QString senha = QStringLiteral("s3nh4-Secreta-xyz");
    const QString passwd = pasta(QStringLiteral("passwd"));
    {
        QProcess p;
        p.start(Executavel_Mosquitto(QStringLiteral("mosquitto_passwd")),
                {QStringLiteral("-c"), QStringLiteral("-b"), passwd, QStringLiteral("operador"), QStringLiteral("a-certa")});
        ASSERT_TRUE(p.waitForFinished(10000));
    }
    BrokerTeste broker(pasta(QStringLiteral("broker")),
                       {QStringLiteral("allow_anonymous false"), QStringLiteral("password_file %1").arg(passwd)});
    ASSERT_TRUE(broker.inicia());

    // The command line writes the settings; the password comes on standard input.
    QProcess cli;
    cli.setWorkingDirectory(dir.path());
    cli.start(QStringLiteral(CALVETRA_EXE), {QStringLiteral("--configure-mqtt"), QStringLiteral("127.0.0.1"),
                                             QString::number(broker.porta()), QStringLiteral("--prefix"),
                                             QStringLiteral("teste/site"), QStringLiteral("--user"), QStringLiteral("operador")});
    ASSERT_TRUE(cli.waitForStarted());
    cli.write((senha + QStringLiteral("\n")).toUtf8());
    cli.closeWriteChannel();
    ASSERT_TRUE(cli.waitForFinished(30000));
    const QByteArray saidaCli = cli.readAllStandardOutput() + cli.readAllStandardError();
    EXPECT_EQ(cli.exitCode(), 0) << saidaCli.constData();
    EXPECT_FALSE(saidaCli.contains(senha.toUtf8()));
    const QString conf = Arquivo_Config_MQTT(dir.path());
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(conf).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const Config_MQTT c = Le_Config_MQTT(conf);
    EXPECT_EQ(c.senha, senha);
    EXPECT_EQ(c.usuario, QStringLiteral("operador"));
    EXPECT_EQ(c.prefixoEfetivo(), QStringLiteral("teste/site"));

    const QString saida = pasta(QStringLiteral("saida.txt"));
    // Checked after the capture ends, so that a failure's message is seen.
    bool avisou = false, conectado = true;
    qint64 naFila = 0;
    {
        CapturaSaida captura(saida);
        Comunicacao com;
        ScanControl scan(com.config, com.transporte, com.firebase);
        scan.diario.setPasta(dir.parent() + QStringLiteral("/Log"));
        Ligacao_MQTT ligacao(scan, c, dir.path() + QStringLiteral("/Log/Fila_MQTT.dat"));
        ligacao.publicador().publica("teste/site/x", "{}");
        avisou = Espera([&] {
            QFile f(saida);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("senha recusados");
        });
        conectado = ligacao.publicador().conectado();
        // The message, and the journal's event of the lost link, wait on disk.
        Espera([&] { return ligacao.publicador().naFila() == 2; });
        naFila = ligacao.publicador().naFila();
        // The journal says it too (the loss, with why).
        scan.diario.esvazia();
    }
    EXPECT_TRUE(avisou);
    EXPECT_FALSE(conectado);
    EXPECT_EQ(naFila, 2);
    QFile f(saida);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray texto = f.readAll();
    EXPECT_TRUE(texto.contains("Broker MQTT 127.0.0.1:")) << texto.constData();
    EXPECT_EQ(texto.count("usuário ou senha recusados"), 1) << texto.constData();
    EXPECT_EQ(arquivosCom(dir.parent(), senha.toUtf8(), conf), QStringList{});
    EXPECT_FALSE(arquivosCom(dir.parent() + QStringLiteral("/Log"), "PORTA_PERDIDA", QString()).isEmpty());
}

// TLS: a broker whose certificate the configured authority did not sign is
// refused with a clear message; the right authority links and its messages
// are confirmed.
TEST_F(MQTT, CertificadoNaoConfiavel)
{
    PRECISA_BROKER();
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        GTEST_SKIP() << "openssl is not installed";
    const QString p = pasta(QStringLiteral("pki"));
    QDir().mkpath(p);
    const auto roda = [&](const QStringList &args) {
        QProcess x;
        x.setWorkingDirectory(p);
        x.start(openssl, args);
        return x.waitForFinished(30000) && x.exitCode() == 0;
    };
    for (const QString &ca : {QStringLiteral("ca"), QStringLiteral("outra")})
        ASSERT_TRUE(roda({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                          QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                          QStringLiteral("/CN=%1").arg(ca), QStringLiteral("-keyout"), ca + QStringLiteral(".key"),
                          QStringLiteral("-out"), ca + QStringLiteral(".pem")}));
    ASSERT_TRUE(roda({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                      QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-keyout"),
                      QStringLiteral("srv.key"), QStringLiteral("-out"), QStringLiteral("srv.csr")}));
    QFile ext(p + QStringLiteral("/ext.cnf"));
    ASSERT_TRUE(ext.open(QIODevice::WriteOnly));
    ext.write("subjectAltName=IP:127.0.0.1\n");
    ext.close();
    ASSERT_TRUE(roda({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("srv.csr"),
                      QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                      QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                      QStringLiteral("ext.cnf"), QStringLiteral("-out"), QStringLiteral("srv.pem")}));
    BrokerTeste broker(pasta(QStringLiteral("broker")),
                       {QStringLiteral("cafile %1/ca.pem").arg(p), QStringLiteral("certfile %1/srv.pem").arg(p),
                        QStringLiteral("keyfile %1/srv.key").arg(p)});
    ASSERT_TRUE(broker.inicia());

    struct Caso {
        const char *ca;
        bool liga;
    };
    for (const Caso &caso : {Caso{"outra", false}, Caso{"ca", true}}) {
        SCOPED_TRACE(caso.ca);
        Config_MQTT c = configTeste(broker.porta());
        c.tls = true;
        c.ca = p + QStringLiteral("/%1.pem").arg(QLatin1String(caso.ca));
        Avisos_Teste avisos;
        Publicador_MQTT pub(c, pasta(QStringLiteral("fila-%1.dat").arg(QLatin1String(caso.ca))), avisos.avisos_fn());
        pub.inicia();
        if (caso.liga) {
            EXPECT_TRUE(Espera([&] { return pub.conectado(); })) << qPrintable(avisos.todos());
            // Linked over TLS, more messages than the window holds are all confirmed.
            constexpr int n = 350;
            for (int i = 0; i < n; ++i)
                pub.publica("teste/site/tls", QByteArray::number(i));
            EXPECT_TRUE(Espera([&] { return pub.confirmadas() >= static_cast<quint64>(n) && pub.naFila() == 0; }))
                << pub.confirmadas() << ' ' << pub.naFila();
            EXPECT_EQ(avisos.nPerdas(), 0) << qPrintable(avisos.todos());
        } else {
            ASSERT_TRUE(Espera([&] { return avisos.nPerdas() > 0; })) << pub.conectado() << qPrintable(avisos.todos());
            EXPECT_TRUE(avisos.todos().contains(QStringLiteral("certificado do broker não é confiável")))
                << qPrintable(avisos.todos());
            EXPECT_FALSE(pub.conectado());
        }
    }
}

// The disk queue: messages come back in order after a reopen; a full disk
// keeps every line already queued whole and the new messages in memory,
// appended in their place once the disk takes them; torn or foreign lines
// are passed over; the limits drop the oldest and say how many.
TEST_F(MQTT, FilaEmDisco)
{
    const QString arquivo = dir.path() + QStringLiteral("/Log/Fila_MQTT.dat");
    QStringList todas;
    {
        Fila_MQTT f(arquivo, 1 << 20, 3600);
        EXPECT_EQ(f.abre(1000), 0);
        for (int i = 0; i < 10; ++i) {
            todas << QStringLiteral("m%1").arg(i);
            f.acrescenta("t", todas.last().toUtf8(), 1000 + i);
        }
        ASSERT_TRUE(f.gravaPendentes());
        QFile antes(arquivo);
        ASSERT_TRUE(antes.open(QIODevice::ReadOnly));
        const QByteArray bytesAntes = antes.readAll();

        // The disk is full: the append fails after writing part of its block.
        static int escritas;
        escritas = 0;
        Log_Comunicacao::setEscreve([](int fd, const void *d, unsigned long n) -> long {
            if (escritas++ == 0)
                return ::write(fd, d, n / 2);
            errno = ENOSPC;
            return -1;
        });
        for (int i = 10; i < 15; ++i) {
            todas << QStringLiteral("m%1").arg(i);
            f.acrescenta("t", todas.last().toUtf8(), 1000 + i);
        }
        EXPECT_FALSE(f.gravaPendentes());
        EXPECT_FALSE(f.falha().isEmpty());
        Log_Comunicacao::setEscreve(nullptr);
        QFile depois(arquivo);
        ASSERT_TRUE(depois.open(QIODevice::ReadOnly));
        EXPECT_EQ(depois.readAll(), bytesAntes);   // nothing already queued touched, no half line
        EXPECT_EQ(conteudo(f), todas);             // nothing lost in memory
        {
            Fila_MQTT reaberta(arquivo, 1 << 20, 3600);
            reaberta.abre(1000);
            EXPECT_EQ(conteudo(reaberta), todas.mid(0, 10));
        }
        // The disk takes them again, in their place.
        ASSERT_TRUE(f.gravaPendentes());
        // Confirmations out of order: only a confirmed front leaves.
        EXPECT_TRUE(f.confirma(f.mensagens()[1].numero));
        EXPECT_EQ(f.mensagens().size(), 15u);
        EXPECT_TRUE(f.confirma(f.mensagens()[0].numero));
        EXPECT_EQ(conteudo(f), todas.mid(2));
        f.salvaPosicao(2000, true);
    }
    // A torn tail and a foreign line are passed over.
    {
        QFile a(arquivo);
        ASSERT_TRUE(a.open(QIODevice::Append));
        a.write("isto nao e uma linha da fila\n99 1000.000 dA== bTk5 ffff");
    }
    Fila_MQTT f(arquivo, 1 << 20, 3600);
    EXPECT_EQ(f.abre(1100), 0);
    EXPECT_EQ(conteudo(f), todas.mid(2));
    // A new message after the torn tail reads back whole.
    f.acrescenta("t", "m15", 1100);
    ASSERT_TRUE(f.gravaPendentes());
    todas << QStringLiteral("m15");
    {
        Fila_MQTT g(arquivo, 1 << 20, 3600);
        g.abre(1100);
        EXPECT_EQ(conteudo(g), todas.mid(2));
        // The age limit: the messages queued before 1005 are older than an hour at 4605.5.
        Fila_MQTT h(arquivo, 1 << 20, 3600);
        EXPECT_EQ(h.abre(4605.5), 4);
        EXPECT_EQ(conteudo(h), todas.mid(6));
    }
    // The size limit drops the oldest.
    Fila_MQTT pequena(pasta(QStringLiteral("pequena.dat")), 3 * (64 + 10), 3600);
    pequena.abre(0);
    qint64 caidas = 0;
    for (int i = 0; i < 5; ++i)
        caidas += pequena.acrescenta("topico", QByteArray("m") + QByteArray::number(i), 0);
    EXPECT_EQ(caidas, 2);
    EXPECT_EQ(conteudo(pequena), (QStringList{QStringLiteral("m2"), QStringLiteral("m3"), QStringLiteral("m4")}));
}

// A queue line is the same bytes whichever way it is built: the fields
// through Qt's own base64, number and checksum, as queue files already on
// disk were written. Those lines read back, and the lines written now read
// back to the same message (empty, binary and multi-byte contents, every
// length modulo 3, sums with leading zero digits).
TEST(Fila_MQTT_Linha, FormatoDosArquivosJaGravados)
{
    const auto referencia = [](const Mensagem_Fila &m) {
        const QByteArray corpo = QByteArray::number(m.numero) + ' ' + QByteArray::number(m.quando, 'f', 3) + ' ' +
                                 m.topico.toBase64() + ' ' + m.payload.toBase64();
        return corpo + ' ' + QByteArray::number(qChecksum(corpo.constData(), static_cast<uint>(corpo.size())), 16) + '\n';
    };
    std::vector<Mensagem_Fila> casos;
    const auto caso = [&](quint64 numero, double quando, QByteArray topico, QByteArray payload) {
        Mensagem_Fila m;
        m.numero = numero;
        m.quando = quando;
        m.topico = std::move(topico);
        m.payload = std::move(payload);
        casos.push_back(std::move(m));
    };
    caso(1, 0.0, "t", "");
    caso(18446744073709551615ULL, 1797377990.114, "calvetra/é/rele/RVA-3/temperatura/1",
         R"({"valor":23.5,"sensor":1,"hora":"2026-12-15T03:12:45.250Z","endereco":3,"modelo":"RVA"})");
    caso(42, 1765768365.25, QByteArray("a\0b", 3), QByteArray("\xff\x00\x80", 3));
    caso(7, 12.0009, "ab", "abcd");
    caso(8, -3.5, "abc", "abcde");
    // Generated ones: every length modulo 3, every byte, sums of every size.
    std::mt19937 gerador(20261215);
    for (int i = 0; i < 3000; ++i) {
        QByteArray t(1 + static_cast<int>(gerador() % 40), Qt::Uninitialized), p(static_cast<int>(gerador() % 120), Qt::Uninitialized);
        for (char &c : t)
            c = static_cast<char>(gerador());
        for (char &c : p)
            c = static_cast<char>(gerador());
        caso(gerador() % 100000000 + 1, 1.7e9 + (gerador() % 100000000) / 1000.0, t, p);
    }
    int somasCurtas = 0;
    QByteArray bloco("antes\n");
    for (const Mensagem_Fila &m : casos) {
        const QByteArray esperada = referencia(m);
        ASSERT_EQ(Fila_MQTT::linha(m), esperada) << m.numero;
        somasCurtas += esperada.split(' ').last().size() < 5;   // fewer than four hex digits and the line end
        const qint64 antes = bloco.size();
        EXPECT_EQ(Fila_MQTT::acrescentaLinha(bloco, m), esperada.size());
        EXPECT_EQ(bloco.mid(static_cast<int>(antes)), esperada);
        const std::optional<Mensagem_Fila> lida = Fila_MQTT::leLinha(esperada);
        ASSERT_TRUE(lida.has_value()) << esperada.constData();
        EXPECT_EQ(lida->numero, m.numero);
        EXPECT_EQ(lida->topico, m.topico);
        EXPECT_EQ(lida->payload, m.payload);
        EXPECT_NEAR(lida->quando, m.quando, 0.0005);
        EXPECT_EQ(lida->bytesLinha, esperada.size());
    }
    EXPECT_GT(somasCurtas, 0);
    EXPECT_TRUE(bloco.startsWith("antes\n"));
    // One changed byte anywhere but the line end is refused.
    const QByteArray boa = Fila_MQTT::linha(casos[1]);
    for (int i = 0; i + 1 < boa.size(); ++i) {
        QByteArray ruim = boa;
        ruim[i] = ruim[i] == '1' ? '2' : '1';
        EXPECT_FALSE(Fila_MQTT::leLinha(ruim).has_value()) << i;
    }
}

// A reading's payload, its time and its topic are the same bytes whichever way
// they are built: as Qt's JSON writer, date formatter and string arguments
// give them (the form subscribers already parse). Tenths around zero and of
// both signs, whole degrees, rounding halves, the relays' whole range and
// values past it; times across days, months, leap days and the ends of the
// years written directly; every model and one unknown; a prefix with a '%' (text, not a placeholder).
TEST(Mensagens_MQTT, LeituraComoOEscritorJson)
{
    Inicializa_Modelos();
    const auto hora = [](double quando) {
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(quando * 1000.0)), Qt::UTC)
            .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
    };
    const auto json = [&](int device, int endereco, int sensor, double celsius, double quando) {
        const Modelo_Rele *m = modeloOuNada(device);
        return QJsonDocument(QJsonObject{{QStringLiteral("valor"), std::round(celsius * 10.0) / 10.0},
                                         {QStringLiteral("sensor"), sensor},
                                         {QStringLiteral("hora"), hora(quando)},
                                         {QStringLiteral("endereco"), endereco},
                                         {QStringLiteral("modelo"), m ? QString::fromLatin1(m->code) : QString()}})
            .toJson(QJsonDocument::Compact);
    };
    const double valores[] = {0.0, -0.0, 0.04, -0.04, 0.05, -0.05, 0.1, -0.1, 0.5, -0.5, 0.95, -0.95, 1.0, -1.0,
                              9.96, 23.5, 23.45, 23.449999, 99.99, 100.0, 142.3, -40.0, -12.3, 199.9, 6553.5,
                              -3276.8, 99999.9, -99999.94, 123456.7, 1e9, -2.5e12};
    const double horas[] = {0.0, 0.0004, 0.9995, 86399.9994, 951782400.0 /* 2000-02-29 */, 1709164800.5,
                            1797377990.114, 1797377990.1115, 4102444799.999, 253402300799.999, 253402300800.0,
                            -0.001, -86400.5};
    std::vector<int> devices;
    for (const Modelo_Rele *m : todosModelos())
        devices.push_back(m->device);
    devices.push_back(987654);
    int casos = 0;
    for (const int device : devices)
        for (const double v : valores)
            for (const double h : horas) {
                const int endereco = 1 + casos % 247, sensor = 1 + casos % 9;
                ASSERT_EQ(Json_Temperatura(device, endereco, sensor, v, h).toStdString(),
                          json(device, endereco, sensor, v, h).toStdString())
                    << device << ' ' << v << ' ' << h;
                ++casos;
            }
    for (const double h : horas)
        EXPECT_EQ(Hora_ISO_UTC(h), hora(h)) << h;
    // Every millisecond pattern and a spread of days, 1970 to 2400.
    std::mt19937_64 gerador(20261216);
    for (int i = 0; i < 20000; ++i) {
        const double h = static_cast<double>(gerador() % 13569465600000ULL) / 1000.0;
        ASSERT_EQ(Hora_ISO_UTC(h), hora(h)) << h;
    }
    for (const QString &prefixo : {QStringLiteral("calvetra/sala-é"), QStringLiteral(""), QStringLiteral("a%1b")})
        for (const int device : devices)
            for (const int endereco : {1, 31, 247})
                EXPECT_EQ(Topico_Temperatura(prefixo, device, endereco, 9),
                          (prefixo + QStringLiteral("/rele/") + Nome_Rele_MQTT(device, endereco) +
                           QStringLiteral("/temperatura/9"))
                              .toUtf8());
    // A '%' in the prefix is text in every topic.
    EXPECT_EQ(Topico_Temperatura(QStringLiteral("a%1b"), EQ_RVA, 3, 2), QByteArray("a%1b/rele/RVA-3/temperatura/2"));
    EXPECT_EQ(Topico_Estado(QStringLiteral("a%1b"), EQ_RVA, 3), QByteArray("a%1b/rele/RVA-3/estado"));
}

// The confirmed position is saved only now and then: until it is, a reopened
// queue gives the confirmed messages again (sent twice, never lost), and the
// unconfirmed ones always, in order; a confirmed prefix is cut off in time.
TEST_F(MQTT, FilaPosicaoAtrasada)
{
    const QString arquivo = pasta(QStringLiteral("atrasada.dat"));
    const auto reaberta = [&] {
        Fila_MQTT g(arquivo, 1 << 30, 1e9);
        g.abre(0);
        return conteudo(g);
    };
    QStringList todas;
    Fila_MQTT f(arquivo, 1 << 30, 1e9);
    f.abre(0);
    for (int i = 0; i < 10; ++i) {
        todas << QStringLiteral("m%1").arg(i);
        f.acrescenta("t", todas.last().toUtf8(), 0);
    }
    ASSERT_TRUE(f.gravaPendentes());
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(f.confirma(f.mensagens().front().numero));
    f.salvaPosicao(Fila_MQTT::kIntervaloPosicao / 2);
    EXPECT_EQ(reaberta(), todas);   // the position lags: duplicates, nothing lost
    f.salvaPosicao(Fila_MQTT::kIntervaloPosicao);
    EXPECT_EQ(reaberta(), todas.mid(6));
    while (!f.vazia())
        EXPECT_TRUE(f.confirma(f.mensagens().front().numero));

    // Many confirmed lines: the file is rewritten now and then, never left to grow.
    const QByteArray grande(4000, 'x');
    double agora = 100;
    for (int i = 0; i < 1000; ++i) {
        f.acrescenta("t", grande, agora);
        ASSERT_TRUE(f.gravaPendentes());
        EXPECT_TRUE(f.confirma(f.mensagens().front().numero));
        agora += 1;
        f.salvaPosicao(agora);
    }
    f.acrescenta("t", "fim", agora);
    ASSERT_TRUE(f.gravaPendentes());
    f.salvaPosicao(agora + Fila_MQTT::kIntervaloPosicao);
    EXPECT_EQ(reaberta(), QStringList{QStringLiteral("fim")});
    EXPECT_LT(QFileInfo(arquivo).size(), 2 * 1024 * 1024);
    // Everything confirmed at the end: an empty file.
    EXPECT_TRUE(f.confirma(f.mensagens().front().numero));
    f.salvaPosicao(agora, true);
    EXPECT_EQ(QFileInfo(arquivo).size(), 0);
    EXPECT_TRUE(reaberta().isEmpty());
}

// The settings file round trip, its defaults and bad values.
TEST(Config_MQTT_Arquivo, LeEGrava)
{
    TempWorkDir dir;
    Config_MQTT c;
    c.ativo = true;
    c.host = QStringLiteral("broker.local");
    c.porta = 8883;
    c.tls = true;
    c.ca = QStringLiteral("/x/ca.pem");
    c.usuario = QStringLiteral("u");
    c.senha = QStringLiteral(" com espaços = e sinal ");
    c.prefixo = QStringLiteral("planta/sub1/");
    c.filaBytes = 8 * 1024 * 1024;
    c.filaIdade = 2 * 3600;
    ASSERT_TRUE(Grava_Config_MQTT(Arquivo_Config_MQTT(), c));
    const Config_MQTT l = Le_Config_MQTT(Arquivo_Config_MQTT());
    EXPECT_TRUE(l.ativo);
    EXPECT_EQ(l.host, c.host);
    EXPECT_EQ(l.porta, 8883);
    EXPECT_TRUE(l.tls);
    EXPECT_EQ(l.senha, c.senha);
    EXPECT_EQ(l.prefixoEfetivo(), QStringLiteral("planta/sub1"));
    EXPECT_EQ(l.filaBytes, c.filaBytes);
    EXPECT_EQ(l.filaIdade, c.filaIdade);
    EXPECT_FALSE(l.describe().contains(c.senha));

    const Config_MQTT ruim = Le_Texto_Config_MQTT("porta=99999\nfila_mb=-1\nfila_horas=abc\nlixo\n");
    EXPECT_FALSE(ruim.ativo);
    EXPECT_EQ(ruim.porta, Config_MQTT::kPortaPadrao);
    EXPECT_EQ(ruim.filaBytes, Config_MQTT::kFilaBytesPadrao);
    EXPECT_EQ(ruim.filaIdade, Config_MQTT::kFilaIdadePadrao);
    EXPECT_TRUE(ruim.prefixoEfetivo().startsWith(QLatin1String("calvetra/")));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Inicializa_Modelos();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
