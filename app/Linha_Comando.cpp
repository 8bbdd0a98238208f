// SPDX-License-Identifier: GPL-3.0-or-later
#include "Linha_Comando.h"

#include "Arquivo_Texto.h"
#include "Modelo_Rele.h"
#include "application.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// The three ways the supervisor runs; an option names those it belongs to.
enum Modo { Janelas = 1, Headless = 2, Configura = 4 };

// The options that write an account's settings, first on the line.
const QStringList kContas = {QStringLiteral("--configure-firebase-login"), QStringLiteral("--configure-mqtt")};

// One row of the option table that both the parser and the help text read. `modos` is a bit set of
// Modo. `aplica` returns an empty string when the value is taken, and otherwise the wording of
// what was expected, which the parser puts in its error.
struct Opcao {
    const char *nome;
    const char *valor;   // what the value is called in the help; nullptr: a flag
    int modos;
    bool soSupervisorio;   // not an option of the single-relay programs
    const char *ajuda;
    // Stores the value; on a bad one, returns what is expected instead.
    QString (*aplica)(Linha_Comando &l, const QString &v);
};

// Writes `destino` only for a value in (0, kSegundosMaximos], so a bad value leaves the earlier
// one in place. For example, "2.5" stores 2.5, while "0", "-1" or "abc" return the expected-value
// text.
QString segundos(double &destino, const QString &v)
{
    const std::optional<double> s = Converte_Real(v);
    if (!s || *s <= 0 || *s > kSegundosMaximos)
        return QStringLiteral("a number of seconds above 0 and up to %1 (ten years)").arg(kSegundosMaximos, 0, 'f', 0);
    destino = *s;
    return {};
}

