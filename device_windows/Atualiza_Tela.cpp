// SPDX-License-Identifier: GPL-3.0-or-later
#include "Atualiza_Tela.h"
#include "Edicao.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <cstdlib>

const QString Texto_Sem_Gateway = QStringLiteral("N/A");

// ---------------------------------------------------------------- formats
QString Texto_Maxima(int raw, int offset)
{
    return QString::number((raw - offset) / 10.0, 'f', 1);
}

QString Texto_Temperatura(int raw, int offset)
{
    return Texto_Maxima(raw, offset) + QStringLiteral(" \u00BAC");
}

double Percentual(std::uint64_t parte, std::uint64_t tx)
{
    return tx == 0 ? 0.0 : static_cast<double>(parte) / static_cast<double>(tx) * 100.0;
}

QString Texto_Contador_Geral(std::uint64_t n)
{
    return QStringLiteral("%1").arg(n, 10);
}

QString Texto_Percentual(double percentual)
{
    return QString::number(percentual, 'f', 1) + QLatin1Char('%');
}

QString Texto_Sensores(int palavra, int sensores)
{
    const auto ligado = [palavra](int sensor) { return ((palavra >> (sensor - 1)) & 1) != 0; };
    QStringList trechos;
    for (int n = 1; n <= sensores; ++n) {
        if (!ligado(n))
            continue;
        int fim = n;
        while (fim < sensores && ligado(fim + 1))
            ++fim;
        trechos << (fim == n ? QString::number(n) : QStringLiteral("%1-%2").arg(n).arg(fim));
        n = fim;
    }
    return trechos.isEmpty() ? QStringLiteral("-") : QLatin1Char('S') + trechos.join(QLatin1Char(','));
}

bool Rele_Em_Linha(std::uint64_t counterMsgTx, int retries, std::uint64_t tx)
{
    return !(counterMsgTx + static_cast<std::uint64_t>(std::max(retries, 0)) < tx);
}

Passo_Display_RVC Proximo_Sensor_RVC(int cont, const std::array<bool, 9> &habilitado)
{
    int p = cont + 1;
    int k = 0;
    for (int tentativa = 0; tentativa < 9; ++tentativa) {
        k = p % 9 == 0 ? 9 : p % 9;
        if (habilitado[static_cast<size_t>(k - 1)])
            break;
        p = k == 9 ? 1 : p + 1;   // a disabled sensor 9 is passed over too
    }
    k = p % 9 == 0 ? 9 : p % 9;
    return {k == 9 ? 0 : p, k};
}

Digitos_RVC Divide_Temperatura_RVC(int raw)
{
    const int t = raw - 1000;
    const int a = std::abs(t);
    return {(t < 0 ? QStringLiteral("-") : QString()) + QString::number(a / 10), QString::number(a % 10)};
}

namespace {

int valor(int slot) { return slot < 0 ? 0 : Read_Registro_RS485.value(slot); }

bool bit(int palavra, int n) { return (palavra >> n) & 1; }

// Sets a style sheet only when it changes: restyling is the costly part of a
// refresh. A new style sheet puts the desktop's font on the widget; it keeps
// the one it had, so that a field does not change font with its colours.
void estilo(QWidget *w, const QString &s)
{
    if (!w || w->styleSheet() == s)
        return;
    const QFont fonte = w->font();
    w->setStyleSheet(s);
    if (w->font() != fonte)
        w->setFont(fonte);
}

void texto(QLineEdit *e, const QString &t)
{
    if (e && e->text() != t)
        e->setText(t);
}

void celula(QTreeWidget *t, int linha, int coluna, const QString &s)
{
    if (!t)
        return;
    QTreeWidgetItem *item = t->topLevelItem(linha);
    if (item && item->text(coluna) != s)
        item->setText(coluna, s);
}

void seleciona(QRadioButton *sim, QRadioButton *nao, bool valor)
{
    QRadioButton *b = valor ? sim : nao;
    if (b && !b->isChecked()) {
        const QSignalBlocker bs(b);
        b->setChecked(true);
    }
}

} // namespace

