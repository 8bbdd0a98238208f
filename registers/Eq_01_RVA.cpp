// SPDX-License-Identifier: GPL-3.0-or-later
#include "Eq_01_RVA.h"

#include <iterator>

namespace {

// The RVA register map, in slot order (the register numbers are not sorted).
// Columns: mnemonic, sensors, read slot, write slot, register, console label,
// description, parameter, initial value, written by a command, write console text.
const GrupoRegistros kGrupos[] = {
    {"ATA_S%1", 3, Read_RVA_ATA_S1, Write_RVA_ATA_S1, Address_RVA_ATA_S1, "ATA - Sensor %1",
     "Temperatura de alarme do sensor %1", true, 1400, true, true},
    {"HDA", 0, Read_RVA_HDA, Write_RVA_HDA, Address_RVA_HDA, "HDA - Histerese Alarme",
     "Histerese de retorno dos alarmes", true, 100, true, true},
    {"DTA_S%1", 3, Read_RVA_DTA_S1, Write_RVA_DTA_S1, Address_RVA_DTA_S1, "DTA - Sensor %1",
     "Temperatura de desligamento do sensor %1", true, 1500, true, true},
    {"TRD", 0, Read_RVA_TRD, Write_RVA_TRD, Address_RVA_TRD, "TRD - Retardo Deslig.",
     "Tempo de retardo para desligamento", true, 2, true, true},
    {"TEMP_S%1", 3, Read_RVA_TEMP_S1, Write_RVA_TEMP_S1, Address_RVA_TEMP_S1, "Temp. Sensor %1",
     "Temperatura Atual no sensor %1", false, 0, true, true},
    {"ST_SEN", 0, Read_RVA_ST_SEN, Write_RVA_ST_SEN, Address_RVA_ST_SEN, "Status - Sensores",
     "Status dos Sensores", true, 7, true, true},
    {"ST_ATA", 0, Read_RVA_ST_ATA, Write_RVA_ST_ATA, Address_RVA_ST_ATA, "Status - Alarmes",
     "Status dos Alarmes", false, 0, false, true},
    {"ST_PRE_DES", 0, Read_RVA_ST_PRE_DES, Write_RVA_ST_PRE_DES, Address_RVA_ST_PRE_DES,
     "Status - Contagem Deslig.", "Status de Contagem Desligamento", false, 0, false, true},
    {"ST_DTA", 0, Read_RVA_ST_DTA, Write_RVA_ST_DTA, Address_RVA_ST_DTA, "Status - Desligamento",
     "Status de Desligamento", false, 0, false, true},
    {"ST_FALHA", 0, Read_RVA_ST_FALHA, Write_RVA_ST_FALHA, Address_RVA_ST_FALHA, "Status - Falhas",
     "Status de Falhas", false, 0, false, true},
    {"FIRMWARE", 0, Read_RVA_FIRMWARE, Write_RVA_FIRMWARE, Address_RVA_FIRMWARE, "Firmware",
     "Versão do FirmaWare", false, 0, false, false},
    {"RESET_TEMP", 0, Read_RVA_RESET_TEMP, Write_RVA_RESET_TEMP, Address_RVA_RESET_TEMP,
     "Reset Temp. Maxima", "Registro da reset Temperatura", false, 0, true, true},
    {"LOR_RELE", 0, Read_RVA_LOR_RELE, Write_RVA_LOR_RELE, Address_RVA_LOR_RELE, "Logica do Rele",
     "Logica de Retorno dos Alarmes", true, 0, true, true},
    {"TEMP_MAX_S%1", 3, Read_RVA_TEMP_MAX_S1, Write_RVA_TEMP_MAX_S1, Address_RVA_TEMP_MAX_S1,
     "Temp. Max. Sensor %1", "Temperatura máxima atingida pelo sensor%1", false, 0, false, true},
    {"ADDRESS_ERS", 0, Read_RVA_ADDRESS_ERS, Write_RVA_ADDRESS_ERS, Address_RVA_ADDRESS_ERS,
     "Endereco de Rede", "Endereço de rede serial", true, 0, true, true},
    {"PROTOCOLO", 0, Read_RVA_PROTOCOLO, Write_RVA_PROTOCOLO, Address_RVA_PROTOCOLO, "Protocolo",
     "Protocolo de Comunicação", true, 0, true, true},
    {"BAUDRATE", 0, Read_RVA_BAUDRATE, Write_RVA_BAUDRATE, Address_RVA_BAUDRATE, "Baud Rate",
     "Velocidade de Comunicação", true, 0, true, true},
    {"DSPT", 0, Read_RVA_DSPT, Write_RVA_DSPT, Address_RVA_DSPT, "Display",
     "Apresentação do display", true, 0, true, true},
};

// Line order of Address.RVA (not the slot order: RESET_TEMP comes after TRD).
const int kOrdemArquivo[] = {
    Read_RVA_ATA_S1, Read_RVA_ATA_S2, Read_RVA_ATA_S3, Read_RVA_HDA,
    Read_RVA_DTA_S1, Read_RVA_DTA_S2, Read_RVA_DTA_S3, Read_RVA_TRD,
    Read_RVA_RESET_TEMP, Read_RVA_TEMP_S1, Read_RVA_TEMP_S2, Read_RVA_TEMP_S3,
    Read_RVA_ST_SEN, Read_RVA_ST_ATA, Read_RVA_ST_PRE_DES, Read_RVA_ST_DTA,
    Read_RVA_ST_FALHA, Read_RVA_FIRMWARE, Read_RVA_LOR_RELE, Read_RVA_TEMP_MAX_S1,
    Read_RVA_TEMP_MAX_S2, Read_RVA_TEMP_MAX_S3, Read_RVA_ADDRESS_ERS, Read_RVA_PROTOCOLO,
    Read_RVA_BAUDRATE, Read_RVA_DSPT,
};

// The RVA window's parameter pages: settings on page 1, setpoints on page 2.
const Controle_Modelo kControles[] = {
    {1, Tipo_Controle::Bit, "S%1", Read_RVA_ST_SEN, 3},
    {1, Tipo_Controle::Lista, "DSPT", Read_RVA_DSPT, 0},
    {1, Tipo_Controle::Lista, "Protocolo", Read_RVA_PROTOCOLO, 0},
    {1, Tipo_Controle::Lista, "BaudRate", Read_RVA_BAUDRATE, 0},
    {1, Tipo_Controle::Inteiro, "Address_RS485", Read_RVA_ADDRESS_ERS, 0},
    {2, Tipo_Controle::Decimal, "ATA_S%1", Read_RVA_ATA_S1, 3},
    {2, Tipo_Controle::Decimal, "HDA", Read_RVA_HDA, 0},
    {2, Tipo_Controle::Decimal, "DTA_S%1", Read_RVA_DTA_S1, 3},
    {2, Tipo_Controle::Inteiro, "TRD", Read_RVA_TRD, 0},
    {2, Tipo_Controle::Bit, "Lor_RL%1", Read_RVA_LOR_RELE, 3},
};

// The RVA register map window, top to bottom. Columns: register, description,
// format, read slot, one row per sensor, fixed text, fixed bit text, per-sensor
// bit rows, further bit rows.
const Linha_Mapa kMapa[] = {
    {1, "Temperatura de alarme do sensor %1", Formato_Mapa::Temperatura, Read_RVA_ATA_S1, true, nullptr, nullptr, nullptr, {}},
    {9, "Valor de Histerese do alarme", Formato_Mapa::Decimo, Read_RVA_HDA, false, nullptr, nullptr, nullptr, {}},
    {10, "Temperatura de desligamento do sensor %1", Formato_Mapa::Temperatura, Read_RVA_DTA_S1, true, nullptr, nullptr, nullptr, {}},
    {18, "Tempo de retardo para desligamento", Formato_Mapa::Bruto, Read_RVA_TRD, false, nullptr, nullptr, nullptr, {}},
    {29, "Temperatura medida pelo sensor %1", Formato_Mapa::Temperatura, Read_RVA_TEMP_S1, true, nullptr, nullptr, nullptr, {}},
    {37, "Temperatura máxima atingida pelo sensor %1", Formato_Mapa::Fixo, -1, true, "0", nullptr, nullptr, {}},
    {42, "Registro - Status dos Sensores", Formato_Mapa::Bruto, Read_RVA_ST_SEN, false, nullptr, nullptr, "Status do Sensor %1", {}},
    {43, "Registro - Lógica de acionamento dos Relés", Formato_Mapa::Fixo, -1, false, "0", "Normal", nullptr,
     {{{0, "Lógica de acionamento do Relé alarme"}, {1, "Lógica de acionamento do Relé de desligamento"},
       {2, "Lógica de acionamento do Relé de falha"}}}},
    {45, "Registro - Alarme de Temperatura Alta", Formato_Mapa::Bruto, Read_RVA_ST_ATA, false, nullptr, nullptr,
     "Alarme de temperatura alta no Sensor %1", {{{8, "Relé de Alarme de temperatura alta acionado"}}}},
    {46, "Registro - Contagem para Desligamento", Formato_Mapa::Bruto, Read_RVA_ST_PRE_DES, false, nullptr, nullptr,
     "Contagem para Desligamento por Temperatura Alta do Sensor %1", {{{8, "Contagem de tempo para Desligamento acionado"}}}},
    {47, "Registro - Desligamento por Temperatura Alta", Formato_Mapa::Bruto, Read_RVA_ST_DTA, false, nullptr, nullptr,
     "Desligamento por temperatura alta Sensor %1", {{{8, "Desligamento por Temperatura Alta acionado"}}}},
    {49, "Registro - Falha de leitura dos Sensores", Formato_Mapa::Bruto, Read_RVA_ST_FALHA, false, nullptr, nullptr,
     "Falha de Leitura no Sensor %1", {{{8, "Falha de Sensor acionada"}}}},
    {50, "Endereço de rede serial", Formato_Mapa::Fixo, -1, false, "1", nullptr, nullptr, {}},
    {51, "Protocolo de Comunicação", Formato_Mapa::Fixo, -1, false, "ModBus", nullptr, nullptr, {}},
    {53, "Velocidade de Comunicação", Formato_Mapa::Fixo, -1, false, "9600", nullptr, nullptr, {}},
    {56, "Modo de apresentação do display", Formato_Mapa::Fixo, -1, false, "Scan", nullptr, nullptr, {}},
};
// The RVA tab of the general map window: the first five entries above
// (registers 01 to 31), then the status words with the RVB's texts.
constexpr std::size_t kMapaGeralComum = 5;
// Register numbers in these rows count from 1, one above the Address_RVA_ constants: ST_SEN at 41
// shows as 42 and ST_FALHA at 48 as 49. Unlike kMapa's rows for the same words, this table uses
// the shorter descriptions and the bit text "Sensor %1". It also leaves out the fixed rows 37 and
// 50 to 56 and the relay-logic row 43.
const Linha_Mapa kMapaGeral[] = {
    {42, "Status dos Sensores", Formato_Mapa::Bruto, Read_RVA_ST_SEN, false, nullptr, nullptr, "Sensor %1", {}},
    {45, "Status Alarme", Formato_Mapa::Bruto, Read_RVA_ST_ATA, false, nullptr, nullptr,
     "Alarme de temperatura alta no Sensor %1", {{{8, "Relé de Alarme de temperatura alta acionado"}}}},
    {46, "Status de Contagem para Desligamento", Formato_Mapa::Bruto, Read_RVA_ST_PRE_DES, false, nullptr, nullptr,
     "Contagem para Desligamento por Temperatura Alta do Sensor %1", {{{8, "Contagem de tempo para Desligamento acionado"}}}},
    {47, "Status dos Desligamentos", Formato_Mapa::Bruto, Read_RVA_ST_DTA, false, nullptr, nullptr,
     "Desligamento por temperatura alta Sensor %1", {{{8, "Desligamento por Temperatura Alta acionado"}}}},
    {49, "Status de Falha", Formato_Mapa::Bruto, Read_RVA_ST_FALHA, false, nullptr, nullptr,
     "Falha de Leitura no Sensor %1", {{{8, "Falha de Sensor acionada"}}}},
};

} // namespace

