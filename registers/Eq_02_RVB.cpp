// SPDX-License-Identifier: GPL-3.0-or-later
#include "Eq_02_RVB.h"

#include <iterator>

namespace {

// The RVB register map, in slot order. Columns as in Eq_01_RVA. EXERCICIO and
// PROTOCOLO sit in swapped places in the read and write tables.
const GrupoRegistros kGrupos[] = {
    {"ATA_S%1", 4, Read_RVB_ATA_S1, Write_RVB_ATA_S1, Address_RVB_ATA_S1, "ATA - Sensor %1",
     "Temperatura de alarme do sensor %1", true, 1400, true, true},
    {"HDA", 0, Read_RVB_HDA, Write_RVB_HDA, Address_RVB_HDA, "HDA - Histerese Alarme",
     "Histerese de retorno dos alarmes", true, 100, true, true},
    {"DTA_S%1", 4, Read_RVB_DTA_S1, Write_RVB_DTA_S1, Address_RVB_DTA_S1, "DTA - Sensor %1",
     "Temperatura de desligamento do sensor %1", true, 1500, true, true},
    {"TRD", 0, Read_RVB_TRD, Write_RVB_TRD, Address_RVB_TRD, "TRD - Retardo Deslig.",
     "Tempo de retardo para desligamento", true, 2, true, true},
    {"TAR_S%1", 4, Read_RVB_TAR_S1, Write_RVB_TAR_S1, Address_RVB_TAR_S1, "TAR - Sensor %1",
     "Temperatura de refrigeração do sensor %1", true, 900, true, true},
    {"HDR", 0, Read_RVB_HDR, Write_RVB_HDR, Address_RVB_HDR, "HDR - Histerese Refrig.",
     "Histerese de desligamento da refrigeração", true, 50, true, true},
    {"RESF", 0, Read_RVB_RESF, Write_RVB_RESF, Address_RVB_RESF, "RESF - Ventilacao Forcada",
     "Ventilação Forçada", true, 0, true, true},
    {"TEMP_S%1", 4, Read_RVB_TEMP_S1, Write_RVB_TEMP_S1, Address_RVB_TEMP_S1, "Temp. Sensor %1",
     "Temperatura Atual no sensor %1", false, 0, true, true},
    {"ST_SEN", 0, Read_RVB_ST_SEN, Write_RVB_ST_SEN, Address_RVB_ST_SEN, "Status - Sensores",
     "Status dos Sensores", true, 15, true, true},
    {"ST_ATA", 0, Read_RVB_ST_ATA, Write_RVB_ST_ATA, Address_RVB_ST_ATA, "Status - Alarmes",
     "Status dos Alarmes", false, 0, false, true},
    {"ST_PRE_DES", 0, Read_RVB_ST_PRE_DES, Write_RVB_ST_PRE_DES, Address_RVB_ST_PRE_DES,
     "Status - Contagem Deslig.", "Status de Contagem Desligamento", false, 0, false, true},
    {"ST_DTA", 0, Read_RVB_ST_DTA, Write_RVB_ST_DTA, Address_RVB_ST_DTA, "Status - Desligamento",
     "Status de Desligamento", false, 0, false, true},
    {"ST_TAR", 0, Read_RVB_ST_TAR, Write_RVB_ST_TAR, Address_RVB_ST_TAR, "Status - Ventilacao",
     "Status de Acioanemento da Ventilação", false, 0, false, true},
    {"ST_FALHA", 0, Read_RVB_ST_FALHA, Write_RVB_ST_FALHA, Address_RVB_ST_FALHA, "Status - Falhas",
     "Status de Falhas", false, 0, false, true},
    {"FIRMWARE", 0, Read_RVB_FIRMWARE, Write_RVB_FIRMWARE, Address_RVB_FIRMWARE, "Firmware",
     "Versão do FirmaWare", false, 0, false, false},
    {"LOR_RELE", 0, Read_RVB_LOR_RELE, Write_RVB_LOR_RELE, Address_RVB_LOR_RELE, "Logica do Rele",
     "Logica de Retorno dos Alarmes", true, 0, true, true},
    {"TEMP_MAX_S%1", 4, Read_RVB_TEMP_MAX_S1, Write_RVB_TEMP_MAX_S1, Address_RVB_TEMP_MAX_S1,
     "Temp. Max. Sensor %1", "Temperatura máxima atingida pelo sensor %1", false, 0, false, true},
    {"ADDRESS_ERS", 0, Read_RVB_ADDRESS_ERS, Write_RVB_ADDRESS_ERS, Address_RVB_ADDRESS_ERS,
     "Endereco de Rede", "Endereço de rede serial", true, 0, true, true},
    {"EXERCICIO", 0, Read_RVB_EXERCICIO, Write_RVB_EXERCICIO, Address_RVB_EXERCICIO,
     "Exercicio Ventilacao", "Exercício de ventilação", true, 0, true, true},
    {"PROTOCOLO", 0, Read_RVB_PROTOCOLO, Write_RVB_PROTOCOLO, Address_RVB_PROTOCOLO, "Protocolo",
     "Protocolo de Comunicação", true, 0, true, true},
    {"BAUDRATE", 0, Read_RVB_BAUDRATE, Write_RVB_BAUDRATE, Address_RVB_BAUDRATE, "Baud Rate",
     "Velocidade de Comunicação", true, 0, true, true},
    {"RASA", 0, Read_RVB_RASA, Write_RVB_RASA, Address_RVB_RASA, "Tipo Saida Analogica",
     "Tipo de saída analógica", true, 0, true, true},
    {"IOTC", 0, Read_RVB_IOTC, Write_RVB_IOTC, Address_RVB_IOTC, "Espelhamento Analogica",
     "Espelhamento saído analógica", true, 0, true, true},
    {"DSPT", 0, Read_RVB_DSPT, Write_RVB_DSPT, Address_RVB_DSPT, "Display",
     "Apresentação do display", true, 0, true, true},
};

// Line order of Address.RVB: the write table's order (PROTOCOLO before EXERCICIO).
const int kOrdemArquivo[] = {
    Read_RVB_ATA_S1, Read_RVB_ATA_S2, Read_RVB_ATA_S3, Read_RVB_ATA_S4, Read_RVB_HDA,
    Read_RVB_DTA_S1, Read_RVB_DTA_S2, Read_RVB_DTA_S3, Read_RVB_DTA_S4, Read_RVB_TRD,
    Read_RVB_TAR_S1, Read_RVB_TAR_S2, Read_RVB_TAR_S3, Read_RVB_TAR_S4, Read_RVB_HDR,
    Read_RVB_RESF, Read_RVB_TEMP_S1, Read_RVB_TEMP_S2, Read_RVB_TEMP_S3, Read_RVB_TEMP_S4,
    Read_RVB_ST_SEN, Read_RVB_ST_ATA, Read_RVB_ST_PRE_DES, Read_RVB_ST_DTA, Read_RVB_ST_TAR,
    Read_RVB_ST_FALHA, Read_RVB_FIRMWARE, Read_RVB_LOR_RELE, Read_RVB_TEMP_MAX_S1,
    Read_RVB_TEMP_MAX_S2, Read_RVB_TEMP_MAX_S3, Read_RVB_TEMP_MAX_S4, Read_RVB_ADDRESS_ERS,
    Read_RVB_PROTOCOLO, Read_RVB_EXERCICIO, Read_RVB_BAUDRATE, Read_RVB_RASA, Read_RVB_IOTC,
    Read_RVB_DSPT,
};

// The RVB window's parameter pages: settings on page 1, setpoints and cooling on page 2.
const Controle_Modelo kControles[] = {
    {1, Tipo_Controle::Bit, "S%1", Read_RVB_ST_SEN, 4},
    {1, Tipo_Controle::Lista, "DSPT", Read_RVB_DSPT, 0},
    {1, Tipo_Controle::Lista, "RASA", Read_RVB_RASA, 0},
    {1, Tipo_Controle::Lista, "OUC", Read_RVB_IOTC, 0},
    {1, Tipo_Controle::Lista, "Protocolo", Read_RVB_PROTOCOLO, 0},
    {1, Tipo_Controle::Lista, "BaudRate", Read_RVB_BAUDRATE, 0},
    {1, Tipo_Controle::Inteiro, "Address_RS485", Read_RVB_ADDRESS_ERS, 0},
    {2, Tipo_Controle::Decimal, "ATA_S%1", Read_RVB_ATA_S1, 4},
    {2, Tipo_Controle::Decimal, "HDA", Read_RVB_HDA, 0},
    {2, Tipo_Controle::Decimal, "DTA_S%1", Read_RVB_DTA_S1, 4},
    {2, Tipo_Controle::Inteiro, "TRD", Read_RVB_TRD, 0},
    {2, Tipo_Controle::Decimal, "TAR_S%1", Read_RVB_TAR_S1, 4},
    {2, Tipo_Controle::Decimal, "HDR", Read_RVB_HDR, 0},
    {2, Tipo_Controle::Nao_Zero, "EXER", Read_RVB_EXERCICIO, 0},
    {2, Tipo_Controle::Nao_Zero, "RESF", Read_RVB_RESF, 0},
    {2, Tipo_Controle::Bit, "Lor_RL%1", Read_RVB_LOR_RELE, 4},
};

// The RVB register map window, top to bottom (columns as in Eq_01_RVA).
const Linha_Mapa kMapa[] = {
    {1, "Temperatura de alarme do sensor %1", Formato_Mapa::Temperatura, Read_RVB_ATA_S1, true, nullptr, nullptr, nullptr, {}},
    {9, "Valor de Histerese do alarme", Formato_Mapa::Decimo, Read_RVB_HDA, false, nullptr, nullptr, nullptr, {}},
    {10, "Temperatura de desligamento do sensor %1", Formato_Mapa::Temperatura, Read_RVB_DTA_S1, true, nullptr, nullptr, nullptr, {}},
    {18, "Tempo de retardo para desligamento", Formato_Mapa::Bruto, Read_RVB_TRD, false, nullptr, nullptr, nullptr, {}},
    {19, "Temperatura de refrigeração do sensor %1", Formato_Mapa::Temperatura, Read_RVB_TAR_S1, true, nullptr, nullptr, nullptr, {}},
    {27, "Histerese de desligamento da refrigeração", Formato_Mapa::Decimo, Read_RVB_HDR, false, nullptr, nullptr, nullptr, {}},
    {28, "Registro - Ventilação forçada", Formato_Mapa::Bit0, Read_RVB_RESF, false, nullptr, nullptr, nullptr, {}},
    {29, "Temperatura medida pelo sensor %1", Formato_Mapa::Temperatura, Read_RVB_TEMP_S1, true, nullptr, nullptr, nullptr, {}},
    {42, "Status dos Sensores", Formato_Mapa::Bruto, Read_RVB_ST_SEN, false, nullptr, nullptr, "Sensor %1", {}},
    {45, "Status Alarme", Formato_Mapa::Bruto, Read_RVB_ST_ATA, false, nullptr, nullptr,
     "Alarme de temperatura alta no Sensor %1", {{{8, "Relé de Alarme de temperatura alta acionado"}}}},
    {46, "Status de Contagem para Desligamento", Formato_Mapa::Bruto, Read_RVB_ST_PRE_DES, false, nullptr, nullptr,
     "Contagem para Desligamento por Temperatura Alta do Sensor %1", {{{8, "Contagem de tempo para Desligamento acionado"}}}},
    {47, "Status dos Desligamentos", Formato_Mapa::Bruto, Read_RVB_ST_DTA, false, nullptr, nullptr,
     "Desligamento por temperatura alta Sensor %1", {{{8, "Desligamento por Temperatura Alta acionado"}}}},
    {48, "Status do Refrigerador", Formato_Mapa::Bruto, Read_RVB_ST_TAR, false, nullptr, nullptr,
     "Refrigerador acionado pelo Sensor %1",
     {{{4, "Refrigerador acionado pela ventilação forçada"}, {5, "Refrigerador acionado pelo exercício de ventilação"},
       {8, "Relé do Refrigerador acionado"}}}},
    {49, "Status de Falha", Formato_Mapa::Bruto, Read_RVB_ST_FALHA, false, nullptr, nullptr,
     "Falha de Leitura no Sensor %1", {{{8, "Falha de Sensor acionada"}}}},
};

} // namespace