// ---------------------------------------------------------------- refresh
Atualiza_Tela::Atualiza_Tela(Tela_Dispositivo &tela, Contexto_Tela contexto)
    : tela_(tela), c_(tela.controles()), m_(tela.model()), ctx_(std::move(contexto))
{
}

void Atualiza_Tela::Atualiza_tela()
{
    if (m_.painelFrente)
        atualizaRVC();
    else
        atualizaRV();
}

void Atualiza_Tela::atualizaRV()
{
    const Campos_Modelo &w = m_.campos;
    simulador(valor(w.firmware));
    sensores(valor(w.stSen));
    const int pagina = c_.paginas ? c_.paginas->currentIndex() : 0;
    if (pagina == 1 || pagina == 2)
        parametros(pagina, true);
    Atualiza_Estatistica();
    St_Equipamento(true);
    if (semGateway())
        St_Gateway(false);
    seletor();
    Atualiza_Linha_Temperatura();
}

// The simulator's sensor switches are usable only on the firmware that
// accepts simulated temperatures.
void Atualiza_Tela::simulador(int firmware)
{
    if (firmware != 1536) {
        for (QCheckBox *b : qAsConst(ctx_.simulaSensor))
            if (b)
                b->setEnabled(false);
        for (QWidget *s : qAsConst(ctx_.simulaSlider))
            if (s)
                s->setEnabled(false);
    } else {
        for (QCheckBox *b : qAsConst(ctx_.simulaSensor))
            if (b)
                b->setEnabled(true);
    }
}

// Sensor flags from ST_SEN and the Enable boxes to match; the boxes' own
// handler (a user's click) must not run from here.
void Atualiza_Tela::sensores(int stSen)
{
    for (int n = 0; n < m_.sensors; ++n) {
        const bool on = bit(stSen, n);
        m_.statusSensor[n] = on ? 1 : 0;
        if (QCheckBox *b = c_.habilita.value(n)) {
            if (b->isChecked() != on) {
                const QSignalBlocker bs(b);
                b->setChecked(on);
            }
        }
    }
}

// Parameter controls of one page. A spin box being edited keeps the user's
// value (RVA, RVB: for TIMER_CHANGE seconds; RVC: until the edit is committed).
// Setting a control here is not an edit: its signals are blocked.
void Atualiza_Tela::parametros(int pagina, bool holdComTempo)
{
    for (const Controle_Parametro &p : c_.parametros) {
        if (p.pagina != pagina)
            continue;
        const int v = valor(p.slot);
        switch (p.tipo) {
        case Controle_Parametro::Inteiro:
        case Controle_Parametro::Decimal: {
            const bool livre = holdComTempo ? Edicao_Permite_Atualizar(p.slot) : !Read_Registro_RS485.get(p.slot).Write;
            if (!livre || !p.controle)
                break;
            const QSignalBlocker bs(p.controle);
            if (auto *d = qobject_cast<QDoubleSpinBox *>(p.controle))
                d->setValue((v - p.offset) / 10.0);
            else if (auto *i = qobject_cast<QSpinBox *>(p.controle))
                i->setValue(v);
            break;
        }
        case Controle_Parametro::Lista:
            if (auto *c = qobject_cast<QComboBox *>(p.controle)) {
                // A value that names no item leaves none selected.
                const int indice = v >= 0 && v < c->count() ? v : -1;
                if (c->currentIndex() != indice) {
                    const QSignalBlocker bs(c);
                    c->setCurrentIndex(indice);
                }
            }
            break;
        case Controle_Parametro::Bit:
            seleciona(p.sim, p.nao, bit(v, p.bit));
            break;
        case Controle_Parametro::Nao_Zero:
            seleciona(p.sim, p.nao, v != 0);
            break;
        }
    }
}

