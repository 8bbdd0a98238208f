// SPDX-License-Identifier: GPL-3.0-or-later
#include "Edicao_Parametros.h"

#include "Caixa_Numerica.h"
#include "Defaut_Setup.h"
#include "Modelos.h"
#include "Edicao.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolTip>

#include <cmath>
#include <cstdio>

int Indice_Escrita(int leitura)
{
    const RegistroModelo *r = Registro_Da_Leitura(leitura);
    return r ? r->escrita : leitura;
}

int Codifica_Valor(const Controle_Parametro &p, double valor)
{
    // The spin boxes have one decimal: T × 10 is whole once rounded.
    const long raw = p.tipo == Controle_Parametro::Decimal ? std::lround(valor * 10.0) + p.offset
                                                           : std::lround(valor);
    // Anything outside 0 to 65535 becomes -1. For example, -0.5 in a Decimal box with offset 0
    // gives -5, and 6553.6 gives 65536; both are refused, and callers treat any negative result as
    // out of range.
    return raw >= 0 && raw <= 65535 ? static_cast<int>(raw) : -1;
}

namespace {

// Only prints to stdout; the field keeps showing the refused value and no slot is touched.
void foraDaFaixa()
{
    std::printf("Error - valor fora da faixa\n");
}

} // namespace

// Keeps references to the window, its model and the relay, so all three must outlive the editor;
// the context is moved in and owned here.
Edicao_Parametros::Edicao_Parametros(Tela_Dispositivo &tela, Rele &rele, Contexto_Edicao contexto, QObject *parent)
    : QObject(parent), tela_(tela), m_(tela.model()), rele_(rele), ctx_(std::move(contexto))
{
}

// A negative slot, which slotDe returns for a field the model lacks, stays -1 without consulting
// the relay.
int Edicao_Parametros::noRele(int slotModelo) const
{
    return slotModelo < 0 ? -1 : rele_.slot(slotModelo);
}

// Without a scan flag the relay counts as not polled, so aplica takes the off-line path.
bool Edicao_Parametros::emScan() const { return ctx_.emScan && ctx_.emScan->load(); }

int Edicao_Parametros::valor(int slot) const { return Read_Registro_RS485.value(noRele(slot)); }

// Returns -1 for another model, for a sensor outside 0..sensors-1 on a per-sensor field, and for a
// field the model marks with a negative slot.
int Edicao_Parametros::slotDe(int device, Campo campo, int sensor) const
{
    if (device != m_.device)
        return -1;
    const bool porSensor = campo == ATA || campo == DTA || campo == TAR || campo == TAR2;
    if (porSensor && (sensor < 0 || sensor >= m_.sensors))
        return -1;
    const Campos_Modelo &c = m_.campos;
    // Indexed by Campo, so this list must keep the enum's order. Per-sensor fields count from
    // sensor 1's slot: with tarS1 at 40, sensor 2 (0-based) gives 42.
    const int porCampo[] = {c.ataS1, c.hda, c.dtaS1, c.trd, c.tarS1, c.tar2S1, c.hdr,
                            c.ers, c.dspt, c.rasa, c.iotc, c.protocolo, c.baudrate};
    const int s1 = porCampo[campo];
    return s1 < 0 ? -1 : porSensor ? s1 + sensor : s1;
}

// Returns the first matching entry. Entries without a widget are skipped, and lista separates
// combo boxes from every other type on the same slot.
const Controle_Parametro *Edicao_Parametros::controleDe(int slot, bool lista) const
{
    if (slot < 0)
        return nullptr;
    for (const Controle_Parametro &p : tela_.controles().parametros)
        if (p.slot == slot && p.controle && (p.tipo == Controle_Parametro::Lista) == lista)
            return &p;
    return nullptr;
}

// ---------------------------------------------------------------- spin boxes
namespace {
// QDoubleSpinBox is tried first, which also covers Caixa_Decimal; QSpinBox covers Caixa_Inteira.
// Any other widget yields -1.
double valorDe(const Controle_Parametro &p)
{
    if (auto *d = qobject_cast<QDoubleSpinBox *>(p.controle))
        return d->value();
    if (auto *i = qobject_cast<QSpinBox *>(p.controle))
        return i->value();
    return -1;
}
} // namespace

void Edicao_Parametros::marca(int slot)
{
    // Runs on each valueChanged of a spin box, so it runs for every step and keystroke, not only
    // on commit.
    const Controle_Parametro *p = controleDe(slot);
    if (!p)
        return;
    // Enter re-emits the value even when nothing was typed; a field that
    // still shows the slot's value is no edit.
    const ReadSlot r = Read_Registro_RS485.get(noRele(slot));
    if (!r.Write && Codifica_Valor(*p, valorDe(*p)) == r.Value)
        return;
    // Starts the edit using the relay's numbering of the slot.
    Edicao_Inicia(noRele(slot));
}

