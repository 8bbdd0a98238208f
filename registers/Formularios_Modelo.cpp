// SPDX-License-Identifier: GPL-3.0-or-later
#include "Formularios_Modelo.h"

#include "Modelo_Rele.h"

#include <QString>

#include <map>
#include <utility>

namespace {
std::map<std::pair<QString, Tipo_Formulario>, Monta_Formulario> &registro()
{
    static std::map<std::pair<QString, Tipo_Formulario>, Monta_Formulario> r;
    return r;
}
} // namespace

void Registra_Formulario(const char *code, Tipo_Formulario tipo, Monta_Formulario monta)
{
    if (code && monta)
        registro()[{QString::fromLatin1(code), tipo}] = std::move(monta);
}

bool Monta_Formulario_Modelo(const Modelo_Rele &modelo, Tipo_Formulario tipo, QMainWindow *janela)
{
    if (!modelo.code || !janela)
        return false;
    const auto it = registro().find({QString::fromLatin1(modelo.code), tipo});
    if (it == registro().end())
        return false;
    it->second(janela);
    return true;
}
