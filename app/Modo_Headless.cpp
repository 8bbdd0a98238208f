// SPDX-License-Identifier: GPL-3.0-or-later
#include "Modo_Headless.h"

#include "Clock.h"
#include "Defaut_Setup.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "Port_Com_RS485.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_sinal[2] = {-1, -1};

extern "C" void aoSinal(int)
{
    const char c = 1;
    // Only an async-signal-safe write here; the event loop does the rest.
    [[maybe_unused]] const ssize_t n = ::write(g_sinal[1], &c, 1);
}

int deviceDe(const QString &code)
{
    for (const Modelo_Rele *m : todosModelos())
        if (code == QLatin1String(m->code))
            return m->device;
    return 0;
}

QString resumo(quint64 ciclo, double duracao, const QList<int> &devices, const Log_Comunicacao &log)
{
    QString linha = QStringLiteral("ciclo %1 (%2 s)").arg(ciclo).arg(duracao, 0, 'f', 3);
    for (int d : devices) {
        const Modelo_Rele &m = modeloRele(d);
        linha += QStringLiteral(" | %1 tx=%2 rx=%3 err=%4 T=")
                     .arg(QString::fromLatin1(m.code))
                     .arg(m.tx->load())
                     .arg(m.rx->load())
                     .arg(m.err->load());
        // A relay that never answered has no temperatures: the table's initial
        // values (-100.0 for an RVC) are no readings. Each value has its own age.
        const bool nunca = log.ultimaResposta(d) <= 0.0;
        QStringList temps;
        for (int s = 0; s < m.sensors; ++s)
            temps << Texto_Temperatura_Headless(log, m.campos.tempS1 + s, m.tempOffset);
        linha += temps.join(QLatin1Char(' '));
        // Values not refreshed for too long must not read as live.
        if (nunca)
            linha += QStringLiteral(" (sem leitura)");
        else if (log.valoresVelhos(d))
            linha += QStringLiteral(" VELHO (sem leitura desde %1)")
                         .arg(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(log.ultimaLeituraBoa(d) * 1000.0))
                                  .toString(QStringLiteral("HH:mm:ss")));
    }
    return linha;
}

} // namespace

QString Texto_Temperatura_Headless(const Log_Comunicacao &log, int slot, int tempOffset)
{
    const QString valor = QString::number((Read_Registro_RS485.value(slot) - tempOffset) / 10.0, 'f', 1);
    switch (log.idadeValor(slot)) {
    case Idade_Valor::Indisponivel: return QStringLiteral("n/d");
    case Idade_Valor::Nunca_Lido: return QStringLiteral("--");
    case Idade_Valor::Velho: return valor + QStringLiteral("(velho)");
    case Idade_Valor::Atual: break;
    }
    return valor;
}

Opcoes_Headless Le_Opcoes_Headless(const QStringList &args)
{
    Opcoes_Headless o;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QStringLiteral("--headless")) {
            o.headless = true;
        } else if (a == QStringLiteral("--models") && i + 1 < args.size()) {
            o.modelos = args[++i].toUpper().split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (const QString &m : o.modelos)
                if (!deviceDe(m))
                    o.erro = QStringLiteral("unknown model: %1 (use RVA, RVB, RVC)").arg(m);
        } else if (a == QStringLiteral("--seconds") && i + 1 < args.size()) {
            bool ok = false;
            const QString texto = args[++i];
            o.segundos = texto.toDouble(&ok);
            if (!ok || !std::isfinite(o.segundos) || o.segundos <= 0 || o.segundos > kSegundosMaximos)
                o.erro = QStringLiteral("--seconds %1: give a number of seconds above 0 and up to %2 (ten years)")
                             .arg(texto)
                             .arg(kSegundosMaximos, 0, 'f', 0);
        } else if (a == QStringLiteral("--journal-only")) {
            o.soEventos = true;
        } else if (o.headless) {
            o.erro = QStringLiteral("unknown option: %1").arg(a);
        }
    }
    if (o.headless && o.modelos.isEmpty())
        o.erro = QStringLiteral("--models needs at least one of RVA, RVB, RVC");
    return o;
}

