// SPDX-License-Identifier: GPL-3.0-or-later
#include "Modo_Headless.h"

#include "Clock.h"
#include "Linha_Comando.h"
#include "Comunicacao.h"
#include "Ligacao_MQTT.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "Port_Com_RS485.h"

#include <QCoreApplication>
#include <QDateTime>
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

QString resumo(quint64 ciclo, double duracao, const std::vector<const Rele *> &reles, const Log_Comunicacao &log)
{
    QString linha = QStringLiteral("ciclo %1 (%2 s)").arg(ciclo).arg(duracao, 0, 'f', 3);
    for (const Rele *r : reles) {
        const Modelo_Rele &m = *r->modelo;
        // A relay named by its model's code (the standard site's) goes by that
        // alone, as it always has; any other by its name, model and address.
        const QString codigo = QString::fromLatin1(m.code);
        const QString nome =
            r->nome == codigo ? codigo : QStringLiteral("%1 (%2 @%3)").arg(r->nome, codigo).arg(r->endereco);
        linha += QStringLiteral(" | %1 tx=%2 rx=%3 err=%4 T=")
                     .arg(nome)
                     .arg(r->tx.load())
                     .arg(r->rx.load())
                     .arg(r->err.load());
        // A relay that never answered has no temperatures: the table's initial
        // values (-100.0 for an RVC) are no readings. Each value has its own age.
        const int d = r->id;
        const bool nunca = log.ultimaResposta(d) <= 0.0;
        QStringList temps;
        for (int s = 0; s < m.sensors; ++s)
            temps << Texto_Temperatura_Headless(log, r->slot(m.campos.tempS1 + s), m.tempOffset);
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

int Executa_Headless(const Opcoes_Headless &opcoes, Comunicacao &com)
{
    // A model named by --models that the site has no relay of is a usage
    // error: a run polling nothing would look like one that works.
    if (opcoes.modelosPedidos) {
        QStringList faltam, temos;
        for (const Modelo_Rele *m : todosModelos()) {
            const bool noSite = std::any_of(Site_Reles().cbegin(), Site_Reles().cend(),
                                            [m](const Rele *r) { return r->modelo == m; });
            const QString codigo = QString::fromLatin1(m->code);
            if (noSite)
                temos << codigo;
            else if (opcoes.devices.contains(m->device))
                faltam << codigo;
        }
        if (!faltam.isEmpty()) {
            Linha_Comando erro;
            erro.acao = Linha_Comando::Acao::Erro;
            erro.erro = QStringLiteral("--models: the site has no relay of model %1 (its relays are of model %2)")
                            .arg(faltam.join(QStringLiteral(", ")), temos.join(QStringLiteral(", ")));
            return Responde_Linha_Comando(erro, Programa_Linha::Supervisorio, QStringLiteral("Calvetra"));
        }
    }

    // The slots as the windowed program prepares them: initial values, built-in
    // addresses, every model off until it is switched on below.
    Configura_Valores_Iniciais();
    Configura_Endereco_Equipamento();
    for (const Rele *r : Site_Reles())
        Habilita_Leitura_Modelo(r->id, false);

    ScanControl scan(com.config, com.transporte, com.firebase);
    // Every relay of the site whose model was asked for, in site order.
    const QList<int> &devices = opcoes.devices;
    QStringList codigos;
    std::vector<const Rele *> reles;
    for (const Rele *r : Site_Reles()) {
        if (!devices.contains(r->modelo->device))
            continue;
        scan.Liga_Modelo(r->id, true);
        reles.push_back(r);
        const QString codigo = QString::fromLatin1(r->modelo->code);
        if (!codigos.contains(codigo))
            codigos << codigo;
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
    if (opcoes.segundos > 0)
        Chama_Apos(opcoes.segundos, &scan, parar);

    quint64 ciclos = 0;
    QObject::connect(&scan, &ScanControl::cicloConcluido, &scan, [&](double duracao) {
        ++ciclos;
        if (!opcoes.soEventos) {
            std::printf("%s\n", qPrintable(resumo(ciclos, duracao, reles, scan.log)));
            std::fflush(stdout);
        }
        // A count of cycles ends the run however long the cycles took.
        if (opcoes.ciclos > 0 && ciclos >= static_cast<quint64>(opcoes.ciclos) && !parado)
            parar();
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
    // Readings and events to the MQTT broker too, when Conf/MQTT.Conf says so.
    const std::unique_ptr<Ligacao_MQTT> mqtt = Inicia_MQTT(scan);
    QObject::connect(&scan, &ScanControl::pausado, qApp, &QCoreApplication::quit);

    std::printf("Calvetra headless: %s over %s\n", qPrintable(codigos.join(QLatin1Char(','))),
                qPrintable(com.config.describe()));
    std::fflush(stdout);
    scan.Set_Scan_Equipamento = true;
    scan.Set_Scan();
    QCoreApplication::exec();
    scan.shutdown();
    if (mqtt)
        mqtt->publicador().para();
    if (saidaEventos != stdout)
        std::fclose(saidaEventos);

    // A run that ended by itself (a port that cannot be opened, no transport)
    // is a failure; one that was asked to stop is not.
    if (!parado) {
        std::fprintf(stderr, "Calvetra: polling ended by itself: the transport could not be opened or none is "
                             "selected (%s; settings in Conf/Config.Conf)\n",
                     qPrintable(com.config.describe()));
        return 1;
    }
    return 0;
}
