// SPDX-License-Identifier: GPL-3.0-or-later
#include "Eq_03_RVC.h"

#include <iterator>

namespace {

// The RVC register map, in slot order. Columns as in Eq_01_RVA. RVC slots keep
// the template's description and parameter flag, and its write slots keep the
// template's console text. Read slot 121 names no quantity (the firmware is read
// at 122 and written at 121).
const GrupoRegistros kGrupos[] = {
    {"ATA_S%1", 9, Read_RVC_ATA_S1, Write_RVC_ATA_S1, Address_RVC_ATA_S1, "ATA - Sensor %1",
     nullptr, true, 2400, true, false},
    {"HDA", 0, Read_RVC_HDA, Write_RVC_HDA, Address_RVC_HDA, "HDA - Histerese Alarme",
     nullptr, true, 100, true, false},
    {"DTA_S%1", 9, Read_RVC_DTA_S1, Write_RVC_DTA_S1, Address_RVC_DTA_S1, "DTA - Sensor %1",
     nullptr, true, 2500, true, false},
    {"TRD", 0, Read_RVC_TRD, Write_RVC_TRD, Address_RVC_TRD, "TRD - Retardo Deslig.",
     nullptr, true, 2, true, false},
    {"TAR1_S%1", 9, Read_RVC_TAR1_S1, Write_RVC_TAR1_S1, Address_RVC_TAR1_S1, "TAR1 - Sensor %1",
     nullptr, true, 1900, true, false},
    {"TAR2_S%1", 9, Read_RVC_TAR2_S1, Write_RVC_TAR2_S1, Address_RVC_TAR2_S1, "TAR2 - Sensor %1",
     nullptr, true, 1950, true, false},
    {"HDR", 0, Read_RVC_HDR, Write_RVC_HDR, Address_RVC_HDR, "HDR - Histerese Refrig.",
     nullptr, true, 50, true, false},
    {"RESF", 0, Read_RVC_RESF, Write_RVC_RESF, Address_RVC_RESF, "RESF - Ventilacao Forcada",
     nullptr, true, 0, true, false},
    {"ST_SEN", 0, Read_RVC_ST_SEN, Write_RVC_ST_SEN, Address_RVC_ST_SEN, "Status - Sensores",
     nullptr, true, 511, true, false},
    {"TEMP_S%1", 9, Read_RVC_TEMP_S1, Write_RVC_TEMP_S1, Address_RVC_TEMP_S1, "Temp. Sensor %1",
     nullptr, false, 0, true, false},
    {"ST_ATA", 0, Read_RVC_ST_ATA, Write_RVC_ST_ATA, Address_RVC_ST_ATA, "Status - Alarmes",
     nullptr, false, 0, false, false},
    {"ST_DTA", 0, Read_RVC_ST_DTA, Write_RVC_ST_DTA, Address_RVC_ST_DTA, "Status - Desligamento",
     nullptr, false, 0, false, false},
    {"ST_PRE_DES", 0, Read_RVC_ST_PRE_DES, Write_RVC_ST_PRE_DES, Address_RVC_ST_PRE_DES,
     "Status - Contagem Deslig.", nullptr, false, 0, false, false},
    {"ST_TAR1", 0, Read_RVC_ST_TAR1, Write_RVC_ST_TAR1, Address_RVC_ST_TAR1, "Status - Ventilacao GR1",
     nullptr, false, 0, false, false},
    {"ST_TAR2", 0, Read_RVC_ST_TAR2, Write_RVC_ST_TAR2, Address_RVC_ST_TAR2, "Status - Ventilacao GR2",
     nullptr, false, 0, false, false},
    {"ST_FALHA", 0, Read_RVC_ST_FALHA, Write_RVC_ST_FALHA, Address_RVC_ST_FALHA, "Status - Falhas",
     nullptr, false, 0, false, false},
    {"FIRMWARE", 0, Read_RVC_FIRMWARE, Write_RVC_FIRMWARE, Address_RVC_FIRMWARE, "Firmware",
     nullptr, false, 0, false, false},
};

// The RVC window's parameter pages: alarm (1), trip (2) and the two cooling groups (3).
const Controle_Modelo kControles[] = {
    {1, Tipo_Controle::Decimal, "ATA_S%1", Read_RVC_ATA_S1, 9},
    {1, Tipo_Controle::Decimal, "HDA", Read_RVC_HDA, 0},
    {2, Tipo_Controle::Decimal, "DTA_S%1", Read_RVC_DTA_S1, 9},
    {2, Tipo_Controle::Inteiro, "TRD", Read_RVC_TRD, 0},
    {3, Tipo_Controle::Decimal, "TAR1_S%1", Read_RVC_TAR1_S1, 9},
    {3, Tipo_Controle::Decimal, "TAR2_S%1", Read_RVC_TAR2_S1, 9},
    {3, Tipo_Controle::Decimal, "HDR", Read_RVC_HDR, 0},
};

// The RVC register map window, top to bottom (columns as in Eq_01_RVA).
const Linha_Mapa kMapa[] = {
    {0, "Temperatura de alarme do sensor %1", Formato_Mapa::Temperatura, Read_RVC_ATA_S1, true, nullptr, nullptr, nullptr, {}},
    {9, "Valor de Histerese do alarme", Formato_Mapa::Decimo, Read_RVC_HDA, false, nullptr, nullptr, nullptr, {}},
    {10, "Temperatura de desligamento do sensor %1", Formato_Mapa::Temperatura, Read_RVC_DTA_S1, true, nullptr, nullptr, nullptr, {}},
    {19, "Tempo de retardo para desligamento", Formato_Mapa::Bruto, Read_RVC_TRD, false, nullptr, nullptr, nullptr, {}},
    {20, "Temperatura de acionamento do 1º grupo de ventilação do sensor %1", Formato_Mapa::Temperatura, Read_RVC_TAR1_S1,
     true, nullptr, nullptr, nullptr, {}},
    {29, "Temperatura de acionamento do 2º grupo de ventilação do sensor %1", Formato_Mapa::Temperatura, Read_RVC_TAR2_S1,
     true, nullptr, nullptr, nullptr, {}},
    {38, "Valor de Histerese da ventilação", Formato_Mapa::Decimo, Read_RVC_HDR, false, nullptr, nullptr, nullptr, {}},
    {39, "Registro - Ventilação forçada", Formato_Mapa::Bruto, Read_RVC_RESF, false, nullptr, nullptr, nullptr,
     {{{0, "Ventilação Grupo 1"}, {1, "Ventilação Grupo 2"}}}},
    {40, "Status dos Sensores", Formato_Mapa::Bruto, Read_RVC_ST_SEN, false, nullptr, nullptr, "Sensor %1", {}},
    {100, "Temperatura medida pelo sensor %1", Formato_Mapa::Temperatura, Read_RVC_TEMP_S1, true, nullptr, nullptr, nullptr, {}},
    {120, "Status Alarme", Formato_Mapa::Bruto, Read_RVC_ST_ATA, false, nullptr, nullptr,
     "Alarme de temperatura alta no Sensor %1", {{{15, "Relé de Alarme de temperatura alta acionado"}}}},
    {121, "Status de Contagem para Desligamento", Formato_Mapa::Bruto, Read_RVC_ST_PRE_DES, false, nullptr, nullptr,
     "Contagem para Desligamento por Temperatura Alta do Sensor %1", {{{15, "Contagem de tempo para Desligamento acionado"}}}},
    {122, "Status dos Desligamentos", Formato_Mapa::Bruto, Read_RVC_ST_DTA, false, nullptr, nullptr,
     "Desligamento por temperatura alta Sensor %1", {{{15, "Desligamento por Temperatura Alta acionado"}}}},
    {123, "Status do 1° Grupo de Ventilação", Formato_Mapa::Bruto, Read_RVC_ST_TAR1, false, nullptr, nullptr,
     "1° Grupo de Ventilação acionado pelo Sensor %1", {{{15, "1° Grupo de Ventilação acionado"}}}},
    {124, "Status do 2° Grupo de Ventilação", Formato_Mapa::Bruto, Read_RVC_ST_TAR2, false, nullptr, nullptr,
     "2° Grupo de Ventilação acionado pelo Sensor %1", {{{15, "2° Grupo de Ventilação acionado"}}}},
    {125, "Status de Falha", Formato_Mapa::Bruto, Read_RVC_ST_FALHA, false, nullptr, nullptr,
     "Falha de Leitura no Sensor %1", {{{15, "Relé de Falha Acionado"}}}},
};

} // namespace