int Executa_Headless(const Opcoes_Headless &opcoes)
{
    if (!opcoes.erro.isEmpty()) {
        std::fprintf(stderr, "Calvetra: %s\nusage: Calvetra --headless [--models RVA,RVB,RVC] [--seconds N] [--journal-only]\n",
                     qPrintable(opcoes.erro));
        return 2;
    }

    // The slots as the windowed program prepares them: initial values, built-in
    // addresses, every model off until it is switched on below.
    Configura_Valores_Iniciais();
    Configura_Endereco_Equipamento();
    for (const Modelo_Rele *m : todosModelos())
        Habilita_Leitura_Modelo(m->device, false);

    ScanControl scan;
    QList<int> devices;
    for (const QString &m : opcoes.modelos) {
        const int d = deviceDe(m);
        if (!devices.contains(d)) {
            devices << d;
            scan.Liga_Modelo(d, true);
        }
    }

    // Whoever reads our output may go away (`| head`): a closed pipe must
    // never end the logging, so writes to it just fail.
    std::signal(SIGPIPE, SIG_IGN);
    if (::pipe(g_sinal) == 0) {
        struct sigaction sa = {};
        sa.sa_handler = aoSinal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGTERM, &sa, nullptr);
    }
    auto *notifier = new QSocketNotifier(g_sinal[0], QSocketNotifier::Read, &scan);
    bool parado = false;
    // Clearing the run flag lets the worker finish its current slot and end.
    auto parar = [&] {
        parado = true;
        scan.Set_Scan_Stop();
    };
    QObject::connect(notifier, &QSocketNotifier::activated, &scan, [&] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(g_sinal[0], &c, 1);
        std::printf("Calvetra: stopping\n");
        std::fflush(stdout);
        parar();
    });
    // Long runs outlast one timer's range (about 24 days in milliseconds):
    // wait in steps of at most a day towards the end.
    QDeadlineTimer fim(QDeadlineTimer::Forever);
    std::function<void()> aguarda = [&] {
        const qint64 resta = fim.remainingTime();
        if (resta == 0)
            parar();
        else
            QTimer::singleShot(static_cast<int>(std::min<qint64>(resta, 24LL * 3600 * 1000)), &scan, aguarda);
    };
    if (opcoes.segundos > 0) {
        fim.setRemainingTime(static_cast<qint64>(std::ceil(opcoes.segundos * 1000.0)));
        aguarda();
    }

    quint64 ciclos = 0;
    if (!opcoes.soEventos)
        QObject::connect(&scan, &ScanControl::cicloConcluido, &scan, [&](double duracao) {
            std::printf("%s\n", qPrintable(resumo(++ciclos, duracao, devices, scan.log)));
            std::fflush(stdout);
        });
    // One line per event of the journal, as it is kept. With --journal-only
    // they are all the output has: the engine's traces go to /dev/null.
    FILE *saidaEventos = stdout;
    if (opcoes.soEventos) {
        const int fd = ::dup(STDOUT_FILENO);
        const int nulo = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        FILE *f = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
        if (f && nulo >= 0) {
            std::fflush(stdout);
            ::dup2(nulo, STDOUT_FILENO);
            saidaEventos = f;
        } else if (f) {
            std::fclose(f);
        }
        if (nulo >= 0)
            ::close(nulo);
    }
    QObject::connect(&scan.diario, &Diario_Eventos::novoEvento, &scan, [saidaEventos](const Evento &e) {
        std::fprintf(saidaEventos, "%s\n", qPrintable(Texto_Console_Evento(e)));
        std::fflush(saidaEventos);
    }, Qt::QueuedConnection);
    scan.diario.setDiasRetidos(Diario_Eventos::Le_Dias_Retidos());
    scan.diario.abre();
    QObject::connect(&scan, &ScanControl::pausado, qApp, &QCoreApplication::quit);

    std::printf("Calvetra headless: %s over %s\n", qPrintable(opcoes.modelos.join(QLatin1Char(','))),
                qPrintable(supervisorio_Modbus.describe()));
    std::fflush(stdout);
    scan.Set_Scan_Equipamento = true;
    scan.Set_Scan();
    QCoreApplication::exec();
    scan.shutdown();
    if (saidaEventos != stdout)
        std::fclose(saidaEventos);

    // A run that ended by itself (a port that cannot be opened, no transport)
    // is a failure; one that was asked to stop is not.
    if (!parado) {
        std::fprintf(stderr, "Calvetra: polling ended by itself: the transport could not be opened or none is "
                             "selected (%s; settings in Conf/Config.Conf)\n",
                     qPrintable(supervisorio_Modbus.describe()));
        return 1;
    }
    return 0;
}
