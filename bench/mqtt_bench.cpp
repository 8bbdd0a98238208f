// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark (not a test): publishing readings to a local mosquitto.
//
//   mqtt_bench [--relays 32] [--period 0.6] [--seconds 30] [--outage 60] [--burst 50000] [--kill] [--spread]
//
// A synthetic site of N relays (RVA, RVB, RVC in turn, every sensor read every
// period) feeds the publisher through its own entry, as the poll engine does:
// the whole site at once at the start of each period, or with --spread one
// relay after the other, evenly across the period (a bus read relay by relay).
// 1. CPU: the same feed for --seconds without and with publishing; the
//    difference is the publishing's CPU (making each reading's topic and
//    payload included, as the poll engine makes none without publishing),
//    as a percentage of one core.
// 2. End-to-end delay: mosquitto_sub prints each message's arrival time
//    (%U) beside its payload, whose "hora" is the reading's time: median and
//    worst, in milliseconds (the payload's time has millisecond steps).
// 3. Messages per second: --burst messages handed over at once, timed until
//    the broker confirmed the last.
// 4. Outage: a persistent mosquitto_sub session counts every reading while
//    the broker is stopped for --outage seconds (SIGTERM, or SIGKILL with
//    --kill) and started again on the same port; every reading of that time
//    must arrive, in order.
#include "../tests/mqtt/BrokerTeste.h"
#include "Clock.h"
#include "Config_MQTT.h"
#include "Mensagens_MQTT.h"
#include "Modelo_Rele.h"
#include "Modelos.h"
#include "Publicador_MQTT.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

double cpuSegundos()
{
    rusage r = {};
    ::getrusage(RUSAGE_SELF, &r);
    return r.ru_utime.tv_sec + r.ru_utime.tv_usec / 1e6 + r.ru_stime.tv_sec + r.ru_stime.tv_usec / 1e6;
}

struct Leitura {
    int device, endereco, sensor;
};

bool g_espalha = false;   // --spread

std::vector<Leitura> site(int reles)
{
    std::vector<Leitura> r;
    for (int i = 0; i < reles; ++i) {
        const Modelo_Rele *m = todosModelos()[static_cast<std::size_t>(i % 3)];
        for (int s = 1; s <= m->sensors; ++s)
            r.push_back({m->device, i + 1, s});
    }
    return r;
}

// Feeds the site's readings every `periodo` for `segundos`; `saida` gets each
// (null: the payloads are made and dropped). Returns how many.
long alimenta(const std::vector<Leitura> &leituras, double periodo, double segundos, const QString &prefixo,
              Publicador_MQTT *saida, QStringList *feitas = nullptr)
{
    long n = 0;
    const double inicio = calvetra::now();
    const int reles = leituras.empty() ? 0 : leituras.back().endereco;
    for (double ciclo = inicio; ciclo < inicio + segundos; ciclo += periodo) {
        for (const Leitura &l : leituras) {
            if (g_espalha && l.sensor == 1) {
                const double vez = ciclo + periodo * (l.endereco - 1) / reles - calvetra::now();
                if (vez > 0)
                    calvetra::sleepFor(vez);
            }
            ++n;
            // Without publishing the poll engine's hook makes no payload: the
            // payload and the topic are part of publishing's cost.
            if (!saida && !feitas)
                continue;
            const double agora = calvetra::now();
            const QByteArray p = Json_Temperatura(l.device, l.endereco, l.sensor, 20.0 + (n % 800) / 10.0, agora);
            const QByteArray t = Topico_Temperatura(prefixo, l.device, l.endereco, l.sensor);
            if (saida)
                saida->publica(t, p);
            if (feitas)
                *feitas << QString::fromUtf8(t + ' ' + p);
        }
        const double resta = ciclo + periodo - calvetra::now();
        if (resta > 0)
            calvetra::sleepFor(resta);
    }
    return n;
}

