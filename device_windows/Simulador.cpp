// SPDX-License-Identifier: GPL-3.0-or-later
#include "Simulador.h"

#include "Atualiza_Tela.h"
#include "Edicao_Parametros.h"
#include "Estado_Scan.h"
#include "Formularios_Modelo.h"
#include "Rele.h"
#include "device_forms.h"

#include <QAbstractSlider>
#include <QGridLayout>
#include <QLabel>
#include <QIcon>

#include <algorithm>
#include <vector>
#include <array>
#include <functional>

namespace {

// The status word and the setpoint of sensor 1 of each cooling group the model has.
struct Grupo_Ventilacao {
    int palavra;
    int setpointS1;
};

// Lists the three possible cooling groups, and the first two share tarS1 as their first setpoint.
// A group the model lacks has a negative word or setpoint, and the caller skips it.
std::array<Grupo_Ventilacao, 3> gruposVentilacao(const Campos_Modelo &c)
{
    return {{{c.stTar, c.tarS1}, {c.stTar1, c.tarS1}, {c.stTar2, c.tar2S1}}};
}

// Sets the bit at `liga`, clears it with `mascara` at `desliga`, otherwise leaves it.
int aplicaHisterese(int palavra, int bit, int mascara, bool liga, bool desliga)
{
    // Switching on wins when both conditions hold. Clearing keeps only the bits of mascara other
    // than bit. With mascara 0xFFFF, 0x0F and bit 0x2 give 0x0D; a narrower mascara also clears
    // every bit it lacks.
    if (liga)
        return palavra | bit;
    if (desliga)
        return palavra & (mascara ^ bit);
    return palavra;
}

} // namespace

void Simula_Acionamento(const Modelo_Rele &m)
{
    // Runs the same step over the model's relay on the standard site.
    Simula_Acionamento(Rele_Padrao(m.device));
}

void Simula_Acionamento(const Rele &r)
{
    const Modelo_Rele &m = *r.modelo;
    const Campos_Modelo &c = m.campos;
    // One consistent copy of the relay's slots, by the model's numbering; only
    // the status words are written back, to the relay's own slots.
    std::vector<int> v(static_cast<size_t>(r.fim() - r.base), 0);
    Read_Registro_RS485.readRange(r.base, r.fim(),
                                  [&v, &r](int i, const ReadSlot &s) { v[static_cast<size_t>(i - r.base)] = s.Value; });
    const auto val = [&v, &m](int slot) { return v[static_cast<size_t>(slot - m.base)]; };
    const auto temp = [&](int n) { return val(c.tempS1 + n); };

    // The alarm and trip words start from their present values, so a bit whose temperature lies
    // between its on and off thresholds keeps its state.
    int ata = val(c.stAta), dta = val(c.stDta);
    for (int n = 0; n < m.sensors; ++n) {
        const int sp = val(c.ataS1 + n);
        // An alarm bit sets at or above its setpoint and clears at or below the setpoint minus
        // hda. With setpoint 600 and hda 20, it sets at 600, clears at 580 and is left alone at
        // 590.
        ata = aplicaHisterese(ata, 1 << n, m.mascaraProtecao, temp(n) >= sp, temp(n) <= sp - val(c.hda));
    }
    for (int n = 0; n < m.sensors; ++n) {
        const int sp = val(c.dtaS1 + n);
        // A trip bit clears only strictly below the setpoint minus HISTERESE_DESLIGAMENTO. With
        // setpoint 700 it clears at 689 but not at 690.
        dta = aplicaHisterese(dta, 1 << n, m.mascaraProtecao, temp(n) >= sp, temp(n) < sp - HISTERESE_DESLIGAMENTO);
    }
    // The words go to the relay's own slots. The local copy stays as read, and the cooling step
    // below reads only its own words and setpoints from it.
    Read_Registro_RS485.setValue(r.slot(c.stAta), ata);
    Read_Registro_RS485.setValue(r.slot(c.stDta), dta);

    // Each cooling group uses its own word and setpoints with the hdr hysteresis and the full
    // 0xFFFF mask, so clearing touches only the sensor's bit. Only that group's word is written
    // back.
    for (const Grupo_Ventilacao &g : gruposVentilacao(c)) {
        if (g.palavra < 0 || g.setpointS1 < 0)
            continue;
        int tar = val(g.palavra);
        for (int n = 0; n < m.sensors; ++n) {
            const int sp = val(g.setpointS1 + n);
            tar = aplicaHisterese(tar, 1 << n, 0xFFFF, temp(n) >= sp, temp(n) <= sp - val(c.hdr));
        }
        Read_Registro_RS485.setValue(r.slot(g.palavra), tar);
    }
}