// Builds the RVC description once and hands out the same object on every call; as a function-local
// static, C++11 guarantees its initialisation runs exactly once even when the first calls race
// between threads, and the reference stays valid until the program ends.
const Modelo_Rele &Modelo_RVC()
{
    // The immediately invoked lambda fills a local copy and returns it, so the static is only ever
    // seen fully built and is const from then on.
    static const Modelo_Rele m = [] {
        Modelo_Rele m;
        m.device = EQ_RVC;
        m.code = "RVC";
        // Nine sensors, matching the count of 9 in the per-sensor rows of kGrupos and kControles
        // and the S1..S9 constants of each run.
        m.sensors = 9;
        // The model's slot range is [base, end): 65 up to but not including 123, so 58 slots. It
        // includes read slot 121, which names no quantity, and read slot 122, where the firmware
        // is read.
        m.base = Read_RVC;
        m.end = FIM_RVC_REGISTRO;
        // Each per-sensor field holds the S1 slot of its run, and that run's other slots follow
        // contiguously in Mapa_RS485.h: ATA S1 is 65, so ATA S5 is 65 + 4 = 69 and ATA S9 is 73.
        Campos_Modelo &c = m.campos;
        c.ataS1 = Read_RVC_ATA_S1;
        c.hda = Read_RVC_HDA;
        c.dtaS1 = Read_RVC_DTA_S1;
        c.trd = Read_RVC_TRD;
        // tarS1 takes the first cooling group's run (85..93) and tar2S1 the second's (94..102).
        // Both are filled because gruposResfriamento below is 2.
        c.tarS1 = Read_RVC_TAR1_S1;
        c.tar2S1 = Read_RVC_TAR2_S1;
        c.hdr = Read_RVC_HDR;
        c.tempS1 = Read_RVC_TEMP_S1;
        c.stSen = Read_RVC_ST_SEN;
        c.stAta = Read_RVC_ST_ATA;
        // stPreDes is 117 and stDta is 116, because the RVC reports its trip word before its
        // countdown word. The field order here does not follow slot order.
        c.stPreDes = Read_RVC_ST_PRE_DES;
        c.stDta = Read_RVC_ST_DTA;
        c.stTar1 = Read_RVC_ST_TAR1;
        c.stTar2 = Read_RVC_ST_TAR2;
        c.stFalha = Read_RVC_ST_FALHA;
        c.resf = Read_RVC_RESF;
        m.tempOffset = 1000;

        // DEFAULT_ADDRESS_RVC is 7, the same number as EQ_RVC and ADDRESS_RVC.
        m.defaultAddress = DEFAULT_ADDRESS_RVC;
        m.chaveEndereco = "Address-RVC";

        // Five strings, filled in declaration order. The last one carries two placeholders, %1 and
        // %2, which are filled by whatever code formats this message.
        m.programa = {"Rele_RVC", "1.0.0", "/software/oficial/Rele_Rvc/", "Rele_RVC Updater",
                      "Você está executando a versão %1 a versão %2 está disponível. Gostaria de atualizar?"};
        // Widget names are matched to the fields by position in the aggregate, so an entry must
        // never be dropped or moved. Each nullptr marks a widget this window lacks.
        m.janela = {"Display_RVC_V1_0", "tabWidget_RVC_Indicao", nullptr, "pushButtonStart_RVC",
                    "action_Fechar_RVC", "action_Status_RVC", "action_Mapa_RVC", "action_Comunicacao_RVC",
                    "action_Grafico_RVC", nullptr, "action_HomePage_RVC", "action_Sobre_RVC", nullptr,
                    "lineEdit_Online_RVC", nullptr, nullptr, "comboBox_StatSuperRVC", "lineEdit_Status_RVC"};
        m.controles = kControles;
        // std::size is evaluated at compile time, so a row added to kControles updates this count,
        // 7 today, without another edit. The same holds for nGrupos and nLinhasMapa below.
        m.nControles = std::size(kControles);
        m.falha = Falha_Sensor::Texto_Amarelo;
        // Two groups, matching the TAR1 and TAR2 runs and the two status words ST_TAR1 and
        // ST_TAR2.
        m.gruposResfriamento = 2;
        // One bit per group in the RESF register: kMapa's row for slot 104 names bit 0 as group 1
        // and bit 1 as group 2.
        m.ventilacao = Ventilacao_Forcada::Bit_Por_Grupo;
        m.painelFrente = true;
        m.simuladorNaJanela = true;
        m.simulaSoEmScan = true;

        // An ANSI escape sequence that switches console text to magenta.
        m.cor = "\033[35m";
        // kGrupos has 17 rows, and 4 of them expand per sensor (count 9), so the %1 in their names
        // stands for the sensor number.
        m.grupos = kGrupos;
        m.nGrupos = std::size(kGrupos);
        m.linhasMapa = kMapa;
        m.nLinhasMapa = std::size(kMapa);
        // Set to the full row count, 16, the same as nLinhasMapa, so no RVC map row falls outside
        // this count.
        m.nMapaGeralComum = std::size(kMapa);
        return m;
    }();
    return m;
}

// Each forwarder below passes EQ_RVC (7) to the generic per-model routine, so the RVC behaves
// exactly as that routine does for any model id.
void Configura_Endereco_RVC(int address) { Configura_Endereco_Modelo(EQ_RVC, address); }
void Configura_Valores_Iniciais_RVC() { Configura_Valores_Iniciais_Modelo(EQ_RVC); }
// The flag is passed through unchanged to Habilita_Leitura_Modelo, so true enables reading.
void Desabilita_leitura_RVC(bool enable) { Habilita_Leitura_Modelo(EQ_RVC, enable); }
void Configura_Sleep_RVC(double seconds) { Configura_Sleep_Modelo(EQ_RVC, seconds); }
void Configura_InterDevice_RVC(double seconds) { Configura_InterDevice_Modelo(EQ_RVC, seconds); }
void Configura_TimeOut_RVC(double seconds) { Configura_TimeOut_Modelo(EQ_RVC, seconds); }

// Runs the generic per-model initialisation for EQ_RVC.
void Inicializa_RVC() { Inicializa_Modelo(EQ_RVC); }