// Same pattern as Modelo_RVA: the lambda fills the description once on the first call, and every
// call returns that one static object.
const Modelo_Rele &Modelo_RVB()
{
    static const Modelo_Rele m = [] {
        Modelo_Rele m;
        m.device = EQ_RVB;
        m.code = "RVB";
        // Four sensors: each %1 group in kGrupos has a count of 4, and the Bit controls S%1 and
        // Lor_RL%1 get four rows each.
        m.sensors = 4;
        m.base = Read_RVB;
        m.end = FIM_RVB_REGISTRO;
        Campos_Modelo &c = m.campos;
        c.ataS1 = Read_RVB_ATA_S1;
        c.hda = Read_RVB_HDA;
        c.dtaS1 = Read_RVB_DTA_S1;
        c.trd = Read_RVB_TRD;
        // tarS1, hdr and stTar fill the cooling roles the RVA leaves unset: cooling setpoints
        // TAR_S1 to TAR_S4 at registers 18 to 21, their hysteresis HDR at 26, and the cooling
        // status word ST_TAR at 47.
        c.tarS1 = Read_RVB_TAR_S1;
        c.hdr = Read_RVB_HDR;
        c.tempS1 = Read_RVB_TEMP_S1;
        c.maxS1 = Read_RVB_TEMP_MAX_S1;
        // ST_SEN starts at 15 in kGrupos, binary 1111: one set bit for each of the four S%1 bit
        // controls on this slot.
        c.stSen = Read_RVB_ST_SEN;
        c.stAta = Read_RVB_ST_ATA;
        c.stPreDes = Read_RVB_ST_PRE_DES;
        c.stDta = Read_RVB_ST_DTA;
        c.stTar = Read_RVB_ST_TAR;
        // bitForcada is a bit number, not a slot. Bit 4 of ST_TAR is the bit that kMapa's
        // register-48 row labels "Refrigerador acionado pela ventilação forçada".
        c.bitForcada = 4;
        c.stFalha = Read_RVB_ST_FALHA;
        // RESF sits at register 27, the number the RVA uses for RESET_TEMP. The map shows it with
        // the Bit0 format, and kControles edits it with a Nao_Zero control.
        c.resf = Read_RVB_RESF;
        c.firmware = Read_RVB_FIRMWARE;
        c.lorRele = Read_RVB_LOR_RELE;
        // EXERCICIO is register 51 and PROTOCOLO register 50; the file order below puts PROTOCOLO
        // first, matching those numbers.
        c.exercicio = Read_RVB_EXERCICIO;
        c.ers = Read_RVB_ADDRESS_ERS;
        c.dspt = Read_RVB_DSPT;
        c.rasa = Read_RVB_RASA;
        c.iotc = Read_RVB_IOTC;
        c.protocolo = Read_RVB_PROTOCOLO;
        c.baudrate = Read_RVB_BAUDRATE;
        // Five pairs, one for each Lista control in kControles: DSPT, RASA, IOTC (shown as OUC),
        // Protocolo and BaudRate. The RVA has only the last three, apart from RASA and IOTC.
        m.opcoes = {{{Read_RVB_DSPT, 2}, {Read_RVB_PROTOCOLO, 2}, {Read_RVB_BAUDRATE, 7}, {Read_RVB_RASA, 2},
                     {Read_RVB_IOTC, 5}}};
        // Versions 1.0 to 15.255, the major version in the high byte (6.0 reads 1536).
        m.firmwareMinimo = 0x0100;
        // As plain numbers, firmware words from 256 to 4095 are accepted.
        m.firmwareMaximo = 0x0FFF;

        m.defaultAddress = DEFAULT_ADDRESS_RVB;
        m.chaveEndereco = "Address-RVB";
        m.numeracaoPropria = true;
        m.logComunicacao = true;

        m.programa = {"Rele_RVB", "1.0.3", "/software/oficial/Rele_Rvb/", "Rele_RVB Updater",
                      "Você está executando a versão %1 a versão %2 está disponível. Gostaria de atualizar?"};
        // The fourth entry is null as on the RVA. The thirteenth, null on the RVA, names the
        // ventilation action here.
        m.janela = {"Display_RVB_V1_1", "tabWidget_Apresentacao_RVB", "action_Play_RVB", nullptr,
                    "action_Fechar", "action_Status", "action_Mapa", "actionComunicao_RVB",
                    "action_Grafico_RVB", "action_Simulador_RVB", "action_HomePage", "action_Sobre",
                    "action_Ventilacao_RVB", "lineEdit_St_NetWork_RVB", "lineEdit_St_Gateway_RVB",
                    "lineEdit_St_Equipamento_RVB", "comboBox_StatSuperRVB", "lineEdit_Status_RVB"};
        m.controles = kControles;
        m.nControles = std::size(kControles);
        m.falha = Falha_Sensor::Texto_Alarme;
        m.formularioSimulador = "Simulador_RVB";
        m.mascaraProtecao = 0xFF;
        m.mapaParametros = true;
        // gruposResfriamento, ventilacao, comandosLocais and fechaFamilia are assigned only for
        // the RVB; Modelo_RVA leaves them as Modelo_Rele's defaults.
        m.gruposResfriamento = 1;
        m.ventilacao = Ventilacao_Forcada::Alterna_Palavra;
        // The RVB's map has no RESET_TEMP slot, and its register 27 holds RESF, so Palavra_Resf is
        // set here in place of the RVA's Registro_Reset.
        m.resetMaxima = Reset_Maxima::Palavra_Resf;
        m.comandosLocais = true;
        m.fechaFamilia = true;
        m.temperaturasAoAbrir = true;
        m.historicoAoAbrir = true;

        // ANSI escape for green terminal text, against the RVA's cyan.
        m.cor = "\033[32m";
        m.grupos = kGrupos;
        m.nGrupos = std::size(kGrupos);
        // The RVA assigns no width, so its descriptions keep Modelo_Rele's default.
        m.larguraDescricao = 41;   // every RVB description is filled with blanks to 41 characters
        // Its 39 lines follow kOrdemArquivo, where PROTOCOLO comes before EXERCICIO even though
        // kGrupos has EXERCICIO first.
        m.arquivo = "Address.RVB";
        m.ordemArquivo = kOrdemArquivo;
        m.nOrdemArquivo = std::size(kOrdemArquivo);
        m.linhasMapa = kMapa;
        m.nLinhasMapa = std::size(kMapa);
        // The general map's RVB tab is the whole of kMapa, all 14 rows. No linhasMapaGeral is set,
        // so it keeps Modelo_Rele's default.
        m.nMapaGeralComum = std::size(kMapa);
        return m;
    }();
    return m;
}

