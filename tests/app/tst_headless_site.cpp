// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program in headless mode on a site of several relays of each
// model (two RVA, two RVB, one RVC) that relay-sim simulates from the same
// site file, each relay at its own load and so its own temperatures. The
// addresses differ from those of Config.Conf: the site file's win.
#include "Config_Serial.h"
#include "RelaySimTeste.h"
#include "TestSupport.h"

#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

struct Rele_Teste {
    const char *modelo;
    int endereco;
    const char *nome;
    int carga;   // percent of the rated load relay-sim gives it
};

// In file order; each model's first relay is not at Config.Conf's address (3, 5, 7).
const Rele_Teste kSite[] = {
    {"RVB", 12, "Trafo 1", 40},
    {"RVA", 4, "Seco A", 30},
    {"RVB", 9, "Trafo 2", 170},
    {"RVA", 14, "Seco B", 160},
    {"RVC", 21, "Principal", 100},
};

// The last value (tenths of a degree) each register of a log file holds, and
// the addresses its records name.
struct Registros {
    QMap<int, int> ultimaPorRegistro;
    QSet<int> enderecos;
    int linhas = 0;
    QStringList malformadas;
};

Registros leRegistros(const QString &arquivo)
{
    Registros r;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return r;
    const QRegularExpression registro(QStringLiteral("^A(\\d+) *,R(\\d+) *,V(-?\\d+) *,T\\d+\\.\\d+ *$"));
    for (const QByteArray &l : f.readAll().split('\n')) {
        if (l.isEmpty())
            continue;
        ++r.linhas;
        const QRegularExpressionMatch m = registro.match(QString::fromLatin1(l));
        if (!m.hasMatch()) {
            r.malformadas << QString::fromLatin1(l);
            continue;
        }
        r.enderecos.insert(m.captured(1).toInt());
        r.ultimaPorRegistro[m.captured(2).toInt()] = m.captured(3).toInt();
    }
    return r;
}

} // namespace

