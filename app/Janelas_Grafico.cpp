// SPDX-License-Identifier: GPL-3.0-or-later
// The graph windows of the application object: built once with their plots,
// opened from the device windows, and fed by the poll worker's Firebase
// history downloads.
#include "application.h"

#include "Defaut_Setup.h"
#include "Draw_Run_Plot.h"
#include "Warning_Exit.h"

void VisualizerApp::constroiGraficos()
{
    for (Janelas_Modelo &j : janelas_) {
        auto *plot = new Draw_Run_Plot(*j.modelo, com.config);
        plot->setLeituraAtual([this](int slot) { return !scan.Slot_Sem_Leitura_Atual(slot); });
        j.grafico = new Warning_Exit(*j.modelo, plot, FlagAtualizaDadosFirebase);
        j.grafico->setObjectName(QStringLiteral("Grafico_") + QString::fromLatin1(j.modelo->code));
    }
    // The worker fetched the Firebase history that a graph window asked for:
    // that window's plot reads the file, or says why it kept the old one (on
    // this thread, the signal is queued).
    connect(&scan, &ScanControl::historicoFirebase, this, [this](int device, const QString &motivo) {
        if (const Modelo_Rele *m = modeloOuNada(device))
            janelasDe(m->device).grafico->Historico_Firebase_Recebido(motivo);
    });
}

void VisualizerApp::Abre_Grafico_RV(int device)
{
    // Nothing to plot without a running scan: offer the relay's settings instead.
    if (!scan.Set_Scan_Equipamento.load()) {
        Show_Tela_Error_Comunicacao(device);
        return;
    }
    janelasDe(device).grafico->Abre_Grafico_RV(com.config.Get_Address_Modelo(device));
}