// The table order is the order of the help lines. A name appears once per table, and procura
// returns the first row that matches both the name and the program.
const Opcao kOpcoes[] = {
    {"--help", nullptr, Janelas | Headless | Configura, false, "print this text and exit",
     [](Linha_Comando &l, const QString &) {
         l.acao = Linha_Comando::Acao::Ajuda;
         return QString();
     }},
    {"--pasta-usuario", nullptr, Janelas | Headless | Configura, false,
     "work in $XDG_DATA_HOME/Calvetra/programa (by default ~/.local/share/Calvetra/programa) instead of the "
     "current directory, as the desktop menu entries do",
     [](Linha_Comando &l, const QString &) {
         l.pastaUsuario = true;
         return QString();
     }},
    {"--play", nullptr, Janelas, false,
     "once the windows are up, start polling as the relay window's Play does (the supervisor: every relay)",
     [](Linha_Comando &l, const QString &) {
         l.play = true;
         return QString();
     }},
    {"--seconds", "N", Janelas | Headless, false,
     "quit after N seconds (above 0, at most ten years); without windows once the current register is done",
     [](Linha_Comando &l, const QString &v) {
         // `l.acao` is already Headless when --headless is anywhere on the line, because the mode
         // is fixed before the loop. So `--seconds 5 --headless` still fills `headless.segundos`.
         return segundos(l.acao == Linha_Comando::Acao::Headless ? l.headless.segundos : l.segundos, v);
     }},
    {"--headless", nullptr, Headless, true,
     "poll with no window: the chosen relays switched on, one line per poll cycle on standard output, the same "
     "logs; stops on SIGINT or SIGTERM",
     [](Linha_Comando &, const QString &) { return QString(); }},
    {"--models", "RVA,RVB,RVC", Headless, true, "the models whose relays are polled, each one the site has (default all)",
     [](Linha_Comando &l, const QString &v) {
         // For example, "rva, rvc,rva" is upper-cased and split, and each part is trimmed before
         // the comparison. It gives the devices of RVA and RVC once each, in the order first
         // named. Empty parts such as "RVA,,RVC" are skipped.
         QList<int> devices;
         for (const QString &codigo : v.toUpper().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
             const Modelo_Rele *achado = nullptr;
             // Every model is compared, so a code matching more than one model keeps the last
             // match.
             for (const Modelo_Rele *m : todosModelos())
                 if (codigo.trimmed() == QLatin1String(m->code))
                     achado = m;
             if (!achado)
                 return QStringLiteral("one or more of RVA, RVB, RVC, separated by commas");
             if (!devices.contains(achado->device))
                 devices << achado->device;
         }
         // A value made only of commas, such as ",", leaves nothing after skipping empty parts and
         // is refused.
         if (devices.isEmpty())
             return QStringLiteral("one or more of RVA, RVB, RVC, separated by commas");
         l.headless.devices = devices;
         // Marks the list as chosen by the user, so Executa_Headless reports a model the site
         // lacks instead of silently polling less.
         l.headless.modelosPedidos = true;
         return QString();
     }},
    {"--cycles", "N", Headless, true, "stop after N whole poll cycles (1 or more)",
     [](Linha_Comando &l, const QString &v) {
         const std::optional<int> n = Converte_Inteiro(v);
         if (!n || *n < 1)
             return QStringLiteral("a whole number of cycles, 1 or more");
         l.headless.ciclos = *n;
         return QString();
     }},
    {"--journal-only", nullptr, Headless, true,
     "print the journal's events, one line each, and nothing per cycle",
     [](Linha_Comando &l, const QString &) {
         l.headless.soEventos = true;
         return QString();
     }},
    {"--configure-serial", "PORT", Configura, true,
     "write Conf/Config.Conf of the working directory for relays on the serial line PORT (57600 bps, no parity), "
     "or with --road for the simulator's TCP gateway or Firebase database on port PORT, and exit",
     [](Linha_Comando &l, const QString &v) {
         // Any string is taken as the port here; the help text explains how --road changes its
         // meaning.
         l.serial.porta = v;
         return QString();
     }},
    {"--addresses", "RVA,RVB,RVC", Configura, true, "the relays' bus addresses, 0..255 (default 3,1,7)",
     [](Linha_Comando &l, const QString &v) {
         // Exactly three parts are required. "3,1,7" sets RVA=3, RVB=1 and RVC=7. "3,1" and
         // "3,1,7,9" fail the size test, and "3,1,256" fails the range test.
         const QStringList partes = v.split(QLatin1Char(','));
         std::optional<int> a[3];
         for (int k = 0; k < 3 && k < partes.size(); ++k)
             a[k] = Converte_Inteiro(partes.at(k));
         const auto valido = [](const std::optional<int> &e) { return e && *e >= 0 && *e <= 255; };
         if (partes.size() != 3 || !valido(a[0]) || !valido(a[1]) || !valido(a[2]))
             return QStringLiteral("three bus addresses 0..255, as RVA,RVB,RVC");
         l.serial.rva = *a[0];
         l.serial.rvb = *a[1];
         l.serial.rvc = *a[2];
         return QString();
     }},
    {"--timeout", "S", Configura, true, "the answer time-out in seconds (above 0; default 1.0)",
     [](Linha_Comando &l, const QString &v) {
         // Unlike --seconds, there is no upper bound, only a value above 0.
         const std::optional<double> t = Converte_Real(v);
         if (!t || *t <= 0)
             return QStringLiteral("a number of seconds above 0");
         l.serial.timeout = *t;
         return QString();
     }},
    {"--road", "rtu|tcp|gateway|firebase", Configura, true, "the way to the relays (default rtu)",
     [](Linha_Comando &l, const QString &v) {
         // The match is exact and case-sensitive, so "RTU" is refused.
         if (v != QLatin1String("rtu") && v != QLatin1String("tcp") && v != QLatin1String("gateway")
             && v != QLatin1String("firebase"))
             return QStringLiteral("rtu, tcp, gateway or firebase");
         l.serial.road = v;
         return QString();
     }},
};

// Qt's own options of a windowed program (QGuiApplication, QApplication):
// accepted with one or two dashes and left in argv for Qt to take.
const char *const kQtComValor[] = {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                   "geometry", "qwindowicon", "icon", "qwindowtitle", "title", "session",
                                   "display", "name", "style", "stylesheet", "qmljsdebugger"};
