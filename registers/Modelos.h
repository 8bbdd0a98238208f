// SPDX-License-Identifier: GPL-3.0-or-later
// Operations shared by the three relay models, driven by their descriptions
// (Modelo_Rele). The per-model entry points (Eq_01_RVA, Eq_02_RVB, Eq_03_RVC)
// are thin wrappers around these.
#pragma once

#include "Modelo_Rele.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

// ---------------------------------------------------------------- register map data
// One quantity, expanded from its group.
struct RegistroModelo {
    QString nome;            // "ATA_S1"
    int leitura;
    int escrita;
    int registro;            // built-in register number
    QString rotulo;
    QString descricao;       // padded as the model wants; empty: none
    bool temDescricao;
    bool setup;
    int valorInicial;
    bool escrito;
    bool textoEscrita;
};

// The model's quantities in table order, expanded (built once).
const std::vector<RegistroModelo> &Registros_Modelo(int device);
// The quantity whose read slot is `leitura`, or nullptr (e.g. RVC read slot 121).
const RegistroModelo *Registro_Da_Leitura(int leitura);

// Console text of a quantity's read or write slot: model colour, " Read RVA - ",
// label, padded to a fixed column, reset sequence.
QString Texto_Console(int device, const RegistroModelo &r, bool escrita);
// Width of the visible part of every console text (before the reset sequence).
constexpr int LARGURA_TEXTO_CONSOLE = 40;
extern const char *const ANSI_RESET;

// ---------------------------------------------------------------- register numbers
// The model's current register numbers, one per quantity in Registros_Modelo
// order: the built-in ones until a register address file says otherwise.
std::vector<int> Registros_Atuais(int device);
// Puts the built-in numbers back.
void Restaura_Registros(int device);
// Gives every read and write slot of the model its current register number plus offset.
void Aplica_Registros_Modelo(int device, int offset);

// ---------------------------------------------------------------- slot operations
// Sets Enable on every read slot of the model.
void Habilita_Leitura_Modelo(int device, bool enable);
// Sets Address on every read and write slot of the model.
void Configura_Endereco_Modelo(int device, int address);
// Sets Value on every read slot of the model: its initial value, 0 where the map has none.
void Configura_Valores_Iniciais_Modelo(int device);
// Timing fields of every read slot of the model, in seconds.
void Configura_Sleep_Modelo(int device, double seconds);
void Configura_InterDevice_Modelo(int device, double seconds);
void Configura_TimeOut_Modelo(int device, double seconds);
// Console texts of read and write slots; descriptions and Setup flags where the map has them.
void Configura_Textos_Modelo(int device);

// Gives every model's read and write slots the model's built-in slave address.
void Configura_Endereco_Equipamento();
// Gives every model's slots their initial values (start-up).
void Configura_Valores_Iniciais();

// ---------------------------------------------------------------- register address files
constexpr const char *DIR_ADDRESS_REG = "Address_Reg";
// Path of the model's file under the working directory ("Address_Reg/Address.RVA").
QString Arquivo_Address(int device);
// The file's lines from the model's current register numbers, each with its line end.
QStringList List_Setup_Address(int device);
// Creates or replaces the model's file. False when it cannot be written.
bool Write_Address_Reg(int device);
// Takes the model's register numbers from its file: line k (counting non-empty
// lines) sets the k-th quantity of the file order; a missing line or a value
// that is not a register number (0..65535) keeps the built-in number.
void Configura_Comunicacao_Adrres(int device);
// Start-up step: creates Address_Reg when missing, then writes the model's file
// when missing or applies it when present.
void Init_Dir_Memoria(int device);

// ---------------------------------------------------------------- start-up
// A model module's initialisation: register address file (RVA, RVB), register
// numbers without offset, descriptions, parameter flags and console texts.
void Inicializa_Modelo(int device);
// The three, in the order RVA, RVB, RVC. Run once at program start, in the
// working directory, before the windows are built.
void Inicializa_Modelos();