// Builds the RVA description once and returns the same object on every call. The arrays it points
// at are namespace-scope constants of this file, so those pointers stay valid for the whole run.
const Modelo_Rele &Modelo_RVA()
{
    // A function-local static set by an immediately invoked lambda: C++ runs the lambda once, on
    // the first call, and any thread calling at the same time waits until it has finished.
    static const Modelo_Rele m = [] {
        Modelo_Rele m;
        m.device = EQ_RVA;
        m.code = "RVA";
        m.sensors = 3;
        // base and end bound the RVA's read slots, from Read_RVA to FIM_RVA_REGISTRO;
        // kOrdemArquivo names 26 slots in that range, each once.
        m.base = Read_RVA;
        m.end = FIM_RVA_REGISTRO;
        // campos ties each role the shared code looks up, such as the first alarm setpoint or the
        // sensor status word, to an RVA read slot; the S1 entries name sensor 1's slot of a
        // three-sensor group. Roles the RVA lacks (tarS1, hdr, stTar, bitForcada, resf, exercicio,
        // rasa, iotc) are not assigned and stay as a default-constructed Campos_Modelo has them.
        Campos_Modelo &c = m.campos;
        c.ataS1 = Read_RVA_ATA_S1;
        c.hda = Read_RVA_HDA;
        c.dtaS1 = Read_RVA_DTA_S1;
        c.trd = Read_RVA_TRD;
        c.tempS1 = Read_RVA_TEMP_S1;
        c.maxS1 = Read_RVA_TEMP_MAX_S1;
        // ST_SEN starts at 7 in kGrupos, binary 111: one set bit for each of the three S%1 bit
        // controls that kControles places on this slot.
        c.stSen = Read_RVA_ST_SEN;
        c.stAta = Read_RVA_ST_ATA;
        c.stPreDes = Read_RVA_ST_PRE_DES;
        c.stDta = Read_RVA_ST_DTA;
        c.stFalha = Read_RVA_ST_FALHA;
        c.firmware = Read_RVA_FIRMWARE;
        c.resetTemp = Read_RVA_RESET_TEMP;
        c.lorRele = Read_RVA_LOR_RELE;
        c.ers = Read_RVA_ADDRESS_ERS;
        c.dspt = Read_RVA_DSPT;
        c.protocolo = Read_RVA_PROTOCOLO;
        c.baudrate = Read_RVA_BAUDRATE;
        // Each pair is a read slot and a number, here 2, 2 and 7. The three slots are exactly the
        // ones kControles shows as Lista controls: DSPT, Protocolo and BaudRate.
        m.opcoes = {{{Read_RVA_DSPT, 2}, {Read_RVA_PROTOCOLO, 2}, {Read_RVA_BAUDRATE, 7}}};
        // Versions 1.0 to 15.255, the major version in the high byte (6.0 reads 1536).
        m.firmwareMinimo = 0x0100;
        // As plain numbers the accepted range is 256 to 4095, so a firmware word of 255 or of 4096
        // (16.0) falls outside it.
        m.firmwareMaximo = 0x0FFF;

        m.defaultAddress = DEFAULT_ADDRESS_RVA;
        m.chaveEndereco = "Address-RVA";
        m.numeracaoPropria = true;
        m.logComunicacao = true;

        // The five strings are the program name, the version "1.0.3", a path, a window title and
        // the update prompt, whose %1 and %2 take the running and the available version, as the
        // prompt text reads.
        m.programa = {"Rele_RVA", "1.0.3", "/software/oficial/Rele_Rva/", "Relé RVA Updater",
                      "Você está executando a versão %1, a versão %2 está disponível. Gostaria de atualizar?"};
        // Object names of the RVA window's widgets and actions. The fourth and thirteenth entries
        // are null; the RVB puts action_Ventilacao_RVB in the thirteenth, so the RVA window names
        // no ventilation action.
        m.janela = {"Display_RVA_V1_1", "tabWidget_Apresentacao_RVA", "action_Play_RVA", nullptr,
                    "action_Fechar", "action_Status", "action_Mapa", "actionComunicao_RVA",
                    "action_Grafico_RVA", "action_Simulador_RVA", "action_HomePage", "action_Sobre", nullptr,
                    "lineEdit_St_NetWork_RVA", "lineEdit_St_Gateway_RVA", "lineEdit_St_Equipamento_RVA",
                    "comboBox_StatSuperRVA", "lineEdit_Status_RVA"};
        // Pointer and count go together; std::size takes the count from the array itself, so rows
        // added to kControles are counted without editing this line.
        m.controles = kControles;
        m.nControles = std::size(kControles);
        m.falha = Falha_Sensor::Texto_Alarme;
        m.formularioSimulador = "Simulador_RVA";
        // 0xFF covers the low eight bits, the same mask the RVB sets.
        m.mascaraProtecao = 0xFF;
        m.mapaParametros = true;
        // Register 27 is RESET_TEMP on the RVA but the RESF word on the RVB, which sets
        // Palavra_Resf here instead of Registro_Reset.
        m.resetMaxima = Reset_Maxima::Registro_Reset;
        // The RVB assigns nothing to desmarcaSimulador, leaving it as Modelo_Rele's default.
        m.desmarcaSimulador = false;   // the status page leaves the simulator box ticked
        m.temperaturasAoAbrir = true;
        m.historicoAoAbrir = true;

        // ANSI escape that turns the following terminal text cyan; the RVB uses green, "\033[32m",
        // so output of the two models can be told apart.
        m.cor = "\033[36m";
        // Every table here is handed over as a pointer plus a std::size count, so the two always
        // match the array they describe.
        m.grupos = kGrupos;
        m.nGrupos = std::size(kGrupos);
        // Lines of this file follow kOrdemArquivo, which puts RESET_TEMP on line nine, right after
        // TRD. In kGrupos' slot order RESET_TEMP is the eighteenth slot.
        m.arquivo = "Address.RVA";
        m.ordemArquivo = kOrdemArquivo;
        m.nOrdemArquivo = std::size(kOrdemArquivo);
        m.linhasMapa = kMapa;
        m.nLinhasMapa = std::size(kMapa);
        // kMapa's first five rows (registers 1, 9, 10, 18 and 29) head the general map's RVA tab,
        // followed by kMapaGeral's five status rows. The RVB instead sets this count to all 14 of
        // its kMapa rows and gives no separate table.
        m.nMapaGeralComum = kMapaGeralComum;
        m.linhasMapaGeral = kMapaGeral;
        m.nLinhasMapaGeral = std::size(kMapaGeral);
        return m;
    }();
    return m;
}