const char *const kQtSemValor[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// 0: not an option of Qt; 1: one without a value, or with it after '='; 2: its value is the next argument.
int opcaoQt(const QString &a)
{
    // For example, "-style=fusion" and "--style=fusion" give 1, so only that argument is consumed.
    // "-platform offscreen" gives 2, so the parser also skips "offscreen". "-reverse=x" gives 0,
    // since an option without a value cannot take '='.
    if (!a.startsWith(QLatin1Char('-')))
        return 0;
    QString nome = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
    const int igual = nome.indexOf(QLatin1Char('='));
    const bool comIgual = igual >= 0;
    if (comIgual)
        nome.truncate(igual);
    for (const char *q : kQtComValor)
        if (nome == QLatin1String(q))
            return comIgual ? 1 : 2;
    for (const char *q : kQtSemValor)
        if (nome == QLatin1String(q) && !comIgual)
            return 1;
    return 0;
}

bool pertence(const Opcao &o, Programa_Linha programa)
{
    // The supervisor accepts every row. A single-relay program accepts only rows that are not
    // supervisor-only and that belong to the windowed mode: --help, --pasta-usuario, --play and
    // --seconds.
    return programa == Programa_Linha::Supervisorio || (!o.soSupervisorio && (o.modos & Janelas));
}

const Opcao *procura(const QString &nome, Programa_Linha programa)
{
    for (const Opcao &o : kOpcoes)
        if (nome == QLatin1String(o.nome) && pertence(o, programa))
            return &o;
    return nullptr;
}

QString nomeModo(int modo)
{
    // Expects a single mode bit. Any bit other than Headless is named --configure-serial.
    return modo == Headless ? QStringLiteral("--headless") : QStringLiteral("--configure-serial");
}

} // namespace

