// SPDX-License-Identifier: GPL-3.0-or-later
// The device window of one relay model: its run controls and its status bar
// connection field. The live display is drawn by Atualiza_tela_*.
#pragma once

#include "Mapa_RS485.h"

#include <QMainWindow>

class QAction;
class QLineEdit;
class QPushButton;

class Tela_Dispositivo : public QMainWindow {
    Q_OBJECT
public:
    explicit Tela_Dispositivo(const ModelInfo &model, QWidget *parent = nullptr);

    const ModelInfo &model() const { return model_; }

    // RVA and RVB: the checkable Play action (action_Play_RVA, action_Play_RVB).
    QAction *actionPlay() const { return actionPlay_; }
    // RVC: the start button (pushButtonStart_RVC).
    QPushButton *botaoStart() const { return botaoStart_; }
    // Connection field: lineEdit_St_NetWork_RVA / _RVB, lineEdit_Online_RVC.
    QLineEdit *campoRede() const { return campoRede_; }

    // Shows "On Line" in white on black or "Off Line" in white on red.
    void Mostra_Rede(bool online);

private:
    const ModelInfo &model_;
    QAction *actionPlay_ = nullptr;
    QPushButton *botaoStart_ = nullptr;
    QLineEdit *campoRede_ = nullptr;
};

extern const QString ESTILO_ON_LINE;    // white on black
extern const QString ESTILO_OFF_LINE;   // white on red
