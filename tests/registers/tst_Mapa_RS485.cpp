// SPDX-License-Identifier: GPL-3.0-or-later
// Slot tables: layout, model membership, templates, edit hold, write requests.
#include "Clock.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "Edicao.h"
#include "Estado_Scan.h"
#include "Modelo_Rele.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Every test starts and ends with reset slot tables. The FakeClock is installed through
// ScopedClock for the fixture's lifetime, so edit timing follows advance() instead of real time.
// clock_ is declared first, so it is built before scoped_ and outlives it.
class MapaTest : public ::testing::Test {
protected:
    void SetUp() override { Mapa_RS485_Reset(); }
    void TearDown() override { Mapa_RS485_Reset(); }
    calvetra::FakeClock clock_;
    calvetra::ScopedClock scoped_{clock_};
};

TEST_F(MapaTest, FreshSlotsCarryTheTemplateValues)
{
    // The indexes include the first slot of the RVB range (64), the RVC range (122) and slot 199,
    // which belongs to no model. Each read and write slot must still carry the template's
    // defaults.
    for (int i : {0, 64, 122, 199}) {
        SCOPED_TRACE(i);
        const ReadSlot r = Read_Registro_RS485.get(i);
        EXPECT_TRUE(r.Enable);
        EXPECT_EQ(r.Address, 0);
        EXPECT_EQ(r.Registry, 0);
        EXPECT_EQ(r.Value, 0);
        EXPECT_EQ(r.Msg, QStringLiteral("str"));
        EXPECT_DOUBLE_EQ(r.Sleep, 0.002);
        EXPECT_DOUBLE_EQ(r.InterDevice, 0.5);
        EXPECT_FALSE(r.Write);
        EXPECT_DOUBLE_EQ(r.Time, 0.0);
        EXPECT_EQ(r.MsgLog, QStringLiteral("str"));
        EXPECT_TRUE(r.Setup);
        EXPECT_FALSE(r.TimeOut.has_value());

        const WriteSlot w = Write_Registro_RS485.get(i);
        EXPECT_FALSE(w.Flag);
        EXPECT_EQ(w.Retry, 3);
        EXPECT_EQ(w.Value, 0);
        EXPECT_EQ(w.Msg, QStringLiteral("str"));
    }
}

TEST_F(MapaTest, SlotsAreIndependentCopies)
{
    // Changing slots 5 and 6 must leave slots 4 and 7 and the Read_Registro_Dic template as they
    // were.
    Read_Registro_RS485.setValue(5, 1234);
    Read_Registro_RS485.modify(6, [](ReadSlot &s) { s.MsgLog = QStringLiteral("x"); });
    EXPECT_EQ(Read_Registro_RS485.value(5), 1234);
    EXPECT_EQ(Read_Registro_RS485.value(4), 0);
    EXPECT_EQ(Read_Registro_RS485.get(7).MsgLog, QStringLiteral("str"));
    EXPECT_EQ(Read_Registro_Dic.Value, 0);
}

TEST_F(MapaTest, OutOfRangeIndexesNeverTouchMemory)
{
    // For -1, DEFAULT_MAX_REGISTRE and 100000, writes and queued requests are ignored. Reads give
    // 0 and an unset flag.
    for (int i : {-1, DEFAULT_MAX_REGISTRE, 100000}) {
        Read_Registro_RS485.setValue(i, 7);
        Write_Registro_RS485.queue(i, 7);
        EXPECT_EQ(Read_Registro_RS485.value(i), 0);
        EXPECT_FALSE(Write_Registro_RS485.flag(i));
    }
}