double horaDe(const QString &payload)
{
    const QString h = QJsonDocument::fromJson(payload.toUtf8()).object().value(QStringLiteral("hora")).toString();
    QDateTime d = QDateTime::fromString(h, Qt::ISODateWithMs);
    return d.isValid() ? d.toMSecsSinceEpoch() / 1000.0 : 0.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Inicializa_Modelos();
    int reles = 32, burst = 50000;
    double periodo = 0.6, segundos = 30, fora = 60;
    bool mata = false;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        const bool v = i + 1 < argc;
        if (a == QLatin1String("--relays") && v) reles = std::atoi(argv[++i]);
        else if (a == QLatin1String("--period") && v) periodo = std::atof(argv[++i]);
        else if (a == QLatin1String("--seconds") && v) segundos = std::atof(argv[++i]);
        else if (a == QLatin1String("--outage") && v) fora = std::atof(argv[++i]);
        else if (a == QLatin1String("--burst") && v) burst = std::atoi(argv[++i]);
        else if (a == QLatin1String("--kill")) mata = true;
        else if (a == QLatin1String("--spread")) g_espalha = true;
    }
    if (Executavel_Mosquitto(QStringLiteral("mosquitto")).isEmpty() ||
        Executavel_Mosquitto(QStringLiteral("mosquitto_sub")).isEmpty()) {
        std::fprintf(stderr, "mqtt_bench: mosquitto and mosquitto_sub are needed (Debian: mosquitto, mosquitto-clients)\n");
        return 2;
    }
    QTemporaryDir tmp;
    const QString d = tmp.path();
    BrokerTeste broker(d + QStringLiteral("/broker"), {QStringLiteral("max_queued_messages 0"), QStringLiteral("autosave_interval 1"), QStringLiteral("set_tcp_nodelay true")});
    if (!broker.inicia()) {
        std::fprintf(stderr, "mqtt_bench: the broker did not start\n");
        return 1;
    }
    const std::vector<Leitura> leituras = site(reles);
    std::printf("site: %d relays, %zu readings every %.3g s (%.0f readings/s), %s\n", reles, leituras.size(), periodo,
                leituras.size() / periodo, g_espalha ? "relay after relay across the period" : "all at once");
    Config_MQTT c;
    c.ativo = true;
    c.host = QStringLiteral("127.0.0.1");
    c.porta = broker.porta();
    c.prefixo = QStringLiteral("bench");
    c.filaBytes = 512LL * 1024 * 1024;

    // 1 and 2: CPU and delay.
    const double cpu0 = cpuSegundos();
    const double t0 = calvetra::now();
    alimenta(leituras, periodo, segundos, c.prefixo, nullptr);
    const double base = (cpuSegundos() - cpu0) / (calvetra::now() - t0);
    AssinanteTeste sub(d + QStringLiteral("/atraso.txt"), broker.porta(), QStringLiteral("bench/#"), QString(),
                       {QStringLiteral("-F"), QStringLiteral("%U %p"), QStringLiteral("--nodelay")});
    Assinante_Pronto(broker.porta(), QStringLiteral("bench/sonda"), sub, d);
    double comPublicacao = 0;
    long n = 0;
    {
        Publicador_MQTT pub(c, d + QStringLiteral("/fila1.dat"), {});
        pub.inicia();
        Espera([&] { return pub.conectado(); });
        const double cpu1 = cpuSegundos();
        const double t1 = calvetra::now();
        n = alimenta(leituras, periodo, segundos, c.prefixo, &pub);
        Espera([&] { return pub.naFila() == 0; }, 60);
        comPublicacao = (cpuSegundos() - cpu1) / (calvetra::now() - t1);
    }
    Espera([&] { return sub.linhas().size() >= n; }, 30);
    std::vector<double> atrasos;
    for (const QString &l : sub.linhas()) {
        const int esp = l.indexOf(QLatin1Char(' '));
        const double hora = horaDe(l.mid(esp + 1));
        if (hora > 0)
            atrasos.push_back((l.left(esp).toDouble() - hora) * 1000.0);
    }
    sub.para();
    std::sort(atrasos.begin(), atrasos.end());
    std::printf("CPU: feed alone %.3f %% of a core, feed and publishing %.3f %%: publishing adds %.3f %%\n",
                base * 100, comPublicacao * 100, (comPublicacao - base) * 100);
    if (!atrasos.empty())
        std::printf("delay read -> mosquitto_sub: %zu of %ld messages, median %.1f ms, p99 %.1f ms, worst %.1f ms\n",
                    atrasos.size(), n, atrasos[atrasos.size() / 2], atrasos[atrasos.size() * 99 / 100], atrasos.back());

    // 3: messages per second.
    {
        Publicador_MQTT pub(c, d + QStringLiteral("/fila2.dat"), {});
        pub.inicia();
        Espera([&] { return pub.conectado(); });
        const double t = calvetra::now();
        for (int i = 0; i < burst; ++i)
            pub.publica("bench/rajada", QByteArray::number(i));
        Espera([&] { return pub.confirmadas() >= static_cast<quint64>(burst); }, 300);
        const double dt = calvetra::now() - t;
        std::printf("burst: %llu of %d messages confirmed in %.2f s: %.0f messages/s (through the disk queue)\n",
                    static_cast<unsigned long long>(pub.confirmadas()), burst, dt, pub.confirmadas() / dt);
    }

    // 4: the broker away.
    if (fora > 0) {
        AssinanteTeste conta(d + QStringLiteral("/conta.txt"), broker.porta(), QStringLiteral("bench/rele/#"),
                             QStringLiteral("bench-conta"));
        Espera([&] { return QFile::exists(d + QStringLiteral("/conta.txt")); }, 5);
        calvetra::sleepFor(1.0);
        QStringList feitas;
        Publicador_MQTT pub(c, d + QStringLiteral("/fila3.dat"), {});
        pub.inicia();
        Espera([&] { return pub.conectado(); });
        alimenta(leituras, periodo, 10, c.prefixo, &pub, &feitas);
        const int antes = feitas.size();
        broker.para(mata ? SIGKILL : SIGTERM);
        alimenta(leituras, periodo, fora, c.prefixo, &pub, &feitas);
        const int durante = feitas.size() - antes;
        const qint64 naFila = pub.naFila();
        broker.inicia();
        const double volta = calvetra::now();
        alimenta(leituras, periodo, 10, c.prefixo, &pub, &feitas);
        Espera([&] { return pub.naFila() == 0; }, 300);
        const double esvaziou = calvetra::now() - volta;
        Espera([&] { return conta.linhas().size() >= feitas.size(); }, 120);
        QStringList recebidas;
        int repetidas = 0;
        QSet<QString> vistas;
        for (const QString &l : conta.linhas()) {
            if (vistas.contains(l)) {
                ++repetidas;
                continue;
            }
            vistas.insert(l);
            recebidas << l;
        }
        std::printf("outage: broker stopped (%s) for %.0f s: %d readings made meanwhile, %lld queued at its return; "
                    "queue empty %.1f s after the return\n",
                    mata ? "SIGKILL" : "SIGTERM", fora, durante, static_cast<long long>(naFila), esvaziou);
        std::printf("mosquitto_sub counted %d distinct of %d readings made (%d twice), %s\n", recebidas.size(),
                    feitas.size(), repetidas, recebidas == feitas ? "all, in order" : "NOT all in order");
        return recebidas == feitas ? 0 : 1;
    }
    return 0;
}