Linha_Comando Le_Linha_Comando(const QStringList &args, Programa_Linha programa)
{
    // Every argument is scanned, values included, so help wins even when it comes after a bad
    // option. "-h" is recognised only here and not through the table.
    Linha_Comando l;
    // --help wins over anything else on the line, as in most programs.
    for (int i = 1; i < args.size(); ++i)
        if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
            l.acao = Linha_Comando::Acao::Ajuda;
            return l;
        }
    // An account's settings (Firebase sign-in, the MQTT broker) are written by
    // their own readers, which take the rest of the line and say what is wrong.
    if (programa == Programa_Linha::Supervisorio && args.size() > 1 && kContas.contains(args[1])) {
        l.acao = Linha_Comando::Acao::ConfiguraConta;
        return l;
    }
    // Returns a copy of `l` marked as an error, so each failing check can `return erro(...)` in
    // one step.
    const auto erro = [&l](const QString &texto) {
        l.acao = Linha_Comando::Acao::Erro;
        l.erro = texto;
        return l;
    };

    // The mode is fixed from the whole line before any option is applied, so options may appear in
    // any order relative to --headless or --configure-serial. The single-relay programs always
    // stay in Janelas.
    int modo = Janelas;
    if (programa == Programa_Linha::Supervisorio) {
        const bool headless = args.contains(QStringLiteral("--headless"));
        const bool configura = std::any_of(args.begin(), args.end(), [](const QString &a) {
            return a == QLatin1String("--configure-serial") || a.startsWith(QLatin1String("--configure-serial="));
        });
        if (headless && configura)
            return erro(QStringLiteral("--headless and --configure-serial exclude each other"));
        if (headless) {
            modo = Headless;
            l.acao = Linha_Comando::Acao::Headless;
        } else if (configura) {
            modo = Configura;
            l.acao = Linha_Comando::Acao::ConfiguraSerial;
        }
    }

    for (int i = 1; i < args.size(); ++i) {
        QString nome = args[i], valor;
        const int igual = nome.indexOf(QLatin1Char('='));
        // Only a "--" option with '=' after its name is split. "--seconds=5" becomes "--seconds"
        // with the value "5", while "-style=x" stays whole and goes to opcaoQt.
        const bool valorJunto = nome.startsWith(QLatin1String("--")) && igual > 2;
        if (valorJunto) {
            valor = nome.mid(igual + 1);
            nome.truncate(igual);
        }
        const Opcao *o = procura(nome, programa);
        if (!o) {
            // Qt options are recognised only with windows; under --headless, "-platform x" is an
            // unknown option. The full argument is passed so that opcaoQt sees its '='. A result
            // of 1 consumes only this argument, and 2 also skips the next one.
            const int qt = modo == Janelas ? opcaoQt(args[i]) : 0;
            if (qt == 2 && i + 1 >= args.size())
                return erro(QStringLiteral("%1 needs a value").arg(args[i]));
            if (qt) {
                i += qt - 1;
                continue;
            }
            if (args[i].startsWith(QLatin1Char('-')))
                return erro(QStringLiteral("unknown option: %1").arg(nome));
            return erro(QStringLiteral("unexpected argument: %1").arg(args[i]));
        }
        // For example, "--cycles 3" without --headless gives "--cycles goes only with --headless".
        // "--play" with --headless gives "--play does not go with --headless".
        if (!(o->modos & modo)) {
            if (modo == Janelas)
                return erro(QStringLiteral("%1 goes only with %2").arg(nome, nomeModo(o->modos & ~Janelas)));
            return erro(QStringLiteral("%1 does not go with %2").arg(nome, nomeModo(modo)));
        }
        // A value is never taken from an argument starting with "--", so "--seconds --play" is an
        // error rather than a value of "--play". A single-dash argument such as "-5" is still
        // taken as the value.
        if (!o->valor) {
            if (valorJunto)
                return erro(QStringLiteral("%1 takes no value").arg(nome));
        } else if (!valorJunto) {
            // A missing value is not taken from the next option.
            if (i + 1 >= args.size() || args[i + 1].startsWith(QLatin1String("--")))
                return erro(QStringLiteral("%1 needs a value: %1 %2").arg(nome, QLatin1String(o->valor)));
            valor = args[++i];
        }
        const QString esperado = o->aplica(l, valor);
        if (!esperado.isEmpty())
            return erro(QStringLiteral("bad value for %1: '%2' (expected %3)").arg(nome, valor, esperado));
    }
    return l;
}

QString Texto_Ajuda(Programa_Linha programa, const QString &nome)
{
    QString t;
    // In the Headless and Configura sections, options that also work with windows are left out,
    // apart from --seconds. So --help and --pasta-usuario are listed only in the windows section.
    const auto opcoes = [&](int modo) {
        for (const Opcao &o : kOpcoes) {
            if (!(o.modos & modo) || !pertence(o, programa)
                || (modo != Janelas && (o.modos & Janelas) && QLatin1String(o.nome) != QLatin1String("--seconds")))
                continue;
            QString cabeca = QStringLiteral("  %1").arg(QLatin1String(o.nome));
            if (o.valor)
                cabeca += QLatin1Char(' ') + QLatin1String(o.valor);
            // Pads the name and its value to 30 columns. A longer head is not cut; the help text
            // simply follows it.
            t += cabeca.leftJustified(30) + QString::fromUtf8(o.ajuda) + QLatin1Char('\n');
        }
    };
    if (programa == Programa_Linha::Supervisorio) {
        t += QStringLiteral("Calvetra: supervisory program for the RVA, RVB and RVC thermal protection relays.\n\n"
                            "Usage:\n"
                            "  %1 [--play] [--seconds N] [--pasta-usuario] [Qt options]\n"
                            "  %1 --headless [--models RVA,RVB,RVC] [--seconds N] [--cycles N] [--journal-only]\n"
                            "  %1 --configure-serial PORT [--addresses RVA,RVB,RVC] [--timeout S] "
                            "[--road rtu|tcp|gateway|firebase]\n"
                            "  %1 --configure-firebase-login EMAIL     (the password from standard input)\n"
                            "  %1 --configure-mqtt HOST PORT [--prefix P] [--user U] [--tls] [--ca FILE]\n"
                            "                                 (the password, if any, from standard input)\n"
                            "  %1 --help\n\n"
                            "It works in its working directory (Conf/, Log/, Address_Reg/) with the settings saved "
                            "there.\n\nWith windows:\n")
                 .arg(nome);
        opcoes(Janelas);
        t += QStringLiteral("\nWithout windows (--headless):\n");
        opcoes(Headless);
        t += QStringLiteral("\nSettings for a script (--configure-serial PORT):\n");
        opcoes(Configura);
    } else {
        // A single-relay program lists only its windowed options, the ones `pertence` lets
        // through.
        t += QStringLiteral("%1: the window of one relay, after a look for a newer version of the program.\n\n"
                            "Usage:\n  %1 [--play] [--seconds N] [--pasta-usuario] [Qt options]\n  %1 --help\n\n"
                            "Options:\n")
                 .arg(nome);
        opcoes(Janelas);
    }
    t += QStringLiteral("\nQt's own options of the windows (-platform NAME, -style NAME, -geometry WxH+X+Y, -reverse, "
                        "...) are passed on to Qt.\n"
                        "An unknown option or a bad value ends the program with exit code 2.\n"
                        "The other programs: Calvetra, Rele_RVA, Rele_RVB, Rele_RVC and relay-sim each take "
                        "--help.\n");
    return t;
}

