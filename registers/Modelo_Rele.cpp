// SPDX-License-Identifier: GPL-3.0-or-later
#include "Modelo_Rele.h"

const QString Registro_Falha_RV = QStringLiteral("Falha");
const QString Mensagem_GR1_ON = QStringLiteral("Ventilação GR1 - On ");
const QString Mensagem_GR2_ON = QStringLiteral("Ventilação GR2 - On ");
const QString Mensagem_GR1_OFF = QStringLiteral("Ventilação GR1 - Off");
const QString Mensagem_GR2_OFF = QStringLiteral("Ventilação GR2 - Off");

const std::array<const Modelo_Rele *, 3> &todosModelos()
{
    static const std::array<const Modelo_Rele *, 3> todos{&Modelo_RVA(), &Modelo_RVB(), &Modelo_RVC()};
    return todos;
}

QList<int> todosDevices()
{
    QList<int> r;
    for (const Modelo_Rele *m : todosModelos())
        r << m->device;
    return r;
}

const Modelo_Rele *modeloOuNada(int device)
{
    for (const Modelo_Rele *m : todosModelos())
        if (m->device == device)
            return m;
    return nullptr;
}

const Modelo_Rele &modeloRele(int device)
{
    const Modelo_Rele *m = modeloOuNada(device);
    return m ? *m : Modelo_RVA();
}

const Modelo_Rele *modeloDoIndice(int index)
{
    for (const Modelo_Rele *m : todosModelos())
        if (index >= m->base && index < m->end)
            return m;
    return nullptr;
}
