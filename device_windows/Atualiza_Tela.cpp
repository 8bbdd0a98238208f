// SPDX-License-Identifier: GPL-3.0-or-later
#include "Atualiza_Tela.h"
#include "Edicao.h"
#include "Modelos.h"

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
const QString Texto_Nao_Disponivel = QStringLiteral("não disponível por este gateway");
const QString Texto_Nunca_Lido = QStringLiteral("--");
const QString Texto_Parcial = QStringLiteral("Parcial");

// ---------------------------------------------------------------- formats
QString Texto_Maxima(int raw, int offset)
{
    // Raw readings are tenths of a degree above `offset`, and dividing by 10.0 keeps the tenth:
    // raw 253 with offset 0 gives "25.3", and raw 995 with offset 1000 gives "-0.5".
    return QString::number((raw - offset) / 10.0, 'f', 1);
}

QString Texto_Temperatura(int raw, int offset)
{
    return Texto_Maxima(raw, offset) + QStringLiteral(" \u00BAC");
}

double Percentual(std::uint64_t parte, std::uint64_t tx)
{
    // Both counts become doubles before dividing so that the quotient keeps its fraction: rx 195
    // of tx 200 gives 97.5.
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
    // Bit n-1 of `palavra` stands for sensor n, and bits above `sensores` are never looked at. At
    // each set bit the inner loop stretches `fim` over the run of set bits that follows, and the
    // outer loop resumes after that run. With 4 sensors and 0b1101, sensor 1 alone gives "1" and
    // sensors 3 and 4 give "3-4", so the result is "S1,3-4".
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
    // A negative `retries` counts as 0. With counterMsgTx 100 and retries 10, tx 110 is still on
    // line and tx 111 is not.
    return !(counterMsgTx + static_cast<std::uint64_t>(std::max(retries, 0)) < tx);
}

Passo_Display_RVC Proximo_Sensor_RVC(int cont, const std::array<bool, 9> &habilitado)
{
    // p is the candidate position and k is its sensor from 1 to 9, with multiples of 9 mapping to
    // sensor 9. At most nine candidates are tried, so with none enabled the last p is shown, one
    // past the last tried. Showing sensor 9 returns position 0, so the next call starts at sensor
    // 1. Example: cont 1 with sensor 2 disabled shows sensor 3 and returns position 3.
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
    // Raw 1000 is 0 ºC here. The magnitude is split so that the sign is written once: raw 1253
    // gives "25" and "3", and raw 995 gives "-0" and "5".
    const int t = raw - 1000;
    const int a = std::abs(t);
    return {(t < 0 ? QStringLiteral("-") : QString()) + QString::number(a / 10), QString::number(a % 10)};
}

namespace {

bool bit(int palavra, int n) { return (palavra >> n) & 1; }

// Sets a style sheet only when it changes: restyling is the costly part of a
// refresh. A new style sheet puts the desktop's font on the widget; it keeps
// the one it had, so that a field does not change font with its colours.
void estilo(QWidget *w, const QString &s)
{
    // A null widget is passed over, as in each helper here, so a window that lacks a field needs
    // no test at the call.
    if (!w || w->styleSheet() == s)
        return;
    const QFont fonte = w->font();
    w->setStyleSheet(s);
    if (w->font() != fonte)
        w->setFont(fonte);
}

void texto(QLineEdit *e, const QString &t)
{
    if (e && e->text() != t) {
        e->setText(t);
        e->setCursorPosition(0);   // a text longer than the field shows its start
    }
}

void celula(QTreeWidget *t, int linha, int coluna, const QString &s)
{
    if (!t)
        return;
    // Rows are addressed by top-level index, so `linha` must be the relay's row in that table. A
    // row that does not exist is skipped.
    QTreeWidgetItem *item = t->topLevelItem(linha);
    if (item && item->text(coluna) != s)
        item->setText(coluna, s);
}

void seleciona(QRadioButton *sim, QRadioButton *nao, bool valor)
{
    // Only the button for `valor` is checked and the other is not touched. Signals are blocked so
    // that the refresh is not taken as a user's choice.
    QRadioButton *b = valor ? sim : nao;
    if (b && !b->isChecked()) {
        const QSignalBlocker bs(b);
        b->setChecked(true);
    }
}

} // namespace

// ---------------------------------------------------------------- refresh
Atualiza_Tela::Atualiza_Tela(Tela_Dispositivo &tela, Rele &rele, Contexto_Tela contexto)
    : tela_(tela), c_(tela.controles()), m_(tela.model()), rele_(rele), ctx_(std::move(contexto))
{
}