int Responde_Linha_Comando(const Linha_Comando &linha, Programa_Linha programa, const QString &nome)
{
    // Help has priority over the error check. Any other action returns -1, and the caller goes on.
    if (linha.acao == Linha_Comando::Acao::Ajuda) {
        std::fputs(qPrintable(Texto_Ajuda(programa, nome)), stdout);
        return 0;
    }
    if (linha.acao == Linha_Comando::Acao::Erro) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for every option.\n", qPrintable(nome), qPrintable(linha.erro),
                     qPrintable(nome));
        return 2;
    }
    return -1;
}

void Chama_Apos(double segundos, QObject *contexto, std::function<void()> fim)
{
    // Milliseconds are rounded up, so 0.0004 s waits 1 ms and never 0.
    auto prazo = std::make_shared<QDeadlineTimer>(static_cast<qint64>(std::ceil(segundos * 1000.0)));
    auto passo = std::make_shared<std::function<void()>>();
    // The step holds itself only through a weak reference, so nothing leaks.
    *passo = [prazo, contexto, fim = std::move(fim), fraco = std::weak_ptr<std::function<void()>>(passo)] {
        const qint64 resta = prazo->remainingTime();
        // The call is made only once the deadline has truly passed, so a timer that fires early
        // just schedules a shorter wait.
        if (resta == 0) {
            fim();
            return;
        }
        if (auto p = fraco.lock())
            QTimer::singleShot(static_cast<int>(std::min<qint64>(resta, 24LL * 3600 * 1000)), contexto, [p] { (*p)(); });
    };
    // The first check also runs from the event loop, so `fim` never runs inside Chama_Apos, even
    // for a tiny delay.
    QTimer::singleShot(0, contexto, [passo] { (*passo)(); });
}

void Aplica_Linha_Janelas(VisualizerApp &app, const Linha_Comando &linha, const QList<int> &devices, bool abreJanelas)
{
    // Runs once the event loop starts, after the windows exist. `devices` is copied into the
    // lambda, while `app` is captured by reference.
    if (linha.play)
        QTimer::singleShot(0, &app, [&app, devices, abreJanelas] {
            for (int d : devices) {
                if (abreJanelas)
                    app.show_Tela_Scan_Modelo(d);
                // A device already in scan is left alone, so the start call is not made again for
                // it.
                if (!app.scanDe(d).load())
                    app.Start_Stop_Device(d);
            }
        });
    // Zero means no deadline: the program runs until the user closes it.
    if (linha.segundos > 0)
        Chama_Apos(linha.segundos, &app, [] { QCoreApplication::quit(); });
}