TEST(MapaLayout, ModelMembershipAtTheEdges)
{
    const struct {
        int index;
        int device;   // 0: no model
    } cases[] = {
        {0, EQ_RVA},   {25, EQ_RVA},  {26, EQ_RVB},  {64, EQ_RVB}, {65, EQ_RVC},
        {121, EQ_RVC}, {122, EQ_RVC}, {123, 0},      {199, 0},     {-1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        const Modelo_Rele *m = modeloDoIndice(c.index);
        EXPECT_EQ(m ? m->device : 0, c.device);
    }
    EXPECT_EQ(Read_RVA_DSPT, 25);
    EXPECT_EQ(Read_RVB_DSPT, 64);
    EXPECT_EQ(Read_RVC_ATA_S1, 65);
}

TEST(MapaLayout, SwappedPairsAndModelOrders)
{
    // The RVB reads EXERCICIO before PROTOCOLO but writes them the other way round. The RVC's
    // firmware slot is 122 for reading and 121 for writing.
    EXPECT_EQ(Read_RVB_EXERCICIO, 59);
    EXPECT_EQ(Read_RVB_PROTOCOLO, 60);
    EXPECT_EQ(Write_RVB_PROTOCOLO, 59);
    EXPECT_EQ(Write_RVB_EXERCICIO, 60);
    EXPECT_EQ(Read_RVC_FIRMWARE, 122);
    EXPECT_EQ(Write_RVC_FIRMWARE, 121);
    // The RVC reports trip before countdown; RVA and RVB the other way round.
    EXPECT_EQ(Read_RVC_ST_DTA + 1, Read_RVC_ST_PRE_DES);
    EXPECT_EQ(Read_RVB_ST_PRE_DES + 1, Read_RVB_ST_DTA);
    EXPECT_EQ(Read_RVA_ST_PRE_DES + 1, Read_RVA_ST_DTA);
}

TEST(MapaLayout, PerSensorQuantitiesAreContiguousFromS1)
{
    EXPECT_EQ(Read_RVB_ATA_S1 + SENSOR3, Read_RVB_ATA_S3);
    EXPECT_EQ(Read_RVC_TEMP_S1 + SENSOR9, Read_RVC_TEMP_S9);
    EXPECT_EQ(Read_RVC_TAR2_S1 + SENSOR7, 100);
    EXPECT_EQ(Read_RVA_TEMP_MAX_S1 + SENSOR3, Read_RVA_TEMP_MAX_S3);
    // For each model, its base, its last slot and its last sensor temperature must all fall inside
    // its own range.
    for (const Modelo_Rele *m : todosModelos()) {
        SCOPED_TRACE(m->code);
        EXPECT_EQ(modeloDoIndice(m->base), m);
        EXPECT_EQ(modeloDoIndice(m->end - 1), m);
        EXPECT_EQ(modeloDoIndice(m->campos.tempS1 + m->sensors - 1), m);
    }
    EXPECT_EQ(modeloRele(EQ_RVA).campos.tempS1, Read_RVA_TEMP_S1);
    EXPECT_EQ(modeloRele(EQ_RVB).campos.tempS1, Read_RVB_TEMP_S1);
    EXPECT_EQ(modeloRele(EQ_RVC).campos.tempS1, Read_RVC_TEMP_S1);
    EXPECT_EQ(modeloRele(EQ_RVC).tempOffset, 1000);
}

TEST_F(MapaTest, SharedStateStartsAsDeclared)
{
    // One refresh request per relay of the site, entries 1..n; no other entry.
    const int n = static_cast<int>(Site_Reles().size());
    // Entries 1 to n, one per site relay, start with a pending refresh. Entry 0 and entry n + 1 do
    // not.
    for (int e = 1; e <= n; ++e)
        EXPECT_TRUE(Atualiza_Equipamento_get(e)) << e;
    EXPECT_FALSE(Atualiza_Equipamento_get(0));
    EXPECT_FALSE(Atualiza_Equipamento_get(n + 1));
    EXPECT_EQ(Eddress_Show.load(), 9);
    EXPECT_EQ(Retry_write.load(), 3);
    EXPECT_EQ(STATUS_SENSOR_RVC.size(), 9u);
    for (auto &s : STATUS_SENSOR_RVB)
        EXPECT_EQ(s.load(), 1);
    // take both reports and clears the request, so a second take on entry 2 fails. An entry out of
    // range, such as 99, gives false.
    EXPECT_TRUE(Atualiza_Equipamento_take(2));
    EXPECT_FALSE(Atualiza_Equipamento_take(2));
    EXPECT_FALSE(Atualiza_Equipamento_take(99));
}

// The refresh side of the edit hold, through the clock seam.
TEST_F(MapaTest, EditHoldKeepsAFreshEditAndAbandonsAStaleOne)
{
    const struct {
        double age;
        bool allowed;
    } cases[] = {{0.0, false}, {1.9, false}, {2.0, false}, {2.1, true}, {30.0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.age);
        Edicao_Inicia(Read_RVB_ATA_S1);
        clock_.advance(c.age);
        EXPECT_EQ(Edicao_Permite_Atualizar(Read_RVB_ATA_S1), c.allowed);
        // An abandoned edit clears Write; a fresh one keeps it.
        EXPECT_EQ(Read_Registro_RS485.get(Read_RVB_ATA_S1).Write, !c.allowed);
        // Write is cleared by hand so the next case starts like a never-edited slot.
        Read_Registro_RS485.modify(Read_RVB_ATA_S1, [](ReadSlot &s) { s.Write = false; });
    }
    EXPECT_TRUE(Edicao_Permite_Atualizar(Read_RVB_HDA));   // never edited
}

TEST_F(MapaTest, CommittingAnEditQueuesAWriteOnlyWhenPolled)
{
    Edicao_Inicia(Read_RVB_EXERCICIO);
    // When not polled, the value lands only in the read slot and Write is dropped. Nothing is
    // queued.
    Edicao_Conclui(Read_RVB_EXERCICIO, Write_RVB_EXERCICIO, 1, /*polled=*/false);
    EXPECT_FALSE(Read_Registro_RS485.get(Read_RVB_EXERCICIO).Write);
    EXPECT_EQ(Read_Registro_RS485.value(Read_RVB_EXERCICIO), 1);
    EXPECT_FALSE(Write_Registro_RS485.flag(Write_RVB_EXERCICIO));

    // Retry is emptied first, so the 3 checked afterwards must come from the commit's own
    // queueing.
    Write_Registro_RS485.modify(Write_RVB_EXERCICIO, [](WriteSlot &s) { s.Retry = 0; });
    Edicao_Conclui(Read_RVB_EXERCICIO, Write_RVB_EXERCICIO, 0, /*polled=*/true);
    const WriteSlot w = Write_Registro_RS485.get(Write_RVB_EXERCICIO);
    EXPECT_TRUE(w.Flag);
    EXPECT_EQ(w.Retry, 3);
    EXPECT_EQ(w.Value, 0);
    // The swapped partner slot is untouched.
    EXPECT_FALSE(Write_Registro_RS485.flag(Write_RVB_PROTOCOLO));
}

// A poll worker that takes a request must always find its value and retry
// budget in place, however the GUI thread's queueing interleaves with it.
TEST_F(MapaTest, AQueuedWriteIsNeverSeenWithoutItsValue)
{
    constexpr int kWrites = 20000;
    std::atomic<bool> done{false};
    std::atomic<int> bad{0}, taken{0};
    // The worker keeps going after done is set until no request is pending, so the last request is
    // also taken. The queued values run from 1 to 20000, all positive, so a value of 0 or less, or
    // a Retry other than 3, means a flag was seen before its value and budget.
    std::thread worker([&] {
        while (!done.load() || Write_Registro_RS485.flag(7)) {
            Write_Registro_RS485.modify(7, [&](WriteSlot &s) {
                if (!s.Flag)
                    return;
                if (s.Value <= 0 || s.Retry != 3)
                    ++bad;
                ++taken;
                s.Flag = false;
                s.Value = -1;   // poison: a later request must bring its own value
                s.Retry = 0;
            });
        }
    });
    for (int i = 1; i <= kWrites; ++i)
        Write_Registro_RS485.queue(7, i);
    done = true;
    worker.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(taken.load(), 0);
}

TEST_F(MapaTest, ModelHelpersTouchOnlyTheirModel)
{
    // Disabling the RVB must clear both ends of its range while the neighbouring RVA and RVC slots
    // stay enabled.
    Habilita_Leitura_Modelo(EQ_RVB, false);
    EXPECT_TRUE(Read_Registro_RS485.enabled(Read_RVA_DSPT));
    EXPECT_FALSE(Read_Registro_RS485.enabled(Read_RVB_ATA_S1));
    EXPECT_FALSE(Read_Registro_RS485.enabled(Read_RVB_DSPT));
    EXPECT_TRUE(Read_Registro_RS485.enabled(Read_RVC_ATA_S1));

    // The RVA, RVB and RVC slots get addresses 3, 5 and 7, while the FIM_RVC_REGISTRO slot, past
    // every model, keeps 0.
    Configura_Endereco_Equipamento();
    EXPECT_EQ(Read_Registro_RS485.get(Read_RVA_DSPT).Address, 3);
    EXPECT_EQ(Write_Registro_RS485.get(Write_RVB_ATA_S1).Address, 5);
    EXPECT_EQ(Read_Registro_RS485.get(Read_RVC_FIRMWARE).Address, 7);
    EXPECT_EQ(Read_Registro_RS485.get(FIM_RVC_REGISTRO).Address, 0);
}

} // namespace