void Edicao_Parametros::grava(int slot)
{
    const Controle_Parametro *p = controleDe(slot);
    // Not marked: nothing changed, or a refresh has abandoned a stale edit.
    if (!p || !Read_Registro_RS485.get(noRele(slot)).Write)
        return;
    // Encoded from what the box holds now, which is the last value accepted while typing.
    const int raw = Codifica_Valor(*p, valorDe(*p));
    if (raw < 0) {
        // The Write flag is cleared so the refused edit is abandoned rather than left pending for
        // a later commit.
        Read_Registro_RS485.modify(noRele(slot), [](ReadSlot &s) { s.Write = false; });
        foraDaFaixa();
        return;
    }
    aplica(slot, raw);
}

// A typed value the field cannot take is never turned into another one: the
// edit is dropped, the field shows the relay's value again and the user is told why.
void Edicao_Parametros::recusa(int slot, const QString &motivo)
{
    const Controle_Parametro *p = controleDe(slot);
    if (!p)
        return;
    // Cleared before the field is reset, so any grava that follows finds no pending edit.
    Read_Registro_RS485.modify(noRele(slot), [](ReadSlot &s) { s.Write = false; });
    const int raw = valor(slot);
    {
        // Blocks signals so that resetting the field does not fire valueChanged and mark a new
        // edit.
        const QSignalBlocker bs(p->controle);
        // Reverses Codifica_Valor for decimal boxes: raw 855 with offset 0 shows 85.5.
        if (auto *d = qobject_cast<QDoubleSpinBox *>(p->controle))
            d->setValue((raw - p->offset) / 10.0);
        else if (auto *i = qobject_cast<QSpinBox *>(p->controle))
            i->setValue(raw);
    }
    const QString texto = motivo + QStringLiteral(": nada foi enviado ao relé.");
    // The same text goes to the status bar for ten seconds, to a tooltip just under the field, and
    // to stdout.
    tela_.statusBar()->showMessage(texto, 10000);
    QToolTip::showText(p->controle->mapToGlobal(QPoint(0, p->controle->height())), texto, p->controle);
    std::printf("%s\n", qPrintable(texto));
}

// leitura is a model-numbered read slot. Both it and its write slot are translated to the relay's
// numbering, and the scan state decides inside Edicao_Conclui whether a write is requested.
void Edicao_Parametros::aplica(int leitura, int v)
{
    const bool polled = emScan();
    Edicao_Conclui(noRele(leitura), noRele(Indice_Escrita(leitura)), v, polled);
    // Only an off-line change is reported to the owner; in every case the relay is flagged for
    // update.
    if (!polled && ctx_.marcaAlteracao)
        ctx_.marcaAlteracao();
    rele_.atualiza = true;
}

// Unlike aplica, the write is queued even when the relay is not polled, and no off-line change is
// reported.
void Edicao_Parametros::escreve(int leitura, int escrita, int v)
{
    Read_Registro_RS485.setValue(noRele(leitura), v);
    Write_Registro_RS485.queue(noRele(escrita), v);
    rele_.atualiza = true;
}

// Each pair routes one field to marca (on selection) or grava (on commit) through slotDe, so a
// wrong model or sensor ends at slot -1 and does nothing.
void Edicao_Parametros::Selec_Config_Alarme(int Device, int Sensor) { marca(slotDe(Device, ATA, Sensor)); }
void Edicao_Parametros::Grava_Alteracao_Alarme(int Device, int Sensor) { grava(slotDe(Device, ATA, Sensor)); }
void Edicao_Parametros::Selec_Config_Histerese_ATA(int Device) { marca(slotDe(Device, HDA)); }
void Edicao_Parametros::Grava_Alteracao_Histerese_ATA(int Device) { grava(slotDe(Device, HDA)); }
void Edicao_Parametros::Selec_Config_Desligamento(int Device, int Sensor) { marca(slotDe(Device, DTA, Sensor)); }
void Edicao_Parametros::Grava_Alteracao_Desligamento(int Device, int Sensor) { grava(slotDe(Device, DTA, Sensor)); }
void Edicao_Parametros::Selec_Config_Tempo_DTA(int Device) { marca(slotDe(Device, TRD)); }
void Edicao_Parametros::Grava_Alteracao_Tempo_DTA(int Device) { grava(slotDe(Device, TRD)); }
// Grupo 2 selects the second cooling group's field; any other value selects the first.
void Edicao_Parametros::Selec_Config_Ventilacao(int Device, int Sensor, int Grupo)
{
    marca(slotDe(Device, Grupo == 2 ? TAR2 : TAR, Sensor));
}
void Edicao_Parametros::Grava_Alteracao_Ventilacao(int Device, int Sensor, int Grupo)
{
    grava(slotDe(Device, Grupo == 2 ? TAR2 : TAR, Sensor));
}
void Edicao_Parametros::Selec_Config_Histerese_TAR(int Device) { marca(slotDe(Device, HDR)); }
void Edicao_Parametros::Grava_Alteracao_Histerese_TAR(int Device) { grava(slotDe(Device, HDR)); }
void Edicao_Parametros::Select_Endereco_RS485(int Device) { marca(slotDe(Device, ERS)); }
void Edicao_Parametros::Grava_Alteracao_Endereco_RS485(int Device) { grava(slotDe(Device, ERS)); }

