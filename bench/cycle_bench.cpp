// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark (not a test): the serial poll cycle against relay-sim on a line
// that takes its wire time (--baud), one register per request against block
// reads, and the cycle's wire-time limit: the bytes actually sent and
// received, 11 bits each, plus 3.5 characters of silence after every frame.
//   cycle_bench [CYCLES]
// The relays read the holes of their maps inside a block (--read-gaps).
// The standard site (RVA 3, RVB 1, RVC 7) is polled by the program's own
// cycle (Scan_Serial, supervisor, Modbus client), with no pauses of its own
// between reads or relays: the line's silences are the only waits. Larger
// sites (8 and 32 relays of the three models in turn) are given their wire
// limit from the same grouping of registers; the program polls only the
// standard site, so their cycle is not measured.
// Run from an empty directory: the cycle writes its logs beside it.
#include "Barramento_Supervisor.h"
#include "Clock.h"
#include "Config_Serial.h"
#include "Comunicacao.h"
#include "Log_Comunicacao.h"
#include "Mapa_RS485.h"
#include "Modelo_Rele.h"
#include "Modelos.h"
#include "Registro_Slot.h"
#include "Rele.h"
#include "Scan_Serial.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

#ifndef RELAY_SIM
#error "RELAY_SIM must name the relay-sim executable"
#endif

