// SPDX-License-Identifier: GPL-3.0-or-later
#include "Modelo_Quarto.h"

#include "Formularios_Modelo.h"
#include "ui_Display_RQ6.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>

#include <iterator>

namespace {

// Each row describes one register group. Rows with a count of RQ6_SENSORES and a "%1" pattern
// stand for six consecutive slots starting at the given slot, numbered 1 to 6; for example,
// ATA_S%1 covers slots 123 to 128. Rows with a count of 0 are single registers.
const GrupoRegistros kGrupos[] = {
    {"ATA_S%1", RQ6_SENSORES, Read_RQ6_ATA_S1, Read_RQ6_ATA_S1, Address_RQ6_ATA_S1, "ATA - Sensor %1",
     "Temperatura de alarme do sensor %1", true, 1400, true, true},
    {"HDA", 0, Read_RQ6_HDA, Read_RQ6_HDA, Address_RQ6_HDA, "HDA - Histerese Alarme",
     "Histerese de retorno dos alarmes", true, 100, true, true},
    {"DTA_S%1", RQ6_SENSORES, Read_RQ6_DTA_S1, Read_RQ6_DTA_S1, Address_RQ6_DTA_S1, "DTA - Sensor %1",
     "Temperatura de desligamento do sensor %1", true, 1500, true, true},
    {"TRD", 0, Read_RQ6_TRD, Read_RQ6_TRD, Address_RQ6_TRD, "TRD - Retardo Deslig.",
     "Tempo de retardo para desligamento", true, 2, true, true},
    {"TEMP_S%1", RQ6_SENSORES, Read_RQ6_TEMP_S1, Read_RQ6_TEMP_S1, Address_RQ6_TEMP_S1, "Temp. Sensor %1",
     "Temperatura Atual no sensor %1", false, 0, true, true},
    {"ST_SEN", 0, Read_RQ6_ST_SEN, Read_RQ6_ST_SEN, Address_RQ6_ST_SEN, "Status - Sensores",
     "Status dos Sensores", true, 63, true, true},
    {"ST_ATA", 0, Read_RQ6_ST_ATA, Read_RQ6_ST_ATA, Address_RQ6_ST_ATA, "Status - Alarmes",
     "Status dos Alarmes", false, 0, false, true},
    {"ST_PRE_DES", 0, Read_RQ6_ST_PRE_DES, Read_RQ6_ST_PRE_DES, Address_RQ6_ST_PRE_DES,
     "Status - Contagem Deslig.", "Status de Contagem Desligamento", false, 0, false, true},
    {"ST_DTA", 0, Read_RQ6_ST_DTA, Read_RQ6_ST_DTA, Address_RQ6_ST_DTA, "Status - Desligamento",
     "Status de Desligamento", false, 0, false, true},
    {"ST_FALHA", 0, Read_RQ6_ST_FALHA, Read_RQ6_ST_FALHA, Address_RQ6_ST_FALHA, "Status - Falhas",
     "Status de Falhas", false, 0, false, true},
    {"FIRMWARE", 0, Read_RQ6_FIRMWARE, Read_RQ6_FIRMWARE, Address_RQ6_FIRMWARE, "Firmware",
     "Versão do FirmaWare", false, 0, false, false},
    {"TEMP_MAX_S%1", RQ6_SENSORES, Read_RQ6_TEMP_MAX_S1, Read_RQ6_TEMP_MAX_S1, Address_RQ6_TEMP_MAX_S1,
     "Temp. Max. Sensor %1", "Temperatura máxima atingida pelo sensor %1", false, 0, false, true},
    {"ADDRESS_ERS", 0, Read_RQ6_ADDRESS_ERS, Read_RQ6_ADDRESS_ERS, Address_RQ6_ADDRESS_ERS,
     "Endereco de Rede", "Endereço de rede serial", true, 0, true, true},
};

// Line order of its address file: the temperatures first.
const int kOrdemArquivo[] = {
    Read_RQ6_TEMP_S1, Read_RQ6_TEMP_S1 + 1, Read_RQ6_TEMP_S1 + 2, Read_RQ6_TEMP_S1 + 3,
    Read_RQ6_TEMP_S1 + 4, Read_RQ6_TEMP_S1 + 5, Read_RQ6_ATA_S1, Read_RQ6_HDA, Read_RQ6_DTA_S1,
    Read_RQ6_TRD, Read_RQ6_ST_SEN, Read_RQ6_ST_ATA, Read_RQ6_ST_PRE_DES, Read_RQ6_ST_DTA,
    Read_RQ6_ST_FALHA, Read_RQ6_FIRMWARE, Read_RQ6_ADDRESS_ERS,
};

// Its register map rows: temperatures and status words with a bit per sensor.
const Linha_Mapa kMapa[] = {
    {Address_RQ6_ATA_S1, "Temperatura de alarme do sensor %1", Formato_Mapa::Temperatura, Read_RQ6_ATA_S1, true,
     nullptr, nullptr, nullptr, {}},
    {Address_RQ6_TEMP_S1, "Temperatura medida pelo sensor %1", Formato_Mapa::Temperatura, Read_RQ6_TEMP_S1, true,
     nullptr, nullptr, nullptr, {}},
    {Address_RQ6_ST_SEN, "Registro - Status dos Sensores", Formato_Mapa::Bruto, Read_RQ6_ST_SEN, false, nullptr,
     nullptr, "Status do Sensor %1", {}},
    {Address_RQ6_ST_ATA, "Registro - Alarme de Temperatura Alta", Formato_Mapa::Bruto, Read_RQ6_ST_ATA, false,
     nullptr, nullptr, "Alarme de temperatura alta no Sensor %1", {}},
};

} // namespace

