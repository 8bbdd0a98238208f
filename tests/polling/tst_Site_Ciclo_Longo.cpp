// SPDX-License-Identifier: GPL-3.0-or-later
// The serial cycle over a site of 32 relays read one register at a time, on a
// scripted bus and the fake clock: the cycle lasts far longer than the poll
// period's stale limit, yet a relay that answers in every cycle never looks
// stale between two of its reads, while one that falls silent still does.
#include "BusRoteiro.h"
#include "CicloTeste.h"
#include "Comunicacao.h"
#include "Identidade_Rele.h"
#include "Log_Comunicacao.h"
#include "Modelo_Rele.h"
#include "Rele.h"
#include "Arquivo_Site.h"

#include <QtTest>

#include <map>
#include <set>

namespace {

constexpr int RELES = 32;
// A request answered at 19200 Bd, and the time-out of one nobody answers.
constexpr double RESPOSTA = 0.03;
constexpr double TIMEOUT = 1.0;

// Each relay answers at its own address from its own register map; the
// relays at a silenced address answer nothing.
struct BusSite : BusRoteiro {
    int endereco = 0;
    std::map<int, std::map<int, int>> mapas;   // address -> register -> value
    std::set<int> calados;
    std::function<void()> aCadaPedido;

    void config_Address_Read(int address, double delay) override
    {
        endereco = address;
        calvetra::sleepFor(delay);
    }
    bool readHoldingRegistersSingle(int registry, int &value) override
    {
        if (aCadaPedido)
            aCadaPedido();
        const bool calado = calados.count(endereco) > 0;
        calvetra::sleepFor(calado ? TIMEOUT : RESPOSTA);
        const auto &mapa = mapas[endereco];
        const auto it = mapa.find(registry);
        if (calado || it == mapa.end())
            return false;
        value = it->second;
        return true;
    }
};

} // namespace

class TestSiteCicloLongo : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<Ambiente_Ciclo> ambiente_;
    std::unique_ptr<Comunicacao> com_;
    std::unique_ptr<Log_Comunicacao> log_;
    BusSite bus_;
    bool ativo_ = true;

    // What is stale now: a relay (counted from its start until it first
    // answers, off line too once it has), or the first temperature slot of it
    // that was read.
    QStringList velhos(const std::set<int> &exceto = {}) const
    {
        QStringList r;
        for (const Rele *rele : Site_Reles()) {
            if (exceto.count(rele->id))
                continue;
            const bool respondeu = log_->ultimaResposta(rele->id) > 0.0;
            if (log_->valoresVelhos(rele->id) || (respondeu && log_->semRespostaRecente(rele->id)))
                r << QStringLiteral("%1 at %2").arg(rele->nome).arg(calvetra::now(), 0, 'f', 2);
            const int s = rele->slot(rele->modelo->campos.tempS1);
            if (log_->ultimaLeituraSlot(s) > 0.0 && log_->idadeValor(s) != Idade_Valor::Atual)
                r << QStringLiteral("%1 slot %2 at %3").arg(rele->nome).arg(s).arg(calvetra::now(), 0, 'f', 2);
        }
        return r;
    }

