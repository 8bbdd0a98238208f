// SPDX-License-Identifier: GPL-3.0-or-later
// Modelo_Rele: everything the program knows about one relay model, as one
// plain value per model (defined by the model modules Eq_01_RVA, Eq_02_RVB,
// Eq_03_RVC, or registered by another module) and reachable from the model
// id. Shared code reads its fields instead of asking which model it has in
// hand; a new window reads the same description instead of keeping a table
// of its own. What belongs to one relay being read (its address, slots and
// run-time state) is its Rele's.
#pragma once

#include "Estado_Scan.h"
#include "Mapa_RS485.h"
#include "Rele.h"

#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <vector>

// ---------------------------------------------------------------- display texts
extern const QString Registro_Falha_RV;   // "Falha"
extern const QString Mensagem_GR1_ON;     // "Ventilação GR1 - On "
extern const QString Mensagem_GR2_ON;     // "Ventilação GR2 - On "
extern const QString Mensagem_GR1_OFF;    // "Ventilação GR1 - Off"
extern const QString Mensagem_GR2_OFF;    // "Ventilação GR2 - Off"

// ---------------------------------------------------------------- register map data
// One quantity of a relay's register map, or a run of per-sensor quantities
// (sensores > 0) that are contiguous in the read table, the write table and the
// relay's register numbers. In the texts, "%1" stands for the sensor number.
struct GrupoRegistros {
    const char *nome;        // mnemonic, e.g. "ATA_S%1", "HDA"
    int sensores;            // 0: one quantity; n: sensors 1..n
    int leitura;             // read slot index (of sensor 1)
    int escrita;             // write slot index (of sensor 1)
    int registro;            // built-in register number (of sensor 1), counted from 0
    const char *rotulo;      // short label of the console text
    const char *descricao;   // "Msg-Log" description; nullptr: the slot keeps the template's
    bool setup;              // parameter register (saved in parameter map files)
    int valorInicial;        // value shown before the first read
    bool escrito;            // written by a window command or the temperature simulator
    bool textoEscrita;       // the write slot gets a console text
};

// Read slots of the quantities that shared code addresses by role; per-sensor
// ones name sensor 1. -1: the model has no such quantity.
struct Campos_Modelo {
    int ataS1 = -1, hda = -1, dtaS1 = -1, trd = -1, tarS1 = -1, tar2S1 = -1, hdr = -1;   // setpoints
    int tempS1 = -1, maxS1 = -1;                                                         // readings
    int stSen = -1, stAta = -1, stPreDes = -1, stDta = -1, stTar = -1, stTar1 = -1, stTar2 = -1,
        stFalha = -1;                                                                    // status words
    int bitForcada = -1;   // the bit of stTar that shows forced cooling (-1: none)
    int resf = -1, firmware = -1, resetTemp = -1, lorRele = -1, exercicio = -1;         // commands
    int ers = -1, dspt = -1, rasa = -1, iotc = -1, protocolo = -1, baudrate = -1;       // settings
};

// The highest item index a relay accepts for an option field.
struct Opcao_Maxima {
    int slot = -1;
    int maximo = -1;
};

// A control of the device window's parameter pages and the read slot it shows.
enum class Tipo_Controle {
    Inteiro,    // spin box: the value
    Decimal,    // double spin box: (value - offset) / 10
    Lista,      // combo box: the item whose index is the value
    Bit,        // radio pair: one bit of the slot
    Nao_Zero,   // radio pair: non-zero or zero
};
struct Controle_Modelo {
    int pagina;
    Tipo_Controle tipo;
    const char *nome;   // object name after "<kind>_<code>_"; with repeticoes, "%1" is 1..n
    int slot;
    int repeticoes;     // 0: one control; n: controls 1..n (Bit: bit k-1 of slot; others: slot + k - 1)
};