void Atualiza_Tela::seletor()
{
    if (!c_.seletor || !c_.estatistica)
        return;
    const std::uint64_t tx = m_.tx->load(), rx = m_.rx->load(), err = m_.err->load();
    QString s;
    switch (c_.seletor->currentIndex()) {
    case 1: s = QString::number(rx); break;
    case 2: s = QString::number(err); break;
    case 3: s = Texto_Percentual(Percentual(rx, tx)); break;
    case 4: s = Texto_Percentual(Percentual(err, tx)); break;
    default: s = QString::number(tx); break;
    }
    texto(c_.estatistica, s);
}

void Atualiza_Tela::Atualiza_Estatistica()
{
    const std::uint64_t tx = m_.tx->load(), rx = m_.rx->load(), err = m_.err->load();
    const int endereco = ctx_.endereco ? ctx_.endereco() : m_.defaultAddress;
    const int linha = m_.linha;
    celula(ctx_.tabelaGeral, linha, 1, QString::number(endereco));
    celula(ctx_.tabelaGeral, linha, 3, Texto_Contador_Geral(tx));
    celula(ctx_.tabelaGeral, linha, 4, Texto_Contador_Geral(rx));
    celula(ctx_.tabelaGeral, linha, 5, Texto_Contador_Geral(err));
    celula(ctx_.tabelaGeral, linha, 6, Texto_Percentual(Percentual(rx, tx)));
    celula(ctx_.tabelaGeral, linha, 7, Texto_Percentual(Percentual(err, tx)));

    const QString propria[] = {QString::number(endereco), QString::number(tx), QString::number(rx),
                               QString::number(err), Texto_Percentual(Percentual(rx, tx)),
                               Texto_Percentual(Percentual(err, tx))};
    for (int r = 0; r < 6; ++r)
        celula(ctx_.tabelaPropria, r, 2, propria[r]);
}

void Atualiza_Tela::Mostra_Estatistica_Zerada(int opcao)
{
    if (opcao == 0) {
        celula(ctx_.tabelaGeral, m_.linha, 6, Texto_Percentual(0.0));
        celula(ctx_.tabelaGeral, m_.linha, 7, Texto_Percentual(0.0));
        const QString zero = Texto_Contador_Geral(0);
        for (int col : {3, 4, 5})
            celula(ctx_.tabelaGeral, m_.linha, col, zero);
    } else {
        const QString zeros[] = {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                 Texto_Percentual(0.0), Texto_Percentual(0.0)};
        for (int r = 1; r <= 5; ++r)
            celula(ctx_.tabelaPropria, r, 2, zeros[r - 1]);
    }
}

void Atualiza_Tela::Linhas_Temperatura(int alarme, int falha)
{
    const QString &estiloFalha = m_.falha == Falha_Sensor::Texto_Amarelo ? ESTILO_FALHA_RVC : ESTILO_ALARME;
    for (int n = 0; n < m_.sensors; ++n) {
        QLineEdit *e = c_.temperatura.value(n);
        if (!e)
            continue;
        // A disabled sensor's field is greyed; its style sheet would otherwise
        // draw it white on black like any other.
        const bool habilitado = m_.statusSensor[n].load();
        if (e->isEnabled() != habilitado)
            e->setEnabled(habilitado);
        if (!habilitado) {
            estilo(e, ESTILO_DESABILITADO);
            texto(e, QStringLiteral("---"));
        } else if (bit(falha, n)) {
            estilo(e, estiloFalha);
            texto(e, Registro_Falha_RV);
        } else {
            estilo(e, bit(alarme, n) ? ESTILO_ALARME : ESTILO_NORMAL);
            texto(e, Texto_Temperatura(valor(m_.campos.tempS1 + n), m_.tempOffset));
        }
    }
}