class TestHeadlessSite : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> root_;
    QProcess sim_;

    QString raiz() const { return root_->path(); }
    QString work() const { return raiz() + QStringLiteral("/programa"); }
    QString link() const { return raiz() + QStringLiteral("/ttyRELAYS"); }
    QString arquivoSite() const { return work() + QStringLiteral("/Conf/Reles.Conf"); }

    // The site file: the relays of kSite with bad lines among them.
    void escreveSite()
    {
        QByteArray texto = "# site de teste\n";
        for (const Rele_Teste &r : kSite)
            texto += QByteArray(r.modelo) + ';' + QByteArray::number(r.endereco) + ';' + r.nome + '\n';
        texto += "RVX;30;Nenhum\n";        // line 7: no such model
        texto += "RVA;300;Longe\n";        // line 8: address out of range
        texto += "RVB;9;Repetido\n";       // line 9: address taken
        QFile f(arquivoSite());
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(texto), qint64(texto.size()));
    }

    void iniciaSimulador(const QStringList &extra)
    {
        QStringList args{QStringLiteral("--site"), arquivoSite(), QStringLiteral("--noise"), QStringLiteral("0"),
                         QStringLiteral("--quiet")};
        for (const Rele_Teste &r : kSite)
            args << QStringLiteral("--load") << QStringLiteral("%1:%2").arg(r.endereco).arg(r.carga);
        QVERIFY(Inicia_RelaySim_RTU(sim_, QStringLiteral(RELAY_SIM), link(), args + extra,
                                    QProcess::ForwardedOutputChannel));
    }

    // The program in headless mode with `args`: its output, its errors in
    // *erros and its exit code in *rc (-1: it did not end by itself).
    QString executa(const QStringList &args, QString *erros, int *rc = nullptr)
    {
        QProcess p;
        p.setWorkingDirectory(work());
        // The bus waits (a silenced relay's time-outs above all) run ten times fast.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CALVETRA_TIME_SCALE"), QStringLiteral("10"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(CALVETRA_EXE), QStringList{QStringLiteral("--headless")} + args);
        const bool terminou = p.waitForFinished(120000);
        if (!terminou) {
            p.kill();
            p.waitForFinished();
        }
        if (rc)
            *rc = terminou && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        *erros = QString::fromUtf8(p.readAllStandardError());
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The program until `ciclos` cycles are done.
    QString roda(const QString &modelos, int ciclos, QString *erros)
    {
        return executa({QStringLiteral("--models"), modelos, QStringLiteral("--cycles"), QString::number(ciclos)}, erros);
    }

    // The last summary line of an output.
    static QString ultimoResumo(const QString &out)
    {
        const QStringList linhas = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (auto it = linhas.crbegin(); it != linhas.crend(); ++it)
            if (it->startsWith(QStringLiteral("ciclo ")))
                return *it;
        return QString();
    }

    // The RX count the summary gives the relay; -1 when it does not name it.
    static int rxDe(const QString &resumo, const Rele_Teste &r)
    {
        const QRegularExpression re(QStringLiteral("\\| %1 \\(%2 @%3\\) tx=\\d+ rx=(\\d+) err=\\d+ T=")
                                        .arg(QRegularExpression::escape(QString::fromUtf8(r.nome)),
                                             QString::fromLatin1(r.modelo))
                                        .arg(r.endereco));
        const QRegularExpressionMatch m = re.match(resumo);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

private slots:
    void init()
    {
        root_ = std::make_unique<QTemporaryDir>();
        QDir(raiz()).mkpath(QStringLiteral("programa/Conf"));
        QVERIFY(Escreve_Config_Serial(work(), link(), 3, 5, 7, 0, 0.05));
        escreveSite();
    }

    void cleanup()
    {
        if (sim_.state() != QProcess::NotRunning) {
            sim_.kill();
            sim_.waitForFinished();
        }
        root_.reset();
    }

    // Every relay of the file is polled at its own address and logs to its
    // own file only its own values; the relay silenced alone goes without
    // readings while the others are read; each bad line is told on stderr
    // with its number and why.
    void everyRelayIsReadAtItsOwnAddressAndOneSilencedStandsAlone()
    {
        const Rele_Teste &calado = kSite[3];   // the second RVA
        iniciaSimulador({QStringLiteral("--fault"), QStringLiteral("%1:silence=100").arg(calado.endereco)});
        QString erros;
        const QString out = roda(QStringLiteral("RVA,RVB,RVC"), 2, &erros);
        const QString resumo = ultimoResumo(out);
        QVERIFY2(resumo.startsWith(QStringLiteral("ciclo 2 (")), qPrintable(out.right(1500) + erros.right(800)));

        for (const char *ruim : {"Reles.Conf, linha 7: ", "Reles.Conf, linha 8: ", "Reles.Conf, linha 9: "})
            QVERIFY2(erros.contains(QString::fromLatin1(ruim)), qPrintable(erros));
        QVERIFY2(!erros.contains(QStringLiteral("linha 2:")) && !erros.contains(QStringLiteral("linha 6:")),
                 qPrintable(erros));

        for (const Rele_Teste &r : kSite) {
            const int rx = rxDe(resumo, r);
            QVERIFY2(rx >= 0, qPrintable(QStringLiteral("%1 not in: %2").arg(QString::fromUtf8(r.nome), resumo)));
            if (&r == &calado) {
                QCOMPARE(rx, 0);
                QVERIFY(!QFileInfo::exists(raiz() + QStringLiteral("/Log/LogAddress_%1.RVA").arg(r.endereco)));
                continue;
            }
            QVERIFY2(rx > 0, qPrintable(resumo));
            const Registros reg =
                leRegistros(raiz() + QStringLiteral("/Log/LogAddress_%1.%2").arg(r.endereco).arg(r.modelo));
            QVERIFY2(reg.linhas > 0, r.nome);
            QVERIFY2(reg.malformadas.isEmpty(), qPrintable(reg.malformadas.join(QLatin1Char('\n'))));
            QCOMPARE(reg.enderecos, QSet<int>{r.endereco});
        }
        // Config.Conf's addresses for the RVA, RVB and RVC were not polled as relays.
        for (const char *f : {"/Log/LogAddress_3.RVA", "/Log/LogAddress_5.RVB", "/Log/LogAddress_7.RVC"})
            QVERIFY2(!QFileInfo::exists(raiz() + QString::fromLatin1(f)), f);
    }

    // Two relays of one model at very different loads: each file holds its
    // own relay's temperatures (a mix-up of addresses would give both files
    // the same values); --models keeps the other models out.
    void relaysOfOneModelKeepTheirOwnTemperatures()
    {
        iniciaSimulador({});
        QString erros;
        const QString out = roda(QStringLiteral("RVB"), 2, &erros);
        const QString resumo = ultimoResumo(out);
        QVERIFY2(resumo.startsWith(QStringLiteral("ciclo 2 (")), qPrintable(out.right(1500) + erros.right(800)));
        QVERIFY2(rxDe(resumo, kSite[0]) > 0 && rxDe(resumo, kSite[2]) > 0, qPrintable(resumo));
        for (const Rele_Teste &r : kSite)
            if (QByteArray(r.modelo) != "RVB")
                QCOMPARE(rxDe(resumo, r), -1);

        const Registros frio = leRegistros(raiz() + QStringLiteral("/Log/LogAddress_12.RVB"));
        const Registros quente = leRegistros(raiz() + QStringLiteral("/Log/LogAddress_9.RVB"));
        QCOMPARE(frio.enderecos, QSet<int>{12});
        QCOMPARE(quente.enderecos, QSet<int>{9});
        QVERIFY(!frio.ultimaPorRegistro.isEmpty());
        QCOMPARE(quente.ultimaPorRegistro.keys(), frio.ultimaPorRegistro.keys());
        for (auto it = frio.ultimaPorRegistro.cbegin(); it != frio.ultimaPorRegistro.cend(); ++it)
            QVERIFY2(quente.ultimaPorRegistro.value(it.key()) > it.value() + 200,
                     qPrintable(QStringLiteral("R%1: %2 vs %3")
                                    .arg(it.key())
                                    .arg(quente.ultimaPorRegistro.value(it.key()))
                                    .arg(it.value())));
    }

    // --models naming a model the site has no relay of is a usage error on
    // stderr (exit 2), before any polling; the models the site has still run,
    // and without --models a site of some models only is no error.
    void aModelTheSiteLacksIsAUsageError()
    {
        QFile f(arquivoSite());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("RVB;12;Trafo 1\nRVC;21;Principal\n");
        f.close();
        const struct {
            const char *modelos;   // nullptr: no --models
            int rc;
            const char *falta;     // what stderr names as missing (nullptr: nothing)
        } casos[] = {
            {"RVA", 2, "no relay of model RVA (its relays are of model RVB, RVC)"},
            {"rvb,RVA", 2, "no relay of model RVA (its relays"},
            {"RVA,RVB,RVC", 2, "no relay of model RVA (its relays"},
            {"RVB", 0, nullptr},
            {nullptr, 0, nullptr},
        };
        for (const auto &c : casos) {
            QStringList args{QStringLiteral("--seconds"), QStringLiteral("1")};
            if (c.modelos)
                args << QStringLiteral("--models") << QString::fromLatin1(c.modelos);
            QString erros;
            int rc = -1;
            const QString out = executa(args, &erros, &rc);
            const QString quem = QString::fromLatin1(c.modelos ? c.modelos : "(none)");
            QVERIFY2(rc == c.rc, qPrintable(QStringLiteral("%1: rc %2, %3").arg(quem).arg(rc).arg(erros)));
            if (c.falta) {
                QVERIFY2(erros.startsWith(QStringLiteral("Calvetra: --models: the site has no relay of model")) &&
                             erros.contains(QString::fromLatin1(c.falta)) && erros.contains(QStringLiteral("--help")),
                         qPrintable(erros));
                QVERIFY2(!out.contains(QStringLiteral("Calvetra headless:")), qPrintable(out));
            } else {
                QVERIFY2(!erros.contains(QStringLiteral("no relay of model")), qPrintable(erros));
                QVERIFY2(out.contains(QStringLiteral("Calvetra headless: ")), qPrintable(quem + out));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestHeadlessSite)
#include "tst_headless_site.moc"
