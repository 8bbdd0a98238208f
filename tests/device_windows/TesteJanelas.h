// SPDX-License-Identifier: GPL-3.0-or-later
// Base of the tests that drive the device windows through the application
// object: a fresh application in a scratch working directory, on the RS-485
// transport, whose scan loops poll nothing.
#pragma once

#include "Clock.h"
#include "Comunicacao.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "Port_Com_RS485.h"
#include "Tela_Dispositivo.h"
#include "TestSupport.h"
#include "application.h"

#include <QObject>
#include <QThread>
#include <QVector>

#include <memory>

// Write slots with a pending request.
inline QVector<int> pendentes()
{
    QVector<int> v;
    for (int i = 0; i < DEFAULT_MAX_REGISTRE; ++i)
        if (Write_Registro_RS485.flag(i))
            v << i;
    return v;
}

// Forgets every pending request (as if the poll worker had sent them).
inline void limpaEscritas()
{
    for (int i = 0; i < DEFAULT_MAX_REGISTRE; ++i)
        Write_Registro_RS485.modify(i, [](WriteSlot &w) { w.Flag = false; });
}

// A scan loop that polls nothing and runs until the scan ends.
inline void loopOcioso(ScanControl &s)
{
    while (s.Scan_Ativo())
        QThread::msleep(2);
}

class TesteJanelas : public QObject {
protected:
    std::unique_ptr<TempWorkDir> dir_;
    std::unique_ptr<Comunicacao> com_;   // built-in settings, no file
    std::unique_ptr<VisualizerApp> app_;

    void iniciaAplicacao()
    {
        dir_ = std::make_unique<TempWorkDir>();
        Mapa_RS485_Reset();
        com_ = std::make_unique<Comunicacao>();
        app_ = std::make_unique<VisualizerApp>(*com_);
        app_->scan.setLoops({loopOcioso, loopOcioso, loopOcioso});
    }

    void encerraAplicacao()
    {
        app_.reset();
        com_.reset();
        dir_.reset();
    }

    // The model polled and each of its slots read well just now, as the poll
    // worker leaves them: what the slots hold counts as current.
    void comoLido(int device)
    {
        const Modelo_Rele &m = modeloRele(device);
        app_->scan.Set_Scan_Equipamento = true;
        app_->scan.Scan_Modelo(device) = true;
        for (int n = m.base; n < m.end; ++n)
            app_->scan.log.marcaLeituraSlot(n, calvetra::now());
    }

    Tela_Dispositivo *tela(int device) { return app_->telaDe(device); }
    void atualiza(int device)
    {
        device == EQ_RVA ? app_->Atualiza_tela_RVA() : device == EQ_RVB ? app_->Atualiza_tela_RVB()
                                                                        : app_->Atualiza_tela_RVC();
    }
};