void Simula_Temperatura(int Device, int Sensor, int Value_Config, bool emScan)
{
    Rele *r = releOuNada(Device);
    const Modelo_Rele *m = r ? r->modelo : nullptr;
    if (!m || Sensor < 0 || Sensor >= m->sensors || m->campos.tempS1 < 0)
        return;
    // 0 gives the sensor back to its measurement and is sent as it is.
    const int raw = Value_Config == 0 ? 0 : Value_Config + m->tempOffset;
    const int slotModelo = m->campos.tempS1 + Sensor;
    const int slot = r->slot(slotModelo);
    // A model that simulates only while scanned queues the write only when emScan holds. The read
    // slot below is still set, so the window shows the value at once.
    if (emScan || !m->simulaSoEmScan) {
        // The value goes to the write slot that Indice_Escrita gives for the model's temperature
        // slot, mapped to this relay.
        Write_Registro_RS485.queue(r->slot(Indice_Escrita(slotModelo)), raw);
        r->atualiza = true;
    }
    // Switched off, the sensor's next reading is its measurement: a 0 here
    // would be shown as a temperature that nothing read.
    if (Value_Config != 0)
        Read_Registro_RS485.setValue(slot, raw);
}

namespace Altera_Valor_RVA {
void RVA_Sensor_1(int Value) { Simula_Temperatura(EQ_RVA, SENSOR1, Value, true); }
void RVA_Sensor_2(int Value) { Simula_Temperatura(EQ_RVA, SENSOR2, Value, true); }
void RVA_Sensor_3(int Value) { Simula_Temperatura(EQ_RVA, SENSOR3, Value, true); }
}
namespace Altera_Valor_RVB {
void RVB_Sensor_1(int Value) { Simula_Temperatura(EQ_RVB, SENSOR1, Value, true); }
void RVB_Sensor_2(int Value) { Simula_Temperatura(EQ_RVB, SENSOR2, Value, true); }
void RVB_Sensor_3(int Value) { Simula_Temperatura(EQ_RVB, SENSOR3, Value, true); }
void RVB_Sensor_4(int Value) { Simula_Temperatura(EQ_RVB, SENSOR4, Value, true); }
}

Tela_Simulador::Tela_Simulador(const Modelo_Rele &m, const Carregador_Imagem &carregador, QWidget *parent)
    : QDialog(parent)
{
    // A null loader falls back to loading each image from its file path.
    const Carregador_Imagem carrega = carregador ? carregador : [](const QString &p) { return QPixmap(p); };
    // The forms by name; the model's description says which one.
    const struct {
        const char *nome;
        std::function<QLabel *(Tela_Simulador &)> monta;
    } formularios[] = {
        {"Simulador_RVA", [](Tela_Simulador &t) {
             t.rva_ = std::make_unique<Ui_Simulador_RVA>();
             t.rva_->setupUi(&t);
             return t.rva_->label_RVA_Imagem_Simula;
         }},
        {"Simulador_RVB", [](Tela_Simulador &t) {
             t.rvb_ = std::make_unique<Ui_Simulador_RVB>();
             t.rvb_->setupUi(&t);
             return t.rvb_->label_RVB_Imagem_Simula;
         }},
    };
    QLabel *aviso = nullptr;
    bool montado = false;
    // A form is chosen by comparing each table name with the model's formularioSimulador. A match
    // builds the form into this dialog and returns its warning-image label.
    for (const auto &f : formularios) {
        if (qstrcmp(f.nome, m.formularioSimulador) != 0)
            continue;
        aviso = f.monta(*this);
        montado = true;
    }
    // Another model's dialog: the form its own files registered.
    if (!montado && Monta_Simulador_Modelo(m, this))
        aviso = findChild<QLabel *>(QStringLiteral("label_%1_Imagem_Simula").arg(QLatin1String(m.code)));
    if (aviso)
        aviso->setPixmap(carrega(QStringLiteral("Imagem/warning3.png")));
    setObjectName(QStringLiteral("Simulador_") + QLatin1String(m.code));
    setWindowIcon(QIcon(carrega(QStringLiteral("Imagem/logo_vellomar7.png"))));
    resize(340, 280);
}