// Each wrapper below forwards to the shared Modelos routine with the device tag EQ_RVA, which
// selects the model the routine acts on.
void Device_Address_Registry_RVA(int offset) { Aplica_Registros_Modelo(EQ_RVA, offset); }
void Configura_Endereco_RVA(int address) { Configura_Endereco_Modelo(EQ_RVA, address); }
void Configura_Valores_Iniciais_RVA() { Configura_Valores_Iniciais_Modelo(EQ_RVA); }
// The flag reaches Habilita_Leitura_Modelo unchanged: true turns reading on, false turns it off.
void Desabilita_leitura_RVA(bool enable) { Habilita_Leitura_Modelo(EQ_RVA, enable); }
void Configura_Sleep_RVA(double seconds) { Configura_Sleep_Modelo(EQ_RVA, seconds); }
void Configura_InterDevice_RVA(double seconds) { Configura_InterDevice_Modelo(EQ_RVA, seconds); }
void Configura_TimeOut_RVA(double seconds) { Configura_TimeOut_Modelo(EQ_RVA, seconds); }

// The four address-file operations pass only the device tag; the list and the bool result come
// straight from the shared routines.
QStringList List_Setup_Address_RVA() { return List_Setup_Address(EQ_RVA); }
bool Write_Address_Reg_RVA() { return Write_Address_Reg(EQ_RVA); }
void Configura_Comunicacao_Adrres_RVA() { Configura_Comunicacao_Adrres(EQ_RVA); }
void Init_Dir_Memoria_RVA() { Init_Dir_Memoria(EQ_RVA); }

// The RVA's start-up entry; like the wrappers above, it adds no work of its own.
void Inicializa_RVA() { Inicializa_Modelo(EQ_RVA); }