// Object names of the device window's controls that are not named by pattern
// (nullptr: the window has none).
struct Nomes_Janela {
    const char *formulario;   // the form the window is built from
    const char *paginas;      // the display tab widget
    const char *play, *start, *fechar, *status, *mapa, *comunicacao, *grafico, *simulador, *homePage,
        *sobre, *ventilacao;
    const char *rede, *gateway, *equipamento;   // connection fields of the status bar
    const char *seletor, *estatistica;          // statistics selector and its field
};

// How a temperature field shows a sensor whose failure bit is set.
enum class Falha_Sensor {
    Texto_Alarme,    // "Falha" in the alarm colours
    Texto_Amarelo,   // "Falha" in yellow on black
};

// What the window's forced-cooling command writes.
enum class Ventilacao_Forcada {
    Nenhuma,
    Alterna_Palavra,   // RESF toggles between 0 and 1 (one group)
    Bit_Por_Grupo,     // each group's bit of RESF flips
};

// What the window's maximum-temperature reset writes.
enum class Reset_Maxima {
    Nenhum,
    Registro_Reset,   // 4 to RESET_TEMP
    Palavra_Resf,     // 4 to RESF, keeping its forced-cooling bit
};

// ---------------------------------------------------------------- register map window rows
// How a map row shows its read slot's value.
enum class Formato_Mapa {
    Fixo,          // the row's fixed text, never a slot
    Decimo,        // value / 10, one decimal (hystereses)
    Temperatura,   // (value - tempOffset) / 10, one decimal
    Bruto,         // the integer value
    Bit0,          // "On" or "Off" by bit 0, no bit rows
};
// A bit row with its own text (not one per sensor).
struct Bit_Mapa {
    int bit = -1;                  // -1: none
    const char *descricao = nullptr;
};
// One row of a register map window, or one row per sensor (porSensor: the
// register number, the slot and "%1" in the text count up from sensor 1).
struct Linha_Mapa {
    int registro;                  // number in the register column until the first refresh
    const char *descricao;
    Formato_Mapa formato;
    int leitura;                   // read slot (of sensor 1); -1 for a fixed row
    bool porSensor;
    const char *fixo;              // text of a fixed row (nullptr: "0")
    const char *fixoBits;          // text of a fixed row's bit rows (nullptr: "Off")
    const char *bitSensor;         // bit rows 0 .. sensors-1, "%1" the sensor (nullptr: none)
    std::array<Bit_Mapa, 3> bits;  // further bit rows after the per-sensor ones
};

// The model's own entry program, which opens its device window directly and
// looks for a newer version of itself first.
struct Programa_Modelo {
    const char *nome = "";              // application name ("Rele_RVA")
    const char *versao = "";            // its version ("1.0.3")
    const char *pastaAtualizacao = "";  // its folder on the update server
    const char *tituloPergunta = "";    // title of the "update now?" question
    const char *textoPergunta = "";     // its text: %1 the running version, %2 the new one
};

struct Modelo_Rele {
    // Identity and slots.
    int device = 0;              // EQ_RVA, EQ_RVB, EQ_RVC
    const char *code = "";       // "RVA", "RVB", "RVC"
    int sensors = 0;             // 3, 4, 9
    // The slots of its description: a relay of the model holds them from its
    // own base on (Rele::slot). The standard site's relay sits at base.
    int base = 0;                // first slot
    int end = 0;                 // one past the last slot
    Campos_Modelo campos;
    int tempOffset = 0;          // added to temperatures and temperature setpoints (RVC: 1000)
    std::array<Opcao_Maxima, 5> opcoes{};
    // The range of its firmware word (empty when minimo > maximo: not known).
    // With its address register (campos.ers) reading its own address and its
    // option fields (opcoes) within their items, this tells the relay from
    // another device answering at its address.
    int firmwareMinimo = 1, firmwareMaximo = 0;

    // Communication.
    int defaultAddress = 0;
    const char *chaveEndereco = "";   // its address in the communication settings ("Address-RVA")
    // Started over RS-485, its register numbers are one higher unless the
    // settings name the older firmware; it keeps an on-line count and the
    // settings' current address follow it.
    bool numeracaoPropria = false;
    bool logComunicacao = false;      // its window shows the communication log

