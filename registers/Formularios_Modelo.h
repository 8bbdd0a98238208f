// SPDX-License-Identifier: GPL-3.0-or-later
// Formularios_Modelo: the forms of a relay model's windows (its device window,
// its own statistics window, its register map window, its simulator dialog),
// by model code. A
// model's own files register its forms at start-up, before any window is
// built; the windows ask here and never name a model. A model without a form
// of a kind gets a plain window built from its description by the window's
// own code. GUI thread only.
#pragma once

#include <functional>

class QDialog;
class QMainWindow;
struct Modelo_Rele;

enum class Tipo_Formulario { Dispositivo, Estatistica, Mapa };

// Builds the form on a new, empty window.
using Monta_Formulario = std::function<void(QMainWindow *)>;

// The model `code`'s form of that kind; a second registration of the same
// code and kind replaces the first.
void Registra_Formulario(const char *code, Tipo_Formulario tipo, Monta_Formulario monta);
// Builds the model's form of that kind on `janela`; false (the window left as
// it was) when the model has none.
bool Monta_Formulario_Modelo(const Modelo_Rele &modelo, Tipo_Formulario tipo, QMainWindow *janela);

// The simulator dialog's form of the model `code` (its description names one
// in Modelo_Rele::formularioSimulador).
using Monta_Dialogo = std::function<void(QDialog *)>;
void Registra_Formulario_Simulador(const char *code, Monta_Dialogo monta);
// Builds it on `dialogo`; false when the model has none.
bool Monta_Simulador_Modelo(const Modelo_Rele &modelo, QDialog *dialogo);