// ---------------------------------------------------------------- option lists
int Edicao_Parametros::maximoOpcao(int slot) const
{
    // Entries with a negative slot never match. When no entry matches, -1 is returned and escolhe
    // refuses every index, including 0.
    for (const Opcao_Maxima &o : m_.opcoes)
        if (o.slot >= 0 && o.slot == slot)
            return o.maximo;
    return -1;
}

void Edicao_Parametros::escolhe(int slot)
{
    const Controle_Parametro *p = controleDe(slot, true);
    auto *c = p ? qobject_cast<QComboBox *>(p->controle) : nullptr;
    if (!c)
        return;
    // currentIndex is -1 for an empty combo, which is refused as out of range.
    const int indice = c->currentIndex();
    if (indice < 0 || indice > maximoOpcao(slot)) {
        foraDaFaixa();
        return;
    }
    aplica(slot, indice);
}

void Edicao_Parametros::Configura_Display(int Device) { escolhe(slotDe(Device, DSPT)); }
void Edicao_Parametros::Configura_Saida_Corrente(int Device) { escolhe(slotDe(Device, RASA)); }
void Edicao_Parametros::Configura_Espelho_Corrente(int Device) { escolhe(slotDe(Device, IOTC)); }
void Edicao_Parametros::Configura_Protocolo(int Device) { escolhe(slotDe(Device, PROTOCOLO)); }
void Edicao_Parametros::Configura_BaudRate(int Device) { escolhe(slotDe(Device, BAUDRATE)); }

// ---------------------------------------------------------------- radio pairs and commands
void Edicao_Parametros::Logica_Dos_Reles(int Device)
{
    // The relay word is rebuilt from the radio pairs rather than edited bit by bit: with the "sim"
    // buttons of bits 0 and 2 checked, v is 5.
    const int slot = Device == m_.device ? m_.campos.lorRele : -1;
    if (slot < 0)
        return;
    int v = 0;
    for (const Controle_Parametro &p : tela_.controles().parametros)
        if (p.slot == slot && p.tipo == Controle_Parametro::Bit && p.sim && p.sim->isChecked())
            v |= 1 << p.bit;
    // A click that leaves the word unchanged sends nothing.
    if (v != valor(slot))
        aplica(slot, v);
}

void Edicao_Parametros::Set_Exercicio_ventilacao(int Device)
{
    // Only the first control on the exercise slot that has a "sim" button is read.
    const int slot = m_.campos.exercicio;
    if (Device != m_.device || slot < 0)
        return;
    for (const Controle_Parametro &p : tela_.controles().parametros)
        if (p.slot == slot && p.sim) {
            aplica(slot, p.sim->isChecked() ? 1 : 0);
            return;
        }
}

void Edicao_Parametros::Set_Ventilacao_Forcada(int Device, int Grupo)
{
    const int resf = m_.campos.resf;
    if (Device != m_.device || resf < 0)
        return;
    switch (m_.ventilacao) {
    case Ventilacao_Forcada::Alterna_Palavra:
        // Any nonzero word becomes 0 and 0 becomes 1.
        aplica(resf, valor(resf) != 0 ? 0 : 1);
        break;
    case Ventilacao_Forcada::Bit_Por_Grupo:
        // Each group's forced bit flips; the relay takes the whole word.
        if (Grupo >= 1 && Grupo <= m_.gruposResfriamento)
            escreve(resf, Indice_Escrita(resf), valor(resf) ^ (1 << (Grupo - 1)));
        break;
    case Ventilacao_Forcada::Nenhuma:
        break;
    }
}