    // Device window and the program that opens it alone.
    Programa_Modelo programa{};
    Nomes_Janela janela{};
    const Controle_Modelo *controles = nullptr;
    std::size_t nControles = 0;
    Falha_Sensor falha = Falha_Sensor::Texto_Alarme;
    int gruposResfriamento = 0;       // cooling groups with a forced-cooling command
    Ventilacao_Forcada ventilacao = Ventilacao_Forcada::Nenhuma;
    Reset_Maxima resetMaxima = Reset_Maxima::Nenhum;
    bool painelFrente = false;        // a front panel with a display cycling through the sensors
    bool simuladorNaJanela = false;   // its simulator switches are in the window, not in a dialog
    const char *formularioSimulador = nullptr;   // the form of its simulator dialog (nullptr: none)
    // Its simulated temperature is sent to the relay only while it is polled,
    // and switching a sensor's simulation off leaves the shown value alone.
    bool simulaSoEmScan = false;
    // The off-line logic clears a sensor's alarm or trip bit with a mask this
    // wide (0xFF: the bits above the eighth go with it, as the relay does).
    int mascaraProtecao = 0xFFFF;
    // A sensor switched off on the status page also unticks its simulator box.
    bool desmarcaSimulador = true;
    // Over the Firebase gateway the forced cooling and the sensor switches are off.
    bool comandosLocais = false;
    // "&Fechar" hides the window and the windows opened from it.
    bool fechaFamilia = false;
    // Opening the window shows the temperatures the slots hold at once
    // (otherwise they wait for the next refresh).
    bool temperaturasAoAbrir = false;
    // Opening its graph window reloads the history plot (otherwise it shows
    // what it showed until "Atualizar").
    bool historicoAoAbrir = false;

    // Register map and address file.
    const char *cor = "";             // ANSI colour sequence of its console texts
    const GrupoRegistros *grupos = nullptr;
    std::size_t nGrupos = 0;
    int larguraDescricao = 0;         // descriptions padded with blanks to this width (0: as they are)
    // Register address file: name under Address_Reg and the order of its lines
    // as read slot indexes. Null / empty for a model without a file.
    const char *arquivo = nullptr;
    // Its setting registers can be saved to and opened from parameter map
    // files (folder "Rele_<code>", extension ".<code>").
    bool mapaParametros = false;
    const int *ordemArquivo = nullptr;
    std::size_t nOrdemArquivo = 0;

    // Register map windows: the rows of its own window; its tab of the
    // general window takes the first nMapaGeralComum of them, then the
    // linhasMapaGeral ones (RVB, RVC: all of them and nothing more).
    const Linha_Mapa *linhasMapa = nullptr;
    std::size_t nLinhasMapa = 0;
    std::size_t nMapaGeralComum = 0;
    const Linha_Mapa *linhasMapaGeral = nullptr;
    std::size_t nLinhasMapaGeral = 0;
};

// The descriptions, from the model modules.
const Modelo_Rele &Modelo_RVA();
const Modelo_Rele &Modelo_RVB();
const Modelo_Rele &Modelo_RVC();

// The model of EQ_RVA, EQ_RVB or EQ_RVC; any other id gives RVA.
const Modelo_Rele &modeloRele(int device);
// The model whose id is `device` (or of the relay whose key it is), or nullptr.
const Modelo_Rele *modeloOuNada(int device);
// The model of the relay that owns slot `index`, or nullptr.
const Modelo_Rele *modeloDoIndice(int index);
// The registry: RVA, RVB, RVC, then the models registered, in that order.
const std::vector<const Modelo_Rele *> &todosModelos();
// Adds a model to the registry (before the site is first used: the standard
// site has one relay of every model registered by then). Its id must be new.
void Registra_Modelo(const Modelo_Rele &modelo);
// Their ids (`device`), in the same order.
QList<int> todosDevices();
