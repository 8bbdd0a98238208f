// SPDX-License-Identifier: GPL-3.0-or-later
// Edicao_Parametros: the user's side of a device window's parameter controls.
// Each user action on a setpoint, option, sensor enable or command becomes one
// value for one relay register: the read slot takes it at once (the window
// shows it) and, while the relay is polled, a write request is queued for the
// poll worker; otherwise the change stays in the slot and the supervisor is
// told that parameters changed off line.
//
// Written once over the window's table of parameter controls
// (Controles_Tela::parametros). GUI thread only; connected to user signals
// only (editingFinished, activated, clicked, triggered), so a refresh, which
// sets controls with their signals blocked, never queues a write.
#pragma once

#include "Tela_Dispositivo.h"

#include <QObject>
#include <QVector>

#include <atomic>
#include <functional>

class QCheckBox;

// Write slot of a read slot: the same index except at the swapped pairs.
int Indice_Escrita(int leitura);

// Register value of a spin box value: T × 10 (+ offset for RVC temperatures),
// minutes or the number itself. -1 when it does not fit a 16-bit register.
int Codifica_Valor(const Controle_Parametro &p, double valor);

// What the editor reads besides the window.
struct Contexto_Edicao {
    const std::atomic<bool> *emScan = nullptr;   // Set_Scan_Equipamento_RVx
    // Per-sensor simulator check boxes (RVA, RVB: the simulator dialog's;
    // RVC: the window's own), greyed when their sensor is disabled.
    QVector<QCheckBox *> simulaSensor;
    QVector<QWidget *> simulaSlider;   // their sliders (QAbstractSlider)
    // The simulator's setter of one sensor's temperature (0-based sensor, value).
    std::function<void(int sensor, int valor)> simulaTemperatura;
    // Marks the window's relay as having parameters changed while not polled.
    std::function<void()> marcaAlteracao;
};

class Edicao_Parametros : public QObject {
    Q_OBJECT
public:
    // `rele`: the relay the window edits, of the window's model; every value
    // typed goes to its slots and its address only.
    Edicao_Parametros(Tela_Dispositivo &tela, Rele &rele, Contexto_Edicao contexto, QObject *parent = nullptr);

    // Connects every parameter control and command of the window; call once.
    void Conecta();

    // Handlers. Device is EQ_RVA, EQ_RVB or EQ_RVC and Sensor SENSOR1..SENSOR9;
    // a call for another model than the window's, or a sensor or field the
    // model has not, does nothing. Selec_* marks an edit, Grava_* commits it.
    void Selec_Config_Alarme(int Device, int Sensor);
    void Grava_Alteracao_Alarme(int Device, int Sensor);
    void Selec_Config_Histerese_ATA(int Device);
    void Grava_Alteracao_Histerese_ATA(int Device);
    void Selec_Config_Desligamento(int Device, int Sensor);
    void Grava_Alteracao_Desligamento(int Device, int Sensor);
    void Selec_Config_Tempo_DTA(int Device);
    void Grava_Alteracao_Tempo_DTA(int Device);
    void Selec_Config_Ventilacao(int Device, int Sensor, int Grupo = 1);
    void Grava_Alteracao_Ventilacao(int Device, int Sensor, int Grupo = 1);
    void Selec_Config_Histerese_TAR(int Device);
    void Grava_Alteracao_Histerese_TAR(int Device);
    void Select_Endereco_RS485(int Device);
    void Grava_Alteracao_Endereco_RS485(int Device);

    void Configura_Display(int Device);
    void Configura_Saida_Corrente(int Device);
    void Configura_Espelho_Corrente(int Device);
    void Configura_Protocolo(int Device);
    void Configura_BaudRate(int Device);

    void Logica_Dos_Reles(int Device);
    void Set_Exercicio_ventilacao(int Device);
    // RVB: toggles automatic / forced; RVC: toggles the group's bit (Grupo 1 or 2).
    void Set_Ventilacao_Forcada(int Device, int Grupo = 0);
    void Reset_Temperatura_Maxima(int Device);

    // Sensor enables from the status page's Enable boxes (Opcao 0) or the
    // configuration page's "Ligado" buttons (Opcao 1; RVA and RVB).
    void Status_Sensores(int Opcao);
    // Writes the enable mask to ST_SEN when it differs from the slot; all
    // sensors off becomes all on.
    void Habilita_Desabilita_Sensor(const QVector<bool> &habilitado);

    // A simulator sensor box changed: unticked, its slider is disabled and the
    // simulated temperature set to 0; ticked, the slider comes back at the
    // sensor's temperature.
    void Desabilita_Slider(int Sensor);

private:
    enum Campo { ATA, HDA, DTA, TRD, TAR, TAR2, HDR, ERS, DSPT, RASA, IOTC, PROTOCOLO, BAUDRATE };
    // Read slot of a field of the window's model, or -1.
    int slotDe(int device, Campo campo, int sensor = 0) const;
    // The spin box (or, with lista, the combo box) that shows a read slot.
    const Controle_Parametro *controleDe(int slot, bool lista = false) const;
    void marca(int slot);
    void grava(int slot);
    void recusa(int slot, const QString &motivo);
    void escolhe(int slot);
    // Highest item index the relay accepts for the option field at slot (-1: none).
    int maximoOpcao(int slot) const;
    // The read slot takes v; a write request while polled, an off-line edit otherwise.
    void aplica(int leitura, int v);
    // The read slot takes v and a write request is queued in any scan state.
    void escreve(int leitura, int escrita, int v);
    bool emScan() const;
    // Slots here are numbered as the model's description numbers them (the
    // controls' numbering); the relay's own slot of the tables is noRele(slot).
    int noRele(int slotModelo) const;
    int valor(int slot) const;

    Tela_Dispositivo &tela_;
    const Modelo_Rele &m_;
    Rele &rele_;   // the relay the window edits
    Contexto_Edicao ctx_;
};
