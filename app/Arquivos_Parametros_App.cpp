// SPDX-License-Identifier: GPL-3.0-or-later
// The device windows' parameter-file menu entries ("&Salvar arquivo de
// parâmetros..", "&Abrir arquivo de parâmetros..", "&Gravar parâmetros ...")
// and where their outcome is told: the model's status bar and, when something
// was not done, a message box that does not block the windows.
#include "application.h"

#include "Arquivo_Parametros.h"
#include "Tela_Dispositivo.h"

#include <QAction>
#include <QMessageBox>
#include <QStatusBar>

void VisualizerApp::constroiArquivosParametros()
{
    arquivoParametros = std::make_unique<Arquivo_Parametros>(scan);
    arquivoParametros->informa = [this](int device, const QString &texto, bool alerta) {
        Tela_Dispositivo *tela = telaDe(device);
        tela->statusBar()->showMessage(texto, 30000);
        if (!alerta)
            return;
        auto *caixa = new QMessageBox(QMessageBox::Warning, QStringLiteral("Arquivo de parâmetros"), texto,
                                      QMessageBox::Ok, tela);
        caixa->setAttribute(Qt::WA_DeleteOnClose);
        caixa->setObjectName(QStringLiteral("Aviso_Arquivo_Parametros"));
        caixa->show();
    };
}

void VisualizerApp::Open_Mapa_Registrador(int device, int Opcao)
{
    arquivoParametros->Open_Mapa_Registrador(device, Opcao);
    // Written into a scan that runs: the relay was switched on in it.
    if (scan.Set_Scan_Equipamento.load() && scanDe(device).load())
        mostraLido(device);
}