void Edicao_Parametros::Reset_Temperatura_Maxima(int Device)
{
    if (Device != m_.device)
        return;
    const Campos_Modelo &c = m_.campos;
    switch (m_.resetMaxima) {
    case Reset_Maxima::Registro_Reset:
        // Goes through escreve, so the write is queued whether or not the relay is polled.
        escreve(c.resetTemp, Indice_Escrita(c.resetTemp), 4);
        break;
    case Reset_Maxima::Palavra_Resf:   // the reset keeps the forced-cooling bit
        // A nonzero word gives 5 and a zero word gives 4.
        escreve(c.resf, Indice_Escrita(c.resf), valor(c.resf) != 0 ? 4 + 1 : 4);
        break;
    case Reset_Maxima::Nenhum:
        break;
    }
}

// ---------------------------------------------------------------- sensor enables
void Edicao_Parametros::Status_Sensores(int Opcao)
{
    const Controles_Tela &c = tela_.controles();
    const int n = m_.sensors;
    QVector<bool> on(n, false);
    // Only a window with sensor radio pairs (not the RVC's) switches sensors by radio.
    bool porRadio = false;
    // True only for Opcao 1, and only when the window has at least one Bit control on the
    // sensor-status slot.
    for (const Controle_Parametro &p : c.parametros)
        porRadio = porRadio || (Opcao == 1 && p.slot == m_.campos.stSen && p.tipo == Controle_Parametro::Bit);
    if (porRadio) {
        for (const Controle_Parametro &p : c.parametros)
            if (p.slot == m_.campos.stSen && p.tipo == Controle_Parametro::Bit && p.sim && p.bit < n)
                on[p.bit] = p.sim->isChecked();
    } else {
        bool algum = false;
        for (int i = 0; i < n; ++i) {
            // A missing Enable box counts as off.
            on[i] = c.habilita.value(i) && c.habilita[i]->isChecked();
            algum = algum || on[i];
        }
        // A relay never has every sensor off: the boxes come back ticked, as
        // the mask written below says.
        if (!algum) {
            for (int i = 0; i < n; ++i) {
                if (QCheckBox *b = c.habilita.value(i))
                    b->setChecked(true);
                on[i] = true;
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        // The relay's status is updated for every sensor, and each sensor's temperature field is
        // enabled only while that sensor is on.
        rele_.statusSensor[i] = on[i] ? 1 : 0;
        if (QLineEdit *e = c.temperatura.value(i))
            e->setEnabled(on[i]);
        if (QCheckBox *s = ctx_.simulaSensor.value(i)) {
            // Some models keep the simulator box ticked when the sensor is switched off on the status page.
            if (!on[i] && (m_.desmarcaSimulador || porRadio))
                s->setChecked(false);
            s->setEnabled(on[i]);
        }
    }
    // The radio path passes its own flags, so the written mask follows the buttons.
    Habilita_Desabilita_Sensor(on);
}

void Edicao_Parametros::Habilita_Desabilita_Sensor(const QVector<bool> &habilitado)
{
    // With 3 sensors and flags on, off, on, the mask is 0b101 = 5. An all-zero mask becomes (1 <<
    // 3) - 1 = 7.
    int mascara = 0;
    for (int i = 0; i < m_.sensors && i < habilitado.size(); ++i)
        if (habilitado[i])
            mascara |= 1 << i;
    if (mascara == 0)
        mascara = (1 << m_.sensors) - 1;
    const int slot = m_.campos.stSen;
    // Written to the same slot index (no Indice_Escrita), and only when it differs from the slot's
    // value.
    if (mascara != valor(slot))
        escreve(slot, slot, mascara);
}

// ---------------------------------------------------------------- simulator switches
void Edicao_Parametros::Desabilita_Slider(int Sensor)
{
    QCheckBox *b = ctx_.simulaSensor.value(Sensor);
    auto *s = qobject_cast<QAbstractSlider *>(ctx_.simulaSlider.value(Sensor));
    // Does nothing when either widget is missing or the sensor is beyond the model's count.
    if (!b || !s || Sensor >= m_.sensors)
        return;
    if (!b->isChecked()) {
        s->setEnabled(false);
        if (ctx_.simulaTemperatura)
            ctx_.simulaTemperatura(Sensor, 0);
    } else {
        s->setEnabled(true);
        // The slider shows the raw temperature register less the model's offset: raw 300 with
        // offset 200 gives 100.
        s->setValue(valor(m_.campos.tempS1 + Sensor) - m_.tempOffset);
    }
}

// ---------------------------------------------------------------- wiring
void Edicao_Parametros::Conecta()
{
    const Controles_Tela &c = tela_.controles();
    const int device = m_.device;
    for (const Controle_Parametro &p : c.parametros) {
        const int slot = p.slot;
        switch (p.tipo) {
        case Controle_Parametro::Inteiro:
        case Controle_Parametro::Decimal:
            // Refusals are wired in addition to the spin-box signals below, since these boxes are
            // spin boxes too. A refused commit emits no editingFinished, so grava does not run for
            // it.
            if (auto *d = qobject_cast<Caixa_Decimal *>(p.controle))
                connect(d, &Caixa_Decimal::valorRecusado, this, [this, slot](const QString &m) { recusa(slot, m); });
            if (auto *i = qobject_cast<Caixa_Inteira *>(p.controle))
                connect(i, &Caixa_Inteira::valorRecusado, this, [this, slot](const QString &m) { recusa(slot, m); });
            if (auto *d = qobject_cast<QDoubleSpinBox *>(p.controle)) {
                // valueChanged marks the edit and editingFinished commits it; a refresh sets
                // values with signals blocked, so only user changes reach here.
                connect(d, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this, slot] { marca(slot); });
                connect(d, &QAbstractSpinBox::editingFinished, this, [this, slot] { grava(slot); });
            } else if (auto *i = qobject_cast<QSpinBox *>(p.controle)) {
                connect(i, QOverload<int>::of(&QSpinBox::valueChanged), this, [this, slot] { marca(slot); });
                connect(i, &QAbstractSpinBox::editingFinished, this, [this, slot] { grava(slot); });
            }
            break;
        case Controle_Parametro::Lista:
            // activated: the user's choice only, also of the item already shown.
            if (auto *cb = qobject_cast<QComboBox *>(p.controle))
                connect(cb, QOverload<int>::of(&QComboBox::activated), this, [this, slot] { escolhe(slot); });
            break;
        case Controle_Parametro::Bit:
            for (QRadioButton *b : {p.sim, p.nao}) {
                if (!b)
                    continue;
                // Radios on the sensor-status slot recompute all sensor enables; every other Bit
                // radio rebuilds the relay-logic word.
                if (slot == m_.campos.stSen)
                    connect(b, &QRadioButton::clicked, this, [this] { Status_Sensores(1); });
                else
                    connect(b, &QRadioButton::clicked, this, [this, device] { Logica_Dos_Reles(device); });
            }
            break;
        case Controle_Parametro::Nao_Zero:
            if (slot == m_.campos.exercicio) {
                for (QRadioButton *b : {p.sim, p.nao})
                    if (b)
                        connect(b, &QRadioButton::clicked, this, [this, device] { Set_Exercicio_ventilacao(device); });
            } else if (slot == m_.campos.resf) {
                // Each button names a state; a click on the state already in force changes nothing.
                if (p.sim)
                    connect(p.sim, &QRadioButton::clicked, this, [this, device, slot] {
                        // The "sim" button toggles only from 0; the "nao" button toggles only from
                        // nonzero.
                        if (valor(slot) == 0)
                            Set_Ventilacao_Forcada(device);
                    });
                if (p.nao)
                    connect(p.nao, &QRadioButton::clicked, this, [this, device, slot] {
                        if (valor(slot) != 0)
                            Set_Ventilacao_Forcada(device);
                    });
            }
            break;
        }
    }
    // Enable boxes take the status-page path (Opcao 0).
    for (QCheckBox *b : c.habilita)
        if (b)
            connect(b, &QCheckBox::clicked, this, [this] { Status_Sensores(0); });
    if (c.acaoVentilacao)
        connect(c.acaoVentilacao, &QAction::triggered, this, [this, device] { Set_Ventilacao_Forcada(device); });
    if (c.resfGR1)
        connect(c.resfGR1, &QPushButton::clicked, this, [this, device] { Set_Ventilacao_Forcada(device, 1); });
    if (c.resfGR2)
        connect(c.resfGR2, &QPushButton::clicked, this, [this, device] { Set_Ventilacao_Forcada(device, 2); });
    // Only sensors the model has get a simulator connection, even if more boxes are supplied.
    for (int n = 0; n < ctx_.simulaSensor.size() && n < m_.sensors; ++n)
        if (QCheckBox *b = ctx_.simulaSensor[n])
            connect(b, &QCheckBox::toggled, this, [this, n] { Desabilita_Slider(n); });
    // The reset button is found by an object name built from the model's code; a window without it
    // gets no reset wiring.
    if (auto *reset = tela_.findChild<QPushButton *>(QStringLiteral("pushButton_") + QLatin1String(m_.code) +
                                                     QStringLiteral("_Reset_Temp")))
        connect(reset, &QPushButton::clicked, this, [this, device] { Reset_Temperatura_Maxima(device); });
}
