// SPDX-License-Identifier: GPL-3.0-or-later
// Status bars of the device windows: the caption labels (Label_divers_RV) and
// the builders that put the connection, status-word and statistics fields of
// one relay model into its window's status bar.
#pragma once

#include <QPointer>

#include <array>

class QLabel;
class QMainWindow;
class QStatusBar;

// One caption label per status-bar text. A label can sit in one status bar
// only, so every window gets a holder of its own. Labels that were never put
// into a status bar are deleted with the holder; placed ones belong to their
// status bar.
class Label_divers_RV {
public:
    enum Rotulo {
        NetWork,
        Gateway,
        Equipamento,
        Alarme,
        Cont_Desligamento,
        Desligamento,
        Falha,
        TAR_Gr1,
        TAR_Gr2,
        Total_Rotulos
    };

    Label_divers_RV();
    ~Label_divers_RV();
    Label_divers_RV(const Label_divers_RV &) = delete;
    Label_divers_RV &operator=(const Label_divers_RV &) = delete;

    QLabel *label(Rotulo rotulo) const;
    static QString texto(Rotulo rotulo);

private:
    std::array<QPointer<QLabel>, Total_Rotulos> labels_;
};

// Builds the model's status bar into its window (statusBar_RVA, _RVB, _RVC),
// whole for messages, and the row of status fields just above it (a toolbar
// named after the bar with "_Campos"), right-aligned, left to right. Every
// field is a read-only QLineEdit found by its object name:
//   RVA, RVB: lineEdit_St_NetWork_, lineEdit_St_Gateway_, lineEdit_St_Equipamento_
//             (connection fields), comboBox_StatSuper, lineEdit_Status_
//   RVC:      lineEdit_Online_RVC (connection field), lineEdit_RVC_Status_ATA,
//             _Pre_DTA, _DTA, _Falha, _TAR1, _TAR2, comboBox_StatSuperRVC,
//             lineEdit_Status_RVC
// Connection fields start as "Off Line" in white on red; the others start empty.
// The statistics selector lists "Msg. Tx", "Msg. Rx", "Msg Erro", "% Rx",
// "% Erro" with the first selected.
QStatusBar *Monta_Barra_Status_RVA(QMainWindow *janela);
QStatusBar *Monta_Barra_Status_RVB(QMainWindow *janela);
QStatusBar *Monta_Barra_Status_RVC(QMainWindow *janela);