namespace {

// The bytes and frames of a cycle on the line.
struct Linha {
    long long bytes = 0;
    long long quadros = 0;   // frames, each followed by its silence
    long long falhas = 0;
    // Seconds the line needs at `baud`: 11 bits a byte, 3.5 characters after each frame.
    double limite(int baud) const { return (static_cast<double>(bytes) + 3.5 * static_cast<double>(quadros)) * 11.0 / baud; }
};

// The supervisor's bus, counting what crosses the line: a request of function
// 3 is 8 bytes; its reply 5 + 2 per register, an exception reply 5.
class Barramento_Contado final : public Barramento_Serial {
public:
    explicit Barramento_Contado(Comunicacao &com) : bus_(com.transporte, com.config) {}
    Linha linha;
    bool conect_Serial() override { return bus_.conect_Serial(); }
    void config_Address_Read(int address, double delay) override { bus_.config_Address_Read(address, delay); }
    void config_Address_Write(int address) override { bus_.config_Address_Write(address); }
    bool readHoldingRegistersSingle(int registry, int &value) override
    {
        const bool ok = bus_.readHoldingRegistersSingle(registry, value);
        conta(ok ? 7 : 0);
        return ok;
    }
    std::optional<std::vector<int>> readHoldingRegistersBlock(int first, int count, int &excecao) override
    {
        std::optional<std::vector<int>> v = bus_.readHoldingRegistersBlock(first, count, excecao);
        conta(v ? 5 + 2 * count : excecao ? 5 : 0);
        return v;
    }
    bool WriteSingleRegister(int registry, int value) override { return bus_.WriteSingleRegister(registry, value); }
    void Limpa_Buffer() override { bus_.Limpa_Buffer(); }
    double periodo() override { return 0.0; }

private:
    void conta(int resposta)
    {
        linha.bytes += 8 + resposta;
        linha.quadros += resposta > 0 ? 2 : 1;
        if (resposta == 0)
            ++linha.falhas;
    }
    Barramento_Supervisor bus_;
};

// The address of a relay of the bench's site: the standard three at 3, 1 and
// 7, every further relay at its own.
int enderecoDe(const Rele &r)
{
    if (r.id != r.modelo->device)
        return r.endereco;
    return r.modelo->device == EQ_RVA ? 3 : r.modelo->device == EQ_RVB ? 1 : 7;
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int ciclos = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    QDir::setCurrent(dir);
    const QString link = dir + QStringLiteral("/ttyRELAYS");
    std::printf("cycle_bench: the program's serial cycle against relay-sim (--baud: 11 bits a byte, 3.5 characters "
                "of silence after each frame), no pauses of the cycle's own; median of %d cycles\n",
                ciclos);

    for (const int relays : {3, 8, 32}) {
        // The site: the standard three relays at 3, 1 and 7, then further relays of
        // the three models in turn at 10, 11, ...; relay-sim simulates the same file.
        while (static_cast<int>(Site_Reles().size()) < relays) {
            const int i = static_cast<int>(Site_Reles().size());
            Acrescenta_Rele(*todosModelos()[static_cast<std::size_t>(i % 3)], 10 + i);
        }
        const QString site = dir + QStringLiteral("/Reles.Conf");
        {
            QFile f(site);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                std::fprintf(stderr, "cycle_bench: cannot write the site file\n");
                return 1;
            }
            for (int i = 0; i < relays; ++i) {
                const Rele &r = *Site_Reles()[static_cast<std::size_t>(i)];
                f.write(QStringLiteral("%1;%2;R%3\n").arg(QString::fromLatin1(r.modelo->code)).arg(enderecoDe(r)).arg(i + 1).toUtf8());
            }
        }
        for (const int baud : {19200, 57600}) {
            QProcess sim;
            sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            sim.start(QStringLiteral(RELAY_SIM), {QStringLiteral("rtu"), QStringLiteral("--link"), link,
                                                  QStringLiteral("--site"), site,
                                                  QStringLiteral("--baud"), QString::number(baud),
                                                  QStringLiteral("--read-gaps"), QStringLiteral("--quiet")});
            for (int i = 0; i < 200 && !QFile::exists(link); ++i)
                QThread::msleep(10);
            if (!QFile::exists(link)) {
                std::fprintf(stderr, "cycle_bench: relay-sim did not start\n");
                return 1;
            }
            Escreve_Config_Serial(dir, link, 3, 1, 7, 0, 0.5);
            Comunicacao com(dir);
            com.config.Set_BaudRate(baud);
            Mapa_RS485_Reset();
            Inicializa_Modelos();
            for (const Rele *r : Site_Reles()) {
                const int endereco = enderecoDe(*r);
                com.config.Set_Address_Modelo(r->id, endereco);
                Habilita_Leitura_Modelo(r->id, true);
                Configura_Endereco_Modelo(r->id, endereco);
                if (r->modelo->numeracaoPropria)
                    Aplica_Registros_Modelo(r->id, Deslocamento_Registros(r->id, com.config.Get_Inicio_Registro()));
                Configura_Sleep_Modelo(r->id, 0.0);
                Configura_InterDevice_Modelo(r->id, 0.0);
            }

            for (const bool bloco : {false, true}) {
                Barramento_Contado bus(com);
                bus.prepara();
                if (!bus.conect_Serial()) {
                    std::fprintf(stderr, "cycle_bench: %s\n", qPrintable(bus.motivoConexao()));
                    return 1;
                }
                Log_Comunicacao log(com.config, [&com](int device) { return com.config.Get_Address_Modelo(device); });
                Scan_Serial scan(bus, log, [] { return true; });
                scan.leituraEmBloco = bloco;
                double duracao = 0.0;
                scan.aoFimDoCiclo = [&duracao](double d) { duracao = d; };
                scan.Scan_Equipamentos_Serial();   // the relays prove who they are first
                std::vector<double> tempos, limites;
                long long falhas = 0;
                for (int c = 0; c < ciclos; ++c) {
                    bus.linha = Linha{};
                    scan.Scan_Equipamentos_Serial();
                    tempos.push_back(duracao);
                    limites.push_back(bus.linha.limite(baud));
                    falhas += bus.linha.falhas;
                }
                bus.fecha();
                const double t = mediana(tempos), l = mediana(limites);
                std::printf("%d relays %d baud %s: cycle %.3f s, wire limit %.3f s, ratio %.2f%s\n", relays, baud,
                            bloco ? "block" : "single", t, l, t / l,
                            falhas ? qPrintable(QStringLiteral(" (%1 failed reads)").arg(falhas)) : "");
            }
            sim.terminate();
            sim.waitForFinished(5000);
        }
    }
    return 0;
}
