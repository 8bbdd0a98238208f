// SPDX-License-Identifier: GPL-3.0-or-later
#include "Modelo_Rele.h"

const QString Registro_Falha_RV = QStringLiteral("Falha");
const QString Mensagem_GR1_ON = QStringLiteral("Ventilação GR1 - On ");
const QString Mensagem_GR2_ON = QStringLiteral("Ventilação GR2 - On ");
const QString Mensagem_GR1_OFF = QStringLiteral("Ventilação GR1 - Off");
const QString Mensagem_GR2_OFF = QStringLiteral("Ventilação GR2 - Off");

namespace {
// The registry is a function-local static, so it is built on the first call, starting with the
// three built-in models; Registra_Modelo appends to this same vector.
std::vector<const Modelo_Rele *> &registro()
{
    static std::vector<const Modelo_Rele *> todos{&Modelo_RVA(), &Modelo_RVB(), &Modelo_RVC()};
    return todos;
}
} // namespace

const std::vector<const Modelo_Rele *> &todosModelos() { return registro(); }

void Registra_Modelo(const Modelo_Rele &modelo)
{
    // A model whose id is already registered is ignored, so the first registration of an id wins
    // and a duplicate changes nothing.
    for (const Modelo_Rele *m : registro())
        if (m->device == modelo.device)
            return;
    registro().push_back(&modelo);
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
    // Registered models are matched first; only an id that is no model's is tried as a relay id.
    for (const Modelo_Rele *m : todosModelos())
        if (m->device == device)
            return m;
    // A further relay's key names its model too.
    const Rele *r = releOuNada(device);
    return r ? r->modelo : nullptr;
}

const Modelo_Rele &modeloRele(int device)
{
    const Modelo_Rele *m = modeloOuNada(device);
    // Any id that is neither a model nor a site relay falls back to the RVA description.
    return m ? *m : Modelo_RVA();
}

const Modelo_Rele *modeloDoIndice(int index)
{
    // `index` is an absolute slot number; the result is null when no relay in the site list holds
    // that slot.
    const Rele *r = releDoSlot(index);
    return r ? r->modelo : nullptr;
}