int Atualiza_Tela::noRele(int slotModelo) const
{
    // A negative model slot marks a field the model lacks. It maps to -1, which valor never looks
    // up.
    return slotModelo < 0 ? -1 : rele_.slot(slotModelo);
}

int Atualiza_Tela::valor(int slotModelo) const
{
    return slotModelo < 0 ? 0 : Read_Registro_RS485.value(noRele(slotModelo));
}

Idade_Valor Atualiza_Tela::idade(int slotModelo) const
{
    return ctx_.idade ? ctx_.idade(noRele(slotModelo)) : Idade_Valor::Atual;
}

int Atualiza_Tela::palavra(int slot) const
{
    if (slot < 0)
        return 0;
    // A relay not polled has its words from the local relay logic (the
    // temperature simulator): they are shown as they are.
    const bool emScan = ctx_.emScan && ctx_.emScan->load();
    const Idade_Valor i = idade(slot);
    // With the relay polled, a word never read yields 0, so no LED or alarm bit comes from it. A
    // word that is unavailable on this road yields 0 whether or not the relay is polled.
    return i == Idade_Valor::Indisponivel || (i == Idade_Valor::Nunca_Lido && emScan) ? 0 : valor(slot);
}

// Stops at the first slot from base to end-1 that Registro_Da_Leitura accepts and idade reports as
// Indisponivel.
bool Atualiza_Tela::lidoEmParte() const
{
    // A slot that names no quantity is read by no road: it is no part missed.
    for (int n = m_.base; n < m_.end; ++n)
        if (Registro_Da_Leitura(n) && idade(n) == Idade_Valor::Indisponivel)
            return true;
    return false;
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
    // Sensor flags come first because the temperature lines at the end read rele_.statusSensor,
    // which sensores sets, to decide which fields are enabled.
    sensores(w.stSen);
    const int pagina = c_.paginas ? c_.paginas->currentIndex() : 0;
    // Only pages 1 and 2 have their parameter controls refreshed, with the timed hold.
    if (pagina == 1 || pagina == 2)
        parametros(pagina, true);
    Atualiza_Estatistica();
    // The equipment field is judged again on each refresh. The gateway field is also set here when
    // the transport has no gateway.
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
    // On firmware 1536 the check boxes are enabled and the sliders are left as they are. On any
    // other value both are disabled.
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
void Atualiza_Tela::sensores(int slotStSen)
{
    // A polled relay's word never read says nothing of the sensors: the flags stay.
    const Idade_Valor i = idade(slotStSen);
    const bool emScan = ctx_.emScan && ctx_.emScan->load();
    if (i == Idade_Valor::Indisponivel || (i == Idade_Valor::Nunca_Lido && emScan))
        return;
    const int stSen = valor(slotStSen);
    for (int n = 0; n < m_.sensors; ++n) {
        const bool on = bit(stSen, n);
        // statusSensor[n] is what Linhas_Temperatura and the RVC front display treat as the sensor
        // being enabled, so sensores must run before them.
        rele_.statusSensor[n] = on ? 1 : 0;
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
            // With the timed hold, Edicao_Permite_Atualizar decides. Without it, a control is
            // refreshed only while the relay's slot has no Write flag set, so an edit that is not
            // yet committed stays.
            const bool livre = holdComTempo ? Edicao_Permite_Atualizar(noRele(p.slot))
                                            : !Read_Registro_RS485.get(noRele(p.slot)).Write;
            if (!livre || !p.controle)
                break;
            const QSignalBlocker bs(p.controle);
            // Decimal parameters are tenths above `offset`: raw 253 with offset 0 shows 25.3.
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
            // The yes button is checked when bit p.bit of the value is set, and the no button
            // otherwise.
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
    const std::uint64_t tx = rele_.tx.load(), rx = rele_.rx.load(), err = rele_.err.load();
    QString s;
    // Index 0 and any unknown index show tx, while 3 and 4 show rx and err as shares of tx. With
    // tx 200, rx 190 and err 10, index 3 gives "95.0%" and index 4 gives "5.0%".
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
    const std::uint64_t tx = rele_.tx.load(), rx = rele_.rx.load(), err = rele_.err.load();
    const int endereco = ctx_.endereco ? ctx_.endereco() : m_.defaultAddress;
    const int linha = rele_.linha;
    // In the general table, the relay's row gets the address in column 1, padded counts in columns
    // 3 to 5 and percentages in 6 and 7. Columns 0 and 2 are not written here.
    celula(ctx_.tabelaGeral, linha, 1, QString::number(endereco));
    celula(ctx_.tabelaGeral, linha, 3, Texto_Contador_Geral(tx));
    celula(ctx_.tabelaGeral, linha, 4, Texto_Contador_Geral(rx));
    celula(ctx_.tabelaGeral, linha, 5, Texto_Contador_Geral(err));
    celula(ctx_.tabelaGeral, linha, 6, Texto_Percentual(Percentual(rx, tx)));
    celula(ctx_.tabelaGeral, linha, 7, Texto_Percentual(Percentual(err, tx)));

    // The own table takes the same six values in this order, with counts unpadded, in rows 0 to 5
    // of column 2.
    const QString propria[] = {QString::number(endereco), QString::number(tx), QString::number(rx),
                               QString::number(err), Texto_Percentual(Percentual(rx, tx)),
                               Texto_Percentual(Percentual(err, tx))};
    for (int r = 0; r < 6; ++r)
        celula(ctx_.tabelaPropria, r, 2, propria[r]);
}

void Atualiza_Tela::Mostra_Estatistica_Zerada(int opcao)
{
    // Option 0 clears columns 3 to 7 of the general row. Any other value clears rows 1 to 5 of the
    // own table and leaves row 0, the address.
    if (opcao == 0) {
        celula(ctx_.tabelaGeral, rele_.linha, 6, Texto_Percentual(0.0));
        celula(ctx_.tabelaGeral, rele_.linha, 7, Texto_Percentual(0.0));
        const QString zero = Texto_Contador_Geral(0);
        for (int col : {3, 4, 5})
            celula(ctx_.tabelaGeral, rele_.linha, col, zero);
    } else {
        const QString zeros[] = {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                 Texto_Percentual(0.0), Texto_Percentual(0.0)};
        for (int r = 1; r <= 5; ++r)
            celula(ctx_.tabelaPropria, r, 2, zeros[r - 1]);
    }
}

void Atualiza_Tela::Linhas_Temperatura(int alarme, int falha)
{
    // Models whose failure shows as yellow text use ESTILO_FALHA_RVC. The others colour a failed
    // sensor like an alarm.
    const QString &estiloFalha = m_.falha == Falha_Sensor::Texto_Amarelo ? ESTILO_FALHA_RVC : ESTILO_ALARME;
    for (int n = 0; n < m_.sensors; ++n) {
        QLineEdit *e = c_.temperatura.value(n);
        if (!e)
            continue;
        const int slot = m_.campos.tempS1 + n;
        const Idade_Valor i = idade(slot);
        // Only a current value looks live; a disabled or greyed field keeps
        // its style sheet, so the grey one is set too.
        const bool habilitado = rele_.statusSensor[n].load();
        const bool vivo = habilitado && i == Idade_Valor::Atual;
        if (e->isEnabled() != vivo)
            e->setEnabled(vivo);
        // The branches go by priority: availability, then never read, then a disabled sensor, then
        // failure, then the value. An enabled sensor with an old value and its alarm bit set
        // reaches the last branch with vivo false, so its temperature shows greyed, without alarm
        // colours.
        if (i == Idade_Valor::Indisponivel) {
            estilo(e, ESTILO_DESABILITADO);
            texto(e, Texto_Nao_Disponivel);
        } else if (i == Idade_Valor::Nunca_Lido) {
            estilo(e, ESTILO_DESABILITADO);
            texto(e, Texto_Nunca_Lido);
        } else if (!habilitado) {
            estilo(e, ESTILO_DESABILITADO);
            texto(e, QStringLiteral("---"));
        } else if (bit(falha, n)) {
            estilo(e, vivo ? estiloFalha : ESTILO_DESABILITADO);
            texto(e, Registro_Falha_RV);
        } else {
            estilo(e, !vivo ? ESTILO_DESABILITADO : bit(alarme, n) ? ESTILO_ALARME : ESTILO_NORMAL);
            texto(e, Texto_Temperatura(valor(slot), m_.tempOffset));
        }
    }
}

void Atualiza_Tela::Maximas()
{
    // There is one field per entry of c_.maxima, at slot maxS1 + n. These fields are enabled by
    // age alone, not by the sensor's enable flag.
    for (int n = 0; n < c_.maxima.size(); ++n) {
        QLineEdit *e = c_.maxima[n];
        if (!e)
            continue;
        const int slot = m_.campos.maxS1 + n;
        const Idade_Valor i = idade(slot);
        if (e->isEnabled() != (i == Idade_Valor::Atual))
            e->setEnabled(i == Idade_Valor::Atual);
        texto(e, i == Idade_Valor::Indisponivel ? Texto_Nao_Disponivel
                 : i == Idade_Valor::Nunca_Lido ? Texto_Nunca_Lido
                                                : Texto_Maxima(valor(slot)));
    }
}

void Atualiza_Tela::Campos_Temperatura()
{
    // A bit set in any of stAta, stDta, stTar1 or stTar2 colours that sensor: stAta 0b001 with
    // stTar1 0b100 marks sensors 1 and 3.
    const Campos_Modelo &w = m_.campos;
    // A failed sensor's reading means nothing: "Falha", not its last value.
    Linhas_Temperatura(palavra(w.stAta) | palavra(w.stDta) | palavra(w.stTar1) | palavra(w.stTar2),
                       palavra(w.stFalha));
    Maximas();
}

void Atualiza_Tela::Atualiza_Linha_Temperatura()
{
    const Campos_Modelo &w = m_.campos;
    const int ata = palavra(w.stAta), dta = palavra(w.stDta), falha = palavra(w.stFalha);
    Campos_Temperatura();

    Sinaliza_Led(Led_ATA, ata);
    Sinaliza_Led(Led_DTA, dta);
    Sinaliza_Led(Led_TRD, palavra(w.stPreDes));
    // A negative stTar means the model has no such word, and then the TAR LEDs, ledForcada and
    // acaoVentilacao are left as they are.
    if (w.stTar >= 0) {
        const int tar = palavra(w.stTar);
        Sinaliza_Led(Led_TAR, tar);
        const bool forcada = w.bitForcada >= 0 && bit(tar, w.bitForcada);
        tela_.Mostra_Led(c_.ledForcada, forcada);
        // The action follows the relay's state with its signals blocked, so its toggle handler
        // does not run from a refresh.
        if (c_.acaoVentilacao && c_.acaoVentilacao->isChecked() != forcada) {
            const QSignalBlocker bs(c_.acaoVentilacao);
            c_.acaoVentilacao->setChecked(forcada);
        }
    }
    Sinaliza_Led(Led_Falha, falha);
}

void Atualiza_Tela::Sinaliza_Led(Grupo_Led grupo, int palavra)
{
    // LED n of the group shows bit n of the word, so the group's size decides how many bits are
    // shown.
    const QVector<QLabel *> &leds = c_.leds[grupo];
    for (int n = 0; n < leds.size(); ++n)
        tela_.Mostra_Led(leds[n], bit(palavra, n));
}

// ---------------------------------------------------------------- RVC
void Atualiza_Tela::atualizaRVC()
{
    // While the relay is not scanned, the three LCDs show dashes and nothing else on the window is
    // refreshed.
    if (!ctx_.emScan || !ctx_.emScan->load()) {
        for (QLCDNumber *l : {c_.display, c_.displayDec, c_.displaySen})
            if (l)
                l->display(QStringLiteral("---"));
        return;
    }
    displayFrente();

    const Campos_Modelo &w = m_.campos;
    // With no sensor bit in stSen, or that word unreadable, the front LEDs and word texts keep
    // what they last showed.
    if (palavra(w.stSen) != 0) {
        // Masking with 511 keeps the low nine bits, one for each RVC sensor.
        const int ata = palavra(w.stAta) & 511, preDes = palavra(w.stPreDes) & 511, dta = palavra(w.stDta) & 511,
                  falha = palavra(w.stFalha) & 511, tar1 = palavra(w.stTar1) & 511, tar2 = palavra(w.stTar2) & 511;
        tela_.Mostra_Led(c_.ledFrenteATA, ata != 0);
        tela_.Mostra_Led(c_.ledFrenteDTA, dta != 0);
        tela_.Mostra_Led(c_.ledFrenteFalha, falha != 0);
        tela_.Mostra_Led(c_.ledFrenteTAR1, palavra(w.stTar1) != 0);
        tela_.Mostra_Led(c_.ledFrenteTAR2, palavra(w.stTar2) != 0);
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
    // Enable flags come from statusSensor as sensores last set them, and positions past m_.sensors
    // stay disabled.
    for (int n = 0; n < m_.sensors && n < 9; ++n)
        habilitado[static_cast<size_t>(n)] = rele_.statusSensor[n].load() != 0;
    const Passo_Display_RVC passo = Proximo_Sensor_RVC(cont_Scan_RVC, habilitado);
    // The position is stored back, so each refresh shows the next enabled sensor in turn.
    cont_Scan_RVC = passo.cont;
    // The front display has no grey: a value that is not current shows none.
    const int slot = m_.campos.tempS1 + passo.sensor - 1;
    const bool atual = idade(slot) == Idade_Valor::Atual;
    const Digitos_RVC d = Divide_Temperatura_RVC(valor(slot));
    if (c_.display)
        c_.display->display(atual ? d.inteiro : QStringLiteral("---"));
    if (c_.displayDec)
        c_.displayDec->display(atual ? d.decimo : QStringLiteral("-"));
    if (c_.displaySen)
        c_.displaySen->display(passo.sensor);
}

void Atualiza_Tela::Atualiza_Linha_Temperatura_RVC()
{
    const Campos_Modelo &w = m_.campos;
    const int pagina = c_.paginas ? c_.paginas->currentIndex() : 0;
    // Page 0 holds the temperatures and group buttons. Any other page refreshes its parameter
    // controls, which are held until an edit is committed.
    if (pagina == 0) {
        sensores(w.stSen);
        Campos_Temperatura();
        // A button names what a press does: "On" while its group is not forced.
        const int resf = valor(w.resf);
        // Only resf values 0 to 3 change the buttons, with bit 0 for group 1 and bit 1 for group
        // 2. For example, resf 2 leaves GR1 showing Mensagem_GR1_ON and GR2 showing
        // Mensagem_GR2_OFF.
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
    // palavrasLed and grupos are in the same order, so LED page i shows word i. An index outside 0
    // to 5 lights nothing.
    if (paginaLed >= 0 && paginaLed < 6)
        Sinaliza_Led(grupos[paginaLed], palavra(palavrasLed[paginaLed]));
}

// ---------------------------------------------------------------- connection fields
void Atualiza_Tela::St_NetWork(bool online)
{
    // When off line, the equipment field goes off line and the gateway field shows failure, or
    // Texto_Sem_Gateway where there is no gateway. When on line, the gateway field is set only
    // where there is none.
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
    // The message-count test runs only where counterMsgTx is given. Without a retries callback, 10
    // retries are allowed.
    if (online && ctx_.counterMsgTx)
        online = Rele_Em_Linha(ctx_.counterMsgTx->load(), ctx_.retries ? ctx_.retries() : 10, rele_.tx.load());
    if (ctx_.gatewayResponde && ctx_.gatewayResponde())
        Tela_Dispositivo::Mostra_Conexao(c_.gateway, online);
    // No new call is made when the field already shows the right text. A field showing
    // Texto_Parcial matches neither text, so Mostra_Conexao is called for it again.
    if (c_.equipamento && c_.equipamento->text() == (online ? TEXTO_ON_LINE : TEXTO_OFF_LINE))
        return;
    Tela_Dispositivo::Mostra_Conexao(c_.equipamento, online);
}

void Atualiza_Tela::Mostra_Idade(bool velho, const QString &dica)
{
    for (const QVector<QLineEdit *> *campos : {&c_.temperatura, &c_.maxima})
        for (QLineEdit *e : *campos)
            if (e && e->toolTip() != dica)
                e->setToolTip(dica);
    // The RVC's fields are on its first page only.
    if (!m_.painelFrente || !c_.paginas || c_.paginas->currentIndex() == 0)
        Campos_Temperatura();
    // The equipment field, or the one connection field of a window without it.
    QLineEdit *conexao = c_.equipamento ? c_.equipamento : c_.rede;
    // Old values force the connection field off line, whatever it showed before.
    if (velho) {
        Tela_Dispositivo::Mostra_Conexao(conexao, false);
    } else if (conexao && conexao->text() == TEXTO_ON_LINE && lidoEmParte()) {
        // It answers, but part of it is never read on this road: not "On Line".
        texto(conexao, Texto_Parcial);
        estilo(conexao, ESTILO_NAO_APLICAVEL);
        const QString porque = QStringLiteral("Parte dos valores do relé %1 não disponível por este gateway")
                                   .arg(QLatin1String(m_.code));
        if (conexao->toolTip() != porque)
            conexao->setToolTip(porque);
    }
}

// On RS-485 there is no gateway: the field says so in neutral colours
// rather than a red "Off Line" that reads as a fault.
void Atualiza_Tela::St_Gateway(bool falhou)
{
    // With a gateway, `falhou` picks Off Line or On Line. Without one, the field shows
    // Texto_Sem_Gateway in neutral colours whatever `falhou` says.
    if (!semGateway()) {
        Tela_Dispositivo::Mostra_Conexao(c_.gateway, !falhou);
        return;
    }
    if (!c_.gateway)
        return;
    texto(c_.gateway, Texto_Sem_Gateway);
    estilo(c_.gateway, ESTILO_NAO_APLICAVEL);
}