const Modelo_Rele &Modelo_RQ6()
{
    // The description is built once by an immediately invoked lambda, on the first call. The
    // registration below makes that call during static initialisation, so the same instance is
    // returned on every later call.
    static const Modelo_Rele m = [] {
        Modelo_Rele m;
        m.device = EQ_RQ6;
        m.code = "RQ6";
        m.sensors = RQ6_SENSORES;
        // The slot range is half open: 123 up to 156 gives 33 slots. That is 6 ATA + HDA + 6 DTA +
        // TRD + 6 TEMP + 6 status/firmware + 6 TEMP_MAX + ERS.
        m.base = Read_RQ6;
        m.end = FIM_RQ6;
        // Each field takes only the first slot of its group; the other sensors' slots follow it.
        Campos_Modelo &c = m.campos;
        c.ataS1 = Read_RQ6_ATA_S1;
        c.hda = Read_RQ6_HDA;
        c.dtaS1 = Read_RQ6_DTA_S1;
        c.trd = Read_RQ6_TRD;
        c.tempS1 = Read_RQ6_TEMP_S1;
        c.maxS1 = Read_RQ6_TEMP_MAX_S1;
        c.stSen = Read_RQ6_ST_SEN;
        c.stAta = Read_RQ6_ST_ATA;
        c.stPreDes = Read_RQ6_ST_PRE_DES;
        c.stDta = Read_RQ6_ST_DTA;
        c.stFalha = Read_RQ6_ST_FALHA;
        c.firmware = Read_RQ6_FIRMWARE;
        c.ers = Read_RQ6_ADDRESS_ERS;
        m.firmwareMinimo = 0x0100;
        m.firmwareMaximo = 0x0FFF;
        m.defaultAddress = DEFAULT_ADDRESS_RQ6;
        m.chaveEndereco = "Address-RQ6";
        // Only the form, tab, play action and two line-edit names are given. Every other position
        // in the list is null.
        m.janela = {"Display_RQ6", "tabWidget_RQ6", "action_Play_RQ6", nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "lineEdit_St_NetWork_RQ6", nullptr,
                    "lineEdit_St_Equipamento_RQ6", nullptr, nullptr};
        // This is the standard ANSI escape for a yellow foreground.
        m.cor = "\033[33m";
        // Each pointer refers to a namespace-scope array with static storage, so it stays valid
        // for the whole program. Because the counts come from std::size, adding a row to an array
        // updates its count without further edits.
        m.grupos = kGrupos;
        m.nGrupos = std::size(kGrupos);
        m.arquivo = "Address.RQ6";
        // The list has 17 entries: the six temperatures one by one, then only the first slot of
        // ATA and DTA.
        m.ordemArquivo = kOrdemArquivo;
        m.nOrdemArquivo = std::size(kOrdemArquivo);
        m.formularioSimulador = "Simulador_RQ6";
        m.linhasMapa = kMapa;
        m.nLinhasMapa = std::size(kMapa);
        return m;
    }();
    return m;
}

namespace {
// Its simulator dialog: a switch and a slider per sensor.
void montaSimulador(QDialog *dialogo)
{
    // The layout and every widget are created with the dialog as parent, so the dialog owns them
    // and deletes them.
    auto *grade = new QGridLayout(dialogo);
    auto *aviso = new QLabel(dialogo);
    aviso->setObjectName(QStringLiteral("label_RQ6_Imagem_Simula"));
    // The label takes row 0 and spans all six sensor columns.
    grade->addWidget(aviso, 0, 0, 1, RQ6_SENSORES);
    for (int n = 1; n <= RQ6_SENSORES; ++n) {
        auto *slider = new QSlider(Qt::Vertical, dialogo);
        slider->setObjectName(QStringLiteral("verticalSlider_RQ6_S%1").arg(n));
        // The value 10 to 2000 sets each slider's range.
        slider->setRange(10, 2000);
        auto *caixa = new QCheckBox(QStringLiteral("S%1").arg(n), dialogo);
        // The object names carry the sensor number from 1 to 6, for example checkBox_RQ6_S3, and
        // code that finds these widgets by name depends on that pattern.
        caixa->setObjectName(QStringLiteral("checkBox_RQ6_S%1").arg(n));
        // Sensor n goes in column n-1, with its slider on row 1 and its check box on row 2.
        grade->addWidget(slider, 1, n - 1);
        grade->addWidget(caixa, 2, n - 1);
    }
}

// The model module's registration, before main: the model, then its device
// window's and simulator dialog's forms. It has no statistics or map form:
// those windows are the plain ones built from its description.
const bool registrado = [] {
    // The model is registered before its forms. The forms are keyed by "RQ6", the same string as
    // the model's code.
    Registra_Modelo(Modelo_RQ6());
    Registra_Formulario("RQ6", Tipo_Formulario::Dispositivo, [](QMainWindow *janela) {
        // The generated Ui object is local, so only the widgets it creates on the window remain
        // once the lambda returns.
        Ui_Display_RQ6 ui;
        ui.setupUi(janela);
    });
    Registra_Formulario_Simulador("RQ6", montaSimulador);
    return true;
}();
} // namespace