private slots:
    void initTestCase()
    {
        std::vector<Rele_Site> site;
        const Modelo_Rele *modelos[] = {&Modelo_RVA(), &Modelo_RVB(), &Modelo_RVC()};
        for (int i = 0; i < RELES; ++i)
            site.push_back({modelos[i % 3], i + 1, QStringLiteral("Trafo %1").arg(i + 1)});
        QVERIFY(Define_Site(site));
        QCOMPARE(Site_Reles().size(), std::size_t(RELES));
    }

    void init()
    {
        ambiente_ = std::make_unique<Ambiente_Ciclo>();
        com_ = std::make_unique<Comunicacao>();
        log_ = std::make_unique<Log_Comunicacao>(com_->config, [](int device) {
            const Rele *r = releOuNada(device);
            return r ? r->endereco : -1;
        });
        bus_ = BusSite();
        ativo_ = true;
        for (Rele *r : Site_Reles()) {
            const Modelo_Rele &m = *r->modelo;
            Habilita_Leitura_Modelo(r->id, true);
            Configura_Endereco_Modelo(r->id, r->endereco);
            Aplica_Registros_Modelo(r->id, m.numeracaoPropria ? 1 : 0);
            auto &mapa = bus_.mapas[r->endereco];
            for (int n = r->base; n < r->fim(); ++n)
                mapa[Read_Registro_RS485.get(n).Registry] = 250;
            for (int n : Registros_Identidade(m)) {
                const int slot = r->slot(n);
                mapa[Read_Registro_RS485.get(slot).Registry] =
                    n == m.campos.ers ? r->endereco : n == m.campos.firmware ? 1536 : 0;
            }
            log_->marcaInicio(r->id);
        }
        Eddress_Show = 1;
    }
    void cleanup()
    {
        log_.reset();
        com_.reset();
        ambiente_.reset();
    }

    // At every request of four cycles, the first one included, no relay that
    // answers is stale, though each cycle lasts well over the poll period's limit.
    void aRelayReadInEveryCycleIsNeverStale()
    {
        Scan_Serial scan(bus_, *log_, [this] { return ativo_; });
        QStringList vistos;
        bus_.aCadaPedido = [&] { vistos << velhos(); };
        QList<double> ciclos;
        scan.aoFimDoCiclo = [&](double duracao) {
            ciclos << duracao;
            ativo_ = ciclos.size() < 4;
        };
        scan.Scan_Eddress_Serial();

        QCOMPARE(ciclos.size(), 4);
        const double base = Log_Comunicacao::limiteValoresVelhos(com_->config.Periodo_Leitura());
        QVERIFY2(ciclos.front() > 1.5 * base, qPrintable(QString::number(ciclos.front())));
        QCOMPARE(vistos.mid(0, 5), QStringList());
        for (const Rele *r : Site_Reles())
            QVERIFY2(r->rx.load() > 0 && r->err.load() == 0, qPrintable(r->nome));
        QCOMPARE(log_->limiteVelho(Site_Reles().front()->id), Log_Comunicacao::CICLOS_ATE_VELHO * ciclos.back());
    }

    // The first relay falls silent after two cycles: it goes stale and off
    // line once three of the cycles it answered in have passed, its own
    // time-outs stretching nothing, while the others, now read less often,
    // stay current.
    void aSilencedRelayStillGoesStale()
    {
        Rele *mudo = Site_Reles().front();
        Scan_Serial scan(bus_, *log_, [this] { return ativo_; });
        QStringList outros;
        double velhoEm = 0.0;
        bus_.aCadaPedido = [&] {
            outros << velhos({mudo->id});
            if (velhoEm == 0.0 && log_->valoresVelhos(mudo->id))
                velhoEm = calvetra::now();
        };
        QList<double> ciclos;
        scan.aoFimDoCiclo = [&](double duracao) {
            ciclos << duracao;
            if (ciclos.size() == 2)
                bus_.calados.insert(mudo->endereco);
            ativo_ = ciclos.size() < 6;
        };
        scan.Scan_Eddress_Serial();

        QCOMPARE(ciclos.size(), 6);
        QCOMPARE(outros.mid(0, 5), QStringList());
        const double ultimaBoa = log_->ultimaLeituraBoa(mudo->id);
        const double limite = Log_Comunicacao::CICLOS_ATE_VELHO * ciclos[1];
        QCOMPARE(log_->limiteVelho(mudo->id), limite);
        QVERIFY(velhoEm > 0.0);
        // Found stale at the first request after its limit ran out.
        QVERIFY2(velhoEm > ultimaBoa + limite && velhoEm <= ultimaBoa + limite + 2 * TIMEOUT + 1.0,
                 qPrintable(QStringLiteral("%1 after its last answer").arg(velhoEm - ultimaBoa)));
        QVERIFY(log_->semRespostaRecente(mudo->id));
        QCOMPARE(log_->idadeValor(mudo->slot(mudo->modelo->campos.tempS1)), Idade_Valor::Velho);
        // The others' limit follows the longer cycles they are now read in.
        QVERIFY(ciclos.back() > ciclos[1]);
        QCOMPARE(log_->limiteVelho(Site_Reles().back()->id), Log_Comunicacao::CICLOS_ATE_VELHO * ciclos.back());
    }
};

QTEST_GUILESS_MAIN(TestSiteCicloLongo)
#include "tst_Site_Ciclo_Longo.moc"
