// SPDX-License-Identifier: GPL-3.0-or-later
// A site defined from a list before first use (a site file with two RVB and
// no RVA): each model's first relay takes the model's id and slots, the
// second RVB follows every model's slots, the absent RVA is neither in the
// site nor looked up as one of its relays, yet its standard names stay valid.
#include "Arquivo_Site.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "Rele.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Defined once for the whole process, from a file with a bad line among its relays.
const QStringList &avisos()
{
    static const QStringList a = [] {
        QTemporaryDir dir;
        const QString arquivo = dir.filePath(QStringLiteral("Reles.Conf"));
        QFile f(arquivo);
        f.open(QIODevice::WriteOnly);
        f.write("RVC;8;Principal\nRVB;2;Trafo 1\nRVX;4;Nada\nRVB;6;Trafo 2\n");
        f.close();
        bool definido = false;
        QStringList r = Define_Site_Do_Arquivo(arquivo, &definido);
        if (!definido)
            r << QStringLiteral("not defined");
        return r;
    }();
    return a;
}

TEST(SiteDefinido, FileOrderModelSlotsForFirstRelaysAndNoAbsentModel)
{
    ASSERT_EQ(avisos().size(), 1) << qPrintable(avisos().join(QLatin1Char('\n')));
    EXPECT_TRUE(avisos()[0].startsWith(QStringLiteral("Reles.Conf, linha 3: modelo desconhecido")));
    EXPECT_TRUE(avisos()[0].endsWith(QStringLiteral(": RVX")));
    const std::vector<Rele *> &site = Site_Reles();
    ASSERT_EQ(site.size(), 3u);
    const Rele &rvc = *site[0], &rvb1 = *site[1], &rvb2 = *site[2];
    EXPECT_EQ(rvc.modelo, &Modelo_RVC());
    EXPECT_EQ(rvc.id, EQ_RVC);
    EXPECT_EQ(rvc.base, Modelo_RVC().base);
    EXPECT_EQ(rvc.endereco, 8);
    EXPECT_EQ(rvb1.id, EQ_RVB);
    EXPECT_EQ(rvb1.base, Modelo_RVB().base);
    EXPECT_EQ(rvb1.endereco, 2);
    EXPECT_EQ(rvb1.nome, QStringLiteral("Trafo 1"));
    EXPECT_EQ(rvb2.modelo, &Modelo_RVB());
    EXPECT_EQ(rvb2.endereco, 6);
    EXPECT_EQ(rvb2.nome, QStringLiteral("Trafo 2"));
    int fimModelos = 0;
    for (const Modelo_Rele *m : todosModelos()) {
        EXPECT_NE(rvb2.id, m->device);
        fimModelos = std::max(fimModelos, m->end);
    }
    EXPECT_GE(rvb2.base, fimModelos);
    EXPECT_EQ(Fim_Slots_Site(), rvb2.fim());
    for (std::size_t i = 0; i < site.size(); ++i) {
        EXPECT_EQ(site[i]->posicao, static_cast<int>(i));
        EXPECT_EQ(releOuNada(site[i]->id), site[i]);
        EXPECT_EQ(releDoSlot(site[i]->base), site[i]);
        EXPECT_EQ(releDoSlot(site[i]->fim() - 1), site[i]);
    }

    // The RVA: not a relay of the site, its slots owned by none, and its
    // standard names a relay of its own model outside the site.
    EXPECT_EQ(releOuNada(EQ_RVA), nullptr);
    EXPECT_EQ(releDoSlot(Modelo_RVA().base), nullptr);
    const Rele &rva = Rele_Padrao(EQ_RVA);
    EXPECT_EQ(rva.modelo, &Modelo_RVA());
    EXPECT_EQ(STATUS_SENSOR_RVA.size(), static_cast<std::size_t>(Modelo_RVA().sensors));
    EXPECT_EQ(rva.bitEdicao(), 0);
    for (const Rele *r : site)
        EXPECT_NE(r, &rva);
    EXPECT_EQ(&Rele_Padrao(EQ_RVB), &rvb1);

    // A relay appended later takes no slot of the absent model either.
    const Rele &extra = Acrescenta_Rele(Modelo_RVA(), 30, QStringLiteral("Extra"));
    EXPECT_GE(extra.base, rvb2.fim());
    EXPECT_EQ(Site_Reles().size(), 4u);
}

TEST(SiteDefinido, OnlyOnceAndNeverAfterUse)
{
    ASSERT_FALSE(avisos().contains(QStringLiteral("not defined")));
    const std::size_t antes = Site_Reles().size();
    EXPECT_FALSE(Define_Site({Rele_Site{&Modelo_RVA(), 1, QStringLiteral("Outro")}}));
    EXPECT_EQ(Site_Reles().size(), antes);
}

} // namespace