void Atualiza_Tela::Atualiza_Linha_Temperatura()
{
    const Campos_Modelo &w = m_.campos;
    const int ata = valor(w.stAta), dta = valor(w.stDta), falha = valor(w.stFalha);
    // A failed sensor's reading means nothing: "Falha", not its last value.
    Linhas_Temperatura(ata | dta, falha);
    for (int n = 0; n < c_.maxima.size(); ++n)
        texto(c_.maxima[n], Texto_Maxima(valor(w.maxS1 + n)));

    Sinaliza_Led(Led_ATA, ata);
    Sinaliza_Led(Led_DTA, dta);
    Sinaliza_Led(Led_TRD, valor(w.stPreDes));
    if (w.stTar >= 0) {
        const int tar = valor(w.stTar);
        Sinaliza_Led(Led_TAR, tar);
        const bool forcada = w.bitForcada >= 0 && bit(tar, w.bitForcada);
        tela_.Mostra_Led(c_.ledForcada, forcada);
        if (c_.acaoVentilacao && c_.acaoVentilacao->isChecked() != forcada) {
            const QSignalBlocker bs(c_.acaoVentilacao);
            c_.acaoVentilacao->setChecked(forcada);
        }
    }
    Sinaliza_Led(Led_Falha, falha);
}

void Atualiza_Tela::Sinaliza_Led(Grupo_Led grupo, int palavra)
{
    const QVector<QLabel *> &leds = c_.leds[grupo];
    for (int n = 0; n < leds.size(); ++n)
        tela_.Mostra_Led(leds[n], bit(palavra, n));
}

// ---------------------------------------------------------------- RVC
void Atualiza_Tela::atualizaRVC()
{
    if (!ctx_.emScan || !ctx_.emScan->load()) {
        for (QLCDNumber *l : {c_.display, c_.displayDec, c_.displaySen})
            if (l)
                l->display(QStringLiteral("---"));
        return;
    }
    displayFrente();

    const Campos_Modelo &w = m_.campos;
    if (valor(w.stSen) != 0) {
        const int ata = valor(w.stAta) & 511, preDes = valor(w.stPreDes) & 511, dta = valor(w.stDta) & 511,
                  falha = valor(w.stFalha) & 511, tar1 = valor(w.stTar1) & 511, tar2 = valor(w.stTar2) & 511;
        tela_.Mostra_Led(c_.ledFrenteATA, ata != 0);
        tela_.Mostra_Led(c_.ledFrenteDTA, dta != 0);
        tela_.Mostra_Led(c_.ledFrenteFalha, falha != 0);
        tela_.Mostra_Led(c_.ledFrenteTAR1, valor(w.stTar1) != 0);
        tela_.Mostra_Led(c_.ledFrenteTAR2, valor(w.stTar2) != 0);
        const int palavras[] = {ata, preDes, dta, falha, tar1, tar2};
        for (size_t i = 0; i < c_.palavras.size(); ++i)
            texto(c_.palavras[i], Texto_Sensores(palavras[i], m_.sensors));
    }
    Atualiza_Estatistica();
    seletor();
    Atualiza_Linha_Temperatura_RVC();
}

void Atualiza_Tela::displayFrente()
{
    std::array<bool, 9> habilitado{};
    for (int n = 0; n < m_.sensors && n < 9; ++n)
        habilitado[static_cast<size_t>(n)] = m_.statusSensor[n].load() != 0;
    const Passo_Display_RVC passo = Proximo_Sensor_RVC(cont_Scan_RVC, habilitado);
    cont_Scan_RVC = passo.cont;
    const Digitos_RVC d = Divide_Temperatura_RVC(valor(m_.campos.tempS1 + passo.sensor - 1));
    if (c_.display)
        c_.display->display(d.inteiro);
    if (c_.displayDec)
        c_.displayDec->display(d.decimo);
    if (c_.displaySen)
        c_.displaySen->display(passo.sensor);
}