// Each wrapper below forwards to the shared Modelos routine with the device tag EQ_RVB.
void Device_Address_Registry_RVB(int offset) { Aplica_Registros_Modelo(EQ_RVB, offset); }
void Configura_Endereco_RVB(int address) { Configura_Endereco_Modelo(EQ_RVB, address); }
void Configura_Valores_Iniciais_RVB() { Configura_Valores_Iniciais_Modelo(EQ_RVB); }
// The flag reaches Habilita_Leitura_Modelo unchanged: true turns reading on.
void Desabilita_leitura_RVB(bool enable) { Habilita_Leitura_Modelo(EQ_RVB, enable); }
void Configura_Sleep_RVB(double seconds) { Configura_Sleep_Modelo(EQ_RVB, seconds); }
void Configura_InterDevice_RVB(double seconds) { Configura_InterDevice_Modelo(EQ_RVB, seconds); }
void Configura_TimeOut_RVB(double seconds) { Configura_TimeOut_Modelo(EQ_RVB, seconds); }

// The address-file operations pass only EQ_RVB and return whatever the shared routines return.
QStringList List_Setup_Address_RVB() { return List_Setup_Address(EQ_RVB); }
bool Write_Address_Reg_RVB() { return Write_Address_Reg(EQ_RVB); }
void Configura_Comunicacao_Adrres_RVB() { Configura_Comunicacao_Adrres(EQ_RVB); }
void Init_Dir_Memoria_RVB() { Init_Dir_Memoria(EQ_RVB); }

// The RVB's start-up entry, with no work of its own beyond the shared initialisation.
void Inicializa_RVB() { Inicializa_Modelo(EQ_RVB); }