Tela_Simulador::~Tela_Simulador() = default;

Tela_Simulador *Cria_Simulador(const Modelo_Rele &m, const Carregador_Imagem &carregador)
{
    // Only a model that names a simulator form gets a dialog. It is created without a parent.
    return m.formularioSimulador ? new Tela_Simulador(m, carregador) : nullptr;
}

void Conecta_Sliders(const Rele &rele, const QVector<QWidget *> &sliders, const std::atomic<bool> *emScan,
                     QObject *dono)
{
    const int device = rele.id;
    const Modelo_Rele &m = *rele.modelo;
    // Stops at whichever is shorter, the sliders or the sensors. A widget that is not a slider is
    // skipped, but its index still stands for its sensor, so later sliders keep their sensor
    // numbers.
    for (int n = 0; n < sliders.size() && n < m.sensors; ++n)
        if (auto *s = qobject_cast<QAbstractSlider *>(sliders[n])) {
            Mostra_Valor_Slider(s);
            // The connection's context is dono, so it ends when dono is destroyed. emScan is read
            // at each move, and a null pointer counts as not scanned.
            QObject::connect(s, &QAbstractSlider::valueChanged, dono, [device, n, emScan](int v) {
                Simula_Temperatura(device, n, v, emScan && emScan->load());
            });
        }
}

namespace {

// The grid, among `layout` and the layouts inside it, that holds `w` itself.
QGridLayout *gradeDe(QLayout *layout, QWidget *w)
{
    if (!layout)
        return nullptr;
    auto *grade = qobject_cast<QGridLayout *>(layout);
    // Depth first: the outer grid is checked before the layouts nested in it. Only a grid that
    // holds w directly matches.
    if (grade && grade->indexOf(w) >= 0)
        return grade;
    for (int i = 0; i < layout->count(); ++i)
        if (QGridLayout *g = gradeDe(layout->itemAt(i)->layout(), w))
            return g;
    return nullptr;
}

} // namespace

QLabel *Mostra_Valor_Slider(QAbstractSlider *slider)
{
    // A slider with no parent widget, or in no grid, gets no label.
    QGridLayout *grade = slider->parentWidget() ? gradeDe(slider->parentWidget()->layout(), slider) : nullptr;
    const int indice = grade ? grade->indexOf(slider) : -1;
    if (indice < 0)
        return nullptr;
    int linha = 0, coluna = 0, linhas = 0, colunas = 0;
    grade->getItemPosition(indice, &linha, &coluna, &linhas, &colunas);
    // The first free row under the slider's own column (its switch included).
    int livre = 0;
    // Every item that spans the slider's column counts, including items spanning several columns,
    // and livre ends one row past the lowest. Items in rows 0 to 2 of that column give livre 3.
    for (int i = 0; i < grade->count(); ++i) {
        int l = 0, c = 0, ls = 0, cs = 0;
        grade->getItemPosition(i, &l, &c, &ls, &cs);
        if (c <= coluna && coluna < c + cs)
            livre = std::max(livre, l + ls);
    }
    auto *valor = new QLabel(slider->parentWidget());
    // objectName() returns a copy, so replace leaves the slider's name alone.
    // verticalSlider_RVC_S1 becomes label_Valor_RVC_S1.
    valor->setObjectName(slider->objectName().replace(QStringLiteral("verticalSlider_"), QStringLiteral("label_Valor_")));
    // Room for the widest value, so the columns do not move as it changes.
    valor->setMinimumWidth(valor->fontMetrics().horizontalAdvance(Texto_Temperatura(slider->maximum())));
    valor->setAlignment(Qt::AlignCenter);
    grade->addWidget(valor, livre, coluna, Qt::AlignHCenter);
    const auto mostra = [valor](int v) { valor->setText(Texto_Temperatura(v)); };
    mostra(slider->value());
    QObject::connect(slider, &QAbstractSlider::valueChanged, valor, mostra);
    return valor;
}