void Atualiza_Tela::Atualiza_Linha_Temperatura_RVC()
{
    const Campos_Modelo &w = m_.campos;
    const int pagina = c_.paginas ? c_.paginas->currentIndex() : 0;
    if (pagina == 0) {
        sensores(valor(w.stSen));
        const int alarme = valor(w.stAta) | valor(w.stDta) | valor(w.stTar1) | valor(w.stTar2);
        Linhas_Temperatura(alarme, valor(w.stFalha));
        // A button names what a press does: "On" while its group is not forced.
        const int resf = valor(w.resf);
        if (resf >= 0 && resf <= 3 && c_.resfGR1 && c_.resfGR2) {
            c_.resfGR1->setText(resf & 1 ? Mensagem_GR1_OFF : Mensagem_GR1_ON);
            c_.resfGR2->setText(resf & 2 ? Mensagem_GR2_OFF : Mensagem_GR2_ON);
        }
    } else {
        parametros(pagina, false);
    }

    // Only the LED page on view.
    const int paginaLed = c_.paginasLed ? c_.paginasLed->currentIndex() : 0;
    const int palavrasLed[] = {w.stAta, w.stPreDes, w.stDta, w.stFalha, w.stTar1, w.stTar2};
    const Grupo_Led grupos[] = {Led_ATA, Led_TRD, Led_DTA, Led_Falha, Led_TAR1, Led_TAR2};
    if (paginaLed >= 0 && paginaLed < 6)
        Sinaliza_Led(grupos[paginaLed], valor(palavrasLed[paginaLed]));
}

// ---------------------------------------------------------------- connection fields
void Atualiza_Tela::St_NetWork(bool online)
{
    Tela_Dispositivo::Mostra_Conexao(c_.rede, online);
    // A window without equipment and gateway fields (the RVC) has the one field.
    if (!online)
        St_Equipamento(false);
    if (!online || semGateway())
        St_Gateway(!online);
}

bool Atualiza_Tela::semGateway() const { return ctx_.semGateway && ctx_.semGateway(); }

void Atualiza_Tela::St_Equipamento(bool flag)
{
    bool online = flag && ctx_.emScan && ctx_.emScan->load();
    if (online && ctx_.counterMsgTx)
        online = Rele_Em_Linha(ctx_.counterMsgTx->load(), ctx_.retries ? ctx_.retries() : 10, m_.tx->load());
    if (ctx_.gatewayResponde && ctx_.gatewayResponde())
        Tela_Dispositivo::Mostra_Conexao(c_.gateway, online);
    if (c_.equipamento && c_.equipamento->text() == (online ? TEXTO_ON_LINE : TEXTO_OFF_LINE))
        return;
    Tela_Dispositivo::Mostra_Conexao(c_.equipamento, online);
}

void Atualiza_Tela::Mostra_Idade(bool velho, const QString &dica)
{
    for (const QVector<QLineEdit *> *campos : {&c_.temperatura, &c_.maxima}) {
        for (QLineEdit *e : *campos) {
            if (!e)
                continue;
            e->setEnabled(!velho);
            e->setToolTip(dica);
        }
    }
    if (!velho)
        return;
    // The current temperatures carry a style sheet, which a disabled field
    // keeps: without the grey they would look as live as ever.
    for (QLineEdit *e : c_.temperatura)
        estilo(e, ESTILO_DESABILITADO);
    // The equipment field, or the one connection field of a window without it.
    Tela_Dispositivo::Mostra_Conexao(c_.equipamento ? c_.equipamento : c_.rede, false);
}

// On RS-485 there is no gateway: the field says so in neutral colours
// rather than a red "Off Line" that reads as a fault.
void Atualiza_Tela::St_Gateway(bool falhou)
{
    if (!semGateway()) {
        Tela_Dispositivo::Mostra_Conexao(c_.gateway, !falhou);
        return;
    }
    if (!c_.gateway)
        return;
    texto(c_.gateway, Texto_Sem_Gateway);
    estilo(c_.gateway, ESTILO_NAO_APLICAVEL);
}
