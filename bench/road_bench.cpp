// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark (not a test): the cost of one poll pass on the network roads.
//   road_bench firebase HOST:PORT [PASSES]   against relay-sim firebase (gateway
//                                            AA:BB:CC:DD:EE:FF, device address 1):
//                                            requests, time and bytes per pass
//   road_bench tcp PORT [CYCLES]             against relay-sim tcp: time of one TCP
//                                            cycle against its floor (the 1 s pause)
// Run from an empty directory: the cycles write logs beside it.
#include "Barramento_Supervisor.h"
#include "Clock.h"
#include "Comunicacao.h"
#include "Firebase_Rest.h"
#include "Log_Comunicacao.h"
#include "Mapa_RS485.h"
#include "Modelo_Rele.h"
#include "Modelos.h"
#include "Scan_Firebase.h"
#include "Scan_TCP.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Uses the monotonic steady clock rather than the program's clock, so a change of the system time
// during a pass cannot distort the measured intervals.
double agora() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Takes the vector by value, so sorting leaves the caller's samples alone; the median is the upper
// middle one for an even count (20 samples: index 10). The vector must not be empty, which main's
// minimum of one pass or cycle ensures.
void mediana(const char *oque, std::vector<double> v, double escala, const char *unidade)
{
    std::sort(v.begin(), v.end());
    std::printf("%s: median %.3f %s, min %.3f, max %.3f (%zu)\n", oque, v[v.size() / 2] * escala, unidade,
                v.front() * escala, v.back() * escala, v.size());
}

// Records the device's address in the configuration, then enables reading that model and gives it
// the same address. main first disables every model, so only the models passed here are polled.
void prepara(Config_Comunicacao &config, int device, int address)
{
    config.Set_Address_Modelo(device, address);
    Habilita_Leitura_Modelo(device, true);
    Configura_Endereco_Modelo(device, address);
}

// HOST:PORT goes into the environment before Comunicacao and the Firebase client are built, so
// every request in the passes goes to that emulator.
int firebase(const QString &host, int passes)
{
    qputenv("FIREBASE_DATABASE_EMULATOR_HOST", host.toLatin1());
    Comunicacao com;
    com.config.Set_SerialEnable(COM_Firebase);
    com.config.FirebaseProjectId(QStringLiteral("calvetra-bench"));
    com.config.FirebaseMac_ID(QStringLiteral("AA:BB:CC:DD:EE:FF"));
    com.config.FirebaseAddress(1);
    prepara(com.config, EQ_RVB, 1);
    Log_Comunicacao log(com.config, [&com](int device) { return com.config.Get_Address_Modelo(device); });
    Canal_Supervisor_Firebase canal(com.firebase, com.config);
    Pedidos_Historico pedido;
    Scan_Firebase scan(canal, log, pedido, [] { return true; });
    std::vector<double> tempos, pedidos, recebidos, enviados;
    for (int i = 0; i < passes; ++i) {
        // A fresh heartbeat and device time stamp each pass, as every poll period (60 s) finds them.
        calvetra::sleepFor(1.05);
        // The Cliente_Firebase counters are process-wide running totals: each pass's requests and
        // bytes are their difference across one scan.
        const long long r0 = calvetra::Cliente_Firebase::requisicoes();
        const long long b0 = calvetra::Cliente_Firebase::bytesRecebidos();
        const long long e0 = calvetra::Cliente_Firebase::bytesEnviados();
        const std::uint64_t rx0 = Msg_RVB_RX.load();
        const double t0 = agora();
        scan.Scan_Equipamentos_Firebase();
        tempos.push_back(agora() - t0);
        pedidos.push_back(double(calvetra::Cliente_Firebase::requisicoes() - r0));
        recebidos.push_back(double(calvetra::Cliente_Firebase::bytesRecebidos() - b0));
        enviados.push_back(double(calvetra::Cliente_Firebase::bytesEnviados() - e0));
        // A pass whose Msg_RVB_RX count grew by other than 39 is reported, but its figures still
        // enter the medians.
        if (Msg_RVB_RX.load() - rx0 != 39)
            std::printf("pass %d: %llu of 39 slots read\n", i, static_cast<unsigned long long>(Msg_RVB_RX.load() - rx0));
    }
    mediana("Firebase pass time", tempos, 1000.0, "ms");
    mediana("requests per pass", pedidos, 1.0, "");
    mediana("bytes received per pass (headers included)", recebidos, 1.0, "B");
    mediana("bytes sent per pass (headers included)", enviados, 1.0, "B");
    return 0;
}

// Polls an RVA at address 3, an RVB at 5 and an RVC at 7 over one TCP connection to the local
// port.
int tcp(int port, int cycles)
{
    Comunicacao com;
    com.config.Set_SerialEnable(COM_TCP);
    com.config.Set_TCP_IP(QStringLiteral("127.0.0.1"));
    com.config.Set_PORT_TCP_IP(port);
    prepara(com.config, EQ_RVA, 3);
    prepara(com.config, EQ_RVB, 5);
    prepara(com.config, EQ_RVC, 7);
    // Fails with 1 before anything is built when the connection cannot be opened; the same call
    // with false closes it at the end.
    if (!com.transporte.Open_Port_TCP(true)) {
        std::fprintf(stderr, "road_bench: nothing listens on 127.0.0.1:%d\n", port);
        return 1;
    }
    Log_Comunicacao log(com.config, [&com](int device) { return com.config.Get_Address_Modelo(device); });
    Barramento_Supervisor_TCP bus(com.transporte, com.config);
    Scan_TCP scan(bus, log, [] { return true; });
    std::vector<double> tempos;
    for (int i = 0; i < cycles; ++i) {
        const double t0 = agora();
        scan.Scan_Equipamentos_TCP();
        // Keeps only the time above the cycle's 1 s floor: a cycle of 1.012 s is stored as 0.012
        // and printed as 12 ms.
        tempos.push_back(agora() - t0 - 1.0);
    }
    mediana("TCP cycle time above its 1 s floor", tempos, 1000.0, "ms");
    // Msg_Error accumulates over all cycles, so this is the total, not a per-cycle figure.
    std::printf("failed slot reads: %llu\n", static_cast<unsigned long long>(scan.Msg_Error.load()));
    com.transporte.Open_Port_TCP(false);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: road_bench firebase HOST:PORT [PASSES] | road_bench tcp PORT [CYCLES]\n");
        return 2;
    }
    Inicializa_Modelos();
    // Every model starts disabled, so each mode reads only the models its prepara calls enable.
    for (const Modelo_Rele *m : todosModelos())
        Habilita_Leitura_Modelo(m->device, false);
    // The pass or cycle count defaults to 20 and is at least 1; "0" or a non-number gives 1.
    const int n = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;
    if (QByteArray(argv[1]) == "firebase")
        return firebase(QString::fromLatin1(argv[2]), n);
    // Any mode other than "firebase" runs the TCP bench; a port that is not a number reads as 0.
    return tcp(std::atoi(argv[2]), n);
}
