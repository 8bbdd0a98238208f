// SPDX-License-Identifier: GPL-3.0-or-later
// Simulador: the temperature simulator. A slider forces one sensor's
// temperature: the value is queued for the relay's temperature register (a
// polled relay then reacts to it) and shown at once from the read slot. For a
// model that is not polled, the presentation timer runs a local copy of the
// relay's alarm, trip and cooling logic over the slots, so the window's
// indicators follow the forced temperatures without a relay.
//
// The RVA and RVB have a dialog each (built here from its form); the RVC's
// switches and sliders are in its window. GUI thread only.
#pragma once

#include "Tela_Dispositivo.h"

#include <QDialog>
#include <QVector>

#include <atomic>
#include <memory>

struct Rele;
class QAbstractSlider;
class QCheckBox;
class QLabel;
class QSlider;
class Ui_Simulador_RVA;
class Ui_Simulador_RVB;

// The trip bit of a sensor clears 1.0 °C below its setpoint.
constexpr int HISTERESE_DESLIGAMENTO = 10;

// One step of the off-line relay logic over the relay's read slots: every
// alarm bit, then every trip bit, then the cooling groups' bits. Comparisons
// are on the raw register values (the RVC's carry its offset on both sides).
void Simula_Acionamento(const Rele &rele);
// The same over the standard site's relay of the model.
void Simula_Acionamento(const Modelo_Rele &m);

// The setter of one sensor's forced temperature, for the relay whose key is
// Device (Rele::id; the model id for the standard site): Sensor 0-based (SENSOR1..),
// Value_Config the slider value in tenths of a degree, 0 to switch the
// sensor's simulation off; emScan: the model is polled now. A sensor the model
// has not is ignored.
void Simula_Temperatura(int Device, int Sensor, int Value_Config, bool emScan);

// The per-sensor setters of the RVA and RVB dialogs' sliders.
namespace Altera_Valor_RVA {
void RVA_Sensor_1(int Value);
void RVA_Sensor_2(int Value);
void RVA_Sensor_3(int Value);
}
namespace Altera_Valor_RVB {
void RVB_Sensor_1(int Value);
void RVB_Sensor_2(int Value);
void RVB_Sensor_3(int Value);
void RVB_Sensor_4(int Value);
}

// The simulator dialog of a model that has one (Tela_RVA_Simula, Tela_RVB_Simula).
class Tela_Simulador : public QDialog {
    Q_OBJECT
public:
    Tela_Simulador(const Modelo_Rele &m, const Carregador_Imagem &carregador, QWidget *parent = nullptr);
    ~Tela_Simulador() override;

    // The form of this dialog's model; the other is null.
    Ui_Simulador_RVA *App_Simula_RVA() const { return rva_.get(); }
    Ui_Simulador_RVB *App_Simula_RVB() const { return rvb_.get(); }

private:
    std::unique_ptr<Ui_Simulador_RVA> rva_;
    std::unique_ptr<Ui_Simulador_RVB> rvb_;
};

// The dialog of a model whose switches are not in its window, or nullptr.
Tela_Simulador *Cria_Simulador(const Modelo_Rele &m, const Carregador_Imagem &carregador);

// Each slider's movement runs the setter of its sensor; connected once, for
// the life of `dono`.
void Conecta_Sliders(const Rele &rele, const QVector<QWidget *> &sliders, const std::atomic<bool> *emScan,
                     QObject *dono);

// A label under the slider's column of its grid that shows the temperature it
// stands for ("28.5 ºC") and follows it; nullptr when the slider is in no grid.
QLabel *Mostra_Valor_Slider(QAbstractSlider *slider);
