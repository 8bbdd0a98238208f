// SPDX-License-Identifier: GPL-3.0-or-later
#include "Formularios_Modelo.h"

#include "Modelo_Rele.h"

#include <QString>

#include <map>
#include <utility>

namespace {
// These are function-local statics rather than globals, so registrations made from other files'
// start-up code find the map constructed, whatever order translation units initialise in.
std::map<std::pair<QString, Tipo_Formulario>, Monta_Formulario> &registro()
{
    static std::map<std::pair<QString, Tipo_Formulario>, Monta_Formulario> r;
    return r;
}

std::map<QString, Monta_Dialogo> &simuladores()
{
    static std::map<QString, Monta_Dialogo> r;
    return r;
}

// Builds the form registered under `chave` on `janela`, if there is one.
template <class Chave, class Monta, class Janela>
bool monta(const std::map<Chave, Monta> &registrados, const Chave &chave, Janela *janela)
{
    // Returns false for a null window as well as for an unregistered key. In both cases the
    // builder is not called and the window is left untouched.
    const auto it = registrados.find(chave);
    if (!janela || it == registrados.end())
        return false;
    it->second(janela);
    return true;
}
} // namespace

void Registra_Formulario(const char *code, Tipo_Formulario tipo, Monta_Formulario monta)
{
    // A null code or an empty std::function is ignored without notice. operator[] overwrites an
    // earlier entry for the same code and kind.
    if (code && monta)
        registro()[{QString::fromLatin1(code), tipo}] = std::move(monta);
}

bool Monta_Formulario_Modelo(const Modelo_Rele &modelo, Tipo_Formulario tipo, QMainWindow *janela)
{
    // A model with a null code gives false before any lookup. Keys come from QString::fromLatin1
    // here and at registration, so the same bytes match.
    return modelo.code && monta(registro(), std::make_pair(QString::fromLatin1(modelo.code), tipo), janela);
}

void Registra_Formulario_Simulador(const char *code, Monta_Dialogo monta)
{
    if (code && monta)
        simuladores()[QString::fromLatin1(code)] = std::move(monta);
}

bool Monta_Simulador_Modelo(const Modelo_Rele &modelo, QDialog *dialogo)
{
    return modelo.code && monta(simuladores(), QString::fromLatin1(modelo.code), dialogo);
}
