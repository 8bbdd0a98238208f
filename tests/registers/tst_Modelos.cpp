// SPDX-License-Identifier: GPL-3.0-or-later
// Relay register maps and register address files: what the model modules put
// in the slot tables at start-up, the per-model operations, and how the
// Address_Reg files are written, read back and survived when damaged.
#include "Arquivo_Texto.h"
#include "Eq_01_RVA.h"
#include "Eq_02_RVB.h"
#include "Eq_03_RVC.h"
#include "Mapa_RS485.h"
#include "Modelos.h"
#include "ArquivosTeste.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// The register numbers of the relays' tables, in the line order of the files.
const std::vector<int> kArquivoRVA = {0, 1, 2, 8, 9, 10, 11, 17, 27, 28, 29, 30, 41,
                                      44, 45, 46, 48, 142, 42, 36, 37, 38, 49, 50, 52, 55};
// Thirty-nine values, one per RVB quantity, matching the count the coverage test expects for RVB;
// the RVA list above has the 26 the RVA count expects.
const std::vector<int> kArquivoRVB = {0,  1,  2,  3,  8,  9,  10, 11, 12, 17, 18, 19, 20,
                                      21, 26, 27, 28, 29, 30, 31, 41, 44, 45, 46, 47, 48,
                                      142, 42, 36, 37, 38, 39, 49, 50, 51, 52, 53, 54, 55};

// Builds a file body with each number in decimal followed by fim: {0, 1} gives "0\n1\n", the same
// with "\r\n" gives CR LF lines, and an empty vector gives an empty array. The tests use it both
// to write files and to state what a written file must hold.
QByteArray linhas(const std::vector<int> &v, const char *fim = "\n")
{
    QByteArray b;
    for (int n : v)
        b += QByteArray::number(n) + fim;
    return b;
}

// The register number a read slot addresses now, after any file edits and offsets; registroEscrita
// does the same for the write table.
int registroLeitura(int i) { return Read_Registro_RS485.get(i).Registry; }
int registroEscrita(int i) { return Write_Registro_RS485.get(i).Registry; }

// The register tables are process-wide, so SetUp and TearDown both bring them back to the built-in
// state. No test then sees another's edits or offsets. Each test also gets its own TempWorkDir for
// the relative Address_Reg paths.
class ModelosTest : public ::testing::Test {
protected:
    void SetUp() override { reinicia(); }
    void TearDown() override { reinicia(); }
    // Clears the map first, then has each model restore its own slots. Tests call it in the middle
    // too, to act out a fresh program start before the next Inicializa_Modelos.
    static void reinicia()
    {
        Mapa_RS485_Reset();
        for (const Modelo_Rele *m : todosModelos())
            Restaura_Registros(m->device);
    }
    TempWorkDir dir_;
};

// ---------------------------------------------------------------- first start
TEST_F(ModelosTest, FirstStartWritesBothAddressFilesWithTheBuiltInNumbers)
{
    // The work directory starts with no Address_Reg, so this start has to create both files.
    Inicializa_Modelos();

    EXPECT_EQ(leArquivo(QStringLiteral("Address_Reg/Address.RVA")), linhas(kArquivoRVA));
    EXPECT_EQ(leArquivo(QStringLiteral("Address_Reg/Address.RVB")), linhas(kArquivoRVB));
    // RVC has no file, and nothing else is written there.
    EXPECT_EQ(QDir(QStringLiteral("Address_Reg")).entryList(QDir::Files | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("Address.RVA"), QStringLiteral("Address.RVB")}));
}

TEST_F(ModelosTest, AfterStartEverySlotCarriesItsTableNumberWithoutOffset)
{
    Inicializa_Modelos();
    // One row per quantity: the failure label, the read-slot index and the register number
    // expected with no offset in force.
    struct Caso {
        const char *nome;
        int leitura;
        int registro;
    } casos[] = {
        {"RVA ATA_S1", Read_RVA_ATA_S1, 0},       {"RVA TEMP_S1", Read_RVA_TEMP_S1, 28},
        {"RVA RESET_TEMP", Read_RVA_RESET_TEMP, 27}, {"RVA FIRMWARE", Read_RVA_FIRMWARE, 142},
        {"RVA DSPT", Read_RVA_DSPT, 55},          {"RVB ATA_S4", Read_RVB_ATA_S4, 3},
        {"RVB HDR", Read_RVB_HDR, 26},            {"RVB ST_TAR", Read_RVB_ST_TAR, 47},
        {"RVB EXERCICIO", Read_RVB_EXERCICIO, 51}, {"RVB PROTOCOLO", Read_RVB_PROTOCOLO, 50},
        {"RVB BAUDRATE", Read_RVB_BAUDRATE, 52},  {"RVC TAR1_S9", Read_RVC_TAR1_S9, 28},
        {"RVC TAR2_S1", Read_RVC_TAR2_S1, 30},    {"RVC ST_SEN", Read_RVC_ST_SEN, 70},
        {"RVC TEMP_S9", Read_RVC_TEMP_S9, 108},   {"RVC ST_PRE_DES", Read_RVC_ST_PRE_DES, 122},
        {"RVC ST_FALHA", Read_RVC_ST_FALHA, 125}, {"RVC FIRMWARE", Read_RVC_FIRMWARE, 142},
    };
    for (const Caso &c : casos) {
        // Names the failing row, since every row uses the same assertion.
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(registroLeitura(c.leitura), c.registro);
    }
    // The swapped pairs: the write table holds the other quantity at the same index.
    EXPECT_EQ(registroEscrita(Write_RVB_PROTOCOLO), 50);
    EXPECT_EQ(registroEscrita(Write_RVB_EXERCICIO), 51);
    // The write slot for PROTOCOLO is the read slot for EXERCICIO. That one index reads register
    // 51 but writes register 50.
    EXPECT_EQ(Write_RVB_PROTOCOLO, Read_RVB_EXERCICIO);
    // The RVC write slots for FIRMWARE and ST_FALHA carry the same registers as their read
    // counterparts above, 142 and 125.
    EXPECT_EQ(registroEscrita(Write_RVC_FIRMWARE), 142);
    EXPECT_EQ(registroEscrita(Write_RVC_ST_FALHA), 125);
}

// Every slot of a model's range names one quantity (except RVC read slot 121
// and write slot 122), and no two quantities of a model share a register.
TEST_F(ModelosTest, MapsCoverTheirRangesAndNeverShareARegister)
{
    Inicializa_Modelos();
    // Quantity counts per model: RVA 26 and RVB 39, the same as the lengths of the two file lists,
    // and RVC 57.
    const struct {
        int device;
        std::size_t quantidades;
    } modelos[] = {{EQ_RVA, 26}, {EQ_RVB, 39}, {EQ_RVC, 57}};
    for (const auto &mod : modelos) {
        const Modelo_Rele &m = modeloRele(mod.device);
        SCOPED_TRACE(m.code);
        EXPECT_EQ(Registros_Modelo(mod.device).size(), mod.quantidades);

        // Sets drop duplicates. A register set smaller than the quantity count means two
        // quantities address the same register.
        std::set<int> leituras, escritas, registrosLidos, registrosEscritos;
        for (const RegistroModelo &r : Registros_Modelo(mod.device)) {
            leituras.insert(r.leitura);
            escritas.insert(r.escrita);
            registrosLidos.insert(registroLeitura(r.leitura));
            registrosEscritos.insert(registroEscrita(r.escrita));
        }
        EXPECT_EQ(registrosLidos.size(), mod.quantidades);
        EXPECT_EQ(registrosEscritos.size(), mod.quantidades);
        // Each slot in [base, end) must be named once, by read and by write. Read slot 121 and
        // write slot 122 are the only gaps, which is why RVC has one more slot than quantities in
        // each table.
        for (int i = m.base; i < m.end; ++i) {
            EXPECT_EQ(leituras.count(i), i == 121 ? 0u : 1u) << "read slot " << i;
            EXPECT_EQ(escritas.count(i), i == 122 ? 0u : 1u) << "write slot " << i;
        }
    }
}

TEST_F(ModelosTest, RegisterOffsetMovesReadAndWriteSlotsOfOneModelOnly)
{
    Inicializa_Modelos();
    // The offset is added to every RVA read and write register: 0 becomes 1 and 142 becomes 143.
    // RVB's ATA_S1 stays 0.
    Device_Address_Registry_RVA(1);
    EXPECT_EQ(registroLeitura(Read_RVA_ATA_S1), 1);
    EXPECT_EQ(registroEscrita(Write_RVA_ATA_S1), 1);
    EXPECT_EQ(registroLeitura(Read_RVA_FIRMWARE), 143);
    EXPECT_EQ(registroLeitura(Read_RVB_ATA_S1), 0);
    // Going back to 0 restores 0 and 142. So the argument sets the offset from the table numbers
    // and does not add to the previous offset.
    Device_Address_Registry_RVA(0);
    EXPECT_EQ(registroLeitura(Read_RVA_ATA_S1), 0);
    EXPECT_EQ(registroLeitura(Read_RVA_FIRMWARE), 142);

    // With RVB at offset 1, BAUDRATE goes from 52 to 53 and the PROTOCOLO write from 50 to 51. RVA
    // and RVC keep theirs, and RVC TEMP_S1 stays 100.
    Device_Address_Registry_RVB(1);
    EXPECT_EQ(registroLeitura(Read_RVB_BAUDRATE), 53);
    EXPECT_EQ(registroEscrita(Write_RVB_BAUDRATE), 53);
    EXPECT_EQ(registroEscrita(Write_RVB_PROTOCOLO), 51);
    EXPECT_EQ(registroLeitura(Read_RVA_ATA_S1), 0);
    EXPECT_EQ(registroLeitura(Read_RVC_ATA_S1), 0);
    EXPECT_EQ(registroLeitura(Read_RVC_TEMP_S1), 100);
}

// ---------------------------------------------------------------- descriptions and texts
TEST_F(ModelosTest, DescriptionsAndParameterFlags)
{
    Inicializa_Modelos();
    // RVB descriptions are padded to 41 characters; RVA's are as they are.
    for (int i = Read_RVB; i < FIM_RVB_REGISTRO; ++i)
        EXPECT_EQ(Read_Registro_RS485.get(i).MsgLog.size(), 41) << i;
    // This description is shorter than 41 characters and is padded with spaces. The next one is
    // exactly 41 characters and stays unchanged.
    EXPECT_EQ(Read_Registro_RS485.get(Read_RVB_ST_TAR).MsgLog,
              QStringLiteral("Status de Acioanemento da Ventilação     "));
    EXPECT_EQ(Read_Registro_RS485.get(Read_RVB_TEMP_MAX_S4).MsgLog,
              QStringLiteral("Temperatura máxima atingida pelo sensor 4"));
    EXPECT_EQ(Read_Registro_RS485.get(Read_RVB_EXERCICIO).MsgLog.trimmed(),
              QStringLiteral("Exercício de ventilação"));
    EXPECT_EQ(Read_Registro_RS485.get(Read_RVA_TEMP_MAX_S2).MsgLog,
              QStringLiteral("Temperatura máxima atingida pelo sensor2"));
    EXPECT_EQ(Read_Registro_RS485.get(Read_RVA_FIRMWARE).MsgLog, QStringLiteral("Versão do FirmaWare"));
    // RVC slots keep the template's description and flag.
    EXPECT_EQ(Read_Registro_RS485.get(Read_RVC_ATA_S1).MsgLog, QStringLiteral("str"));
    EXPECT_TRUE(Read_Registro_RS485.get(Read_RVC_TEMP_S1).Setup);

    // The Setup flag each listed quantity must carry after start-up, true and false mixed across
    // RVA and RVB.
    const struct {
        int leitura;
        bool setup;
    } flags[] = {
        {Read_RVA_ATA_S3, true},     {Read_RVA_TEMP_S1, false},   {Read_RVA_ST_SEN, true},
        {Read_RVA_ST_FALHA, false},  {Read_RVA_RESET_TEMP, false}, {Read_RVA_LOR_RELE, true},
        {Read_RVA_TEMP_MAX_S1, false}, {Read_RVA_DSPT, true},     {Read_RVB_RESF, true},
        {Read_RVB_ST_TAR, false},    {Read_RVB_FIRMWARE, false},  {Read_RVB_EXERCICIO, true},
        {Read_RVB_IOTC, true},
    };
    for (const auto &f : flags)
        EXPECT_EQ(Read_Registro_RS485.get(f.leitura).Setup, f.setup) << f.leitura;
}

TEST_F(ModelosTest, ConsoleTextsCarryModelColourAndFixedWidth)
{
    Inicializa_Modelos();
    // Each console text must open with its model's ANSI colour code and end with this reset.
    const QString reset = QString::fromLatin1(ANSI_RESET);
    // The colours are cyan for RVA, green for RVB and magenta for RVC. RVC has no write prefix
    // because its write slots keep the template text.
    const struct {
        int device;
        const char *cor;
        const char *leitura;
        const char *escrita;
    } modelos[] = {{EQ_RVA, "\033[36m", " Read RVA - ", " Write RVA - "},
                   {EQ_RVB, "\033[32m", " Read RVB - ", " Write RVB - "},
                   {EQ_RVC, "\033[35m", " Read RVC - ", nullptr}};
    for (const auto &mod : modelos) {
        SCOPED_TRACE(mod.device);
        const QString cor = QString::fromLatin1(mod.cor);
        for (const RegistroModelo &r : Registros_Modelo(mod.device)) {
            const QString msg = Read_Registro_RS485.get(r.leitura).Msg;
            EXPECT_TRUE(msg.startsWith(cor + QString::fromLatin1(mod.leitura))) << qPrintable(msg);
            EXPECT_TRUE(msg.endsWith(reset));
            // Between colour and reset the visible text is exactly LARGURA_TEXTO_CONSOLE
            // characters, whatever the quantity's name length.
            EXPECT_EQ(msg.size(), cor.size() + LARGURA_TEXTO_CONSOLE + reset.size()) << qPrintable(msg);

            const QString w = Write_Registro_RS485.get(r.escrita).Msg;
            // Write texts are set for RVA and RVB except FIRMWARE; every RVC write slot and each
            // FIRMWARE write slot keep "str".
            if (mod.escrita && r.nome != QStringLiteral("FIRMWARE"))
                EXPECT_TRUE(w.startsWith(cor + QString::fromLatin1(mod.escrita))) << qPrintable(w);
            else
                EXPECT_EQ(w, QStringLiteral("str")) << qPrintable(r.nome);
        }
    }
    EXPECT_TRUE(Read_Registro_RS485.get(Read_RVB_TEMP_S2).Msg.contains(QStringLiteral("Temp. Sensor 2")));
}

// ---------------------------------------------------------------- per-model operations
TEST_F(ModelosTest, InitialValues)
{
    // Every slot is first filled with 12345, and Inicializa_Modelos is not called. A zero expected
    // below therefore proves the quantity is set to 0, not merely left alone.
    Read_Registro_RS485.modifyRange(0, DEFAULT_MAX_REGISTRE, [](int, ReadSlot &s) { s.Value = 12345; });
    Configura_Valores_Iniciais();
    const struct {
        int leitura;
        int valor;
    } casos[] = {
        {Read_RVA_ATA_S2, 1400},  {Read_RVA_HDA, 100},      {Read_RVA_DTA_S3, 1500}, {Read_RVA_TRD, 2},
        {Read_RVA_ST_SEN, 7},     {Read_RVA_TEMP_S1, 0},    {Read_RVA_DSPT, 0},      {Read_RVB_ATA_S4, 1400},
        {Read_RVB_TAR_S4, 900},   {Read_RVB_HDR, 50},       {Read_RVB_ST_SEN, 15},   {Read_RVB_RESF, 0},
        {Read_RVC_ATA_S9, 2400},  {Read_RVC_DTA_S1, 2500},  {Read_RVC_TAR1_S5, 1900}, {Read_RVC_TAR2_S9, 1950},
        {Read_RVC_HDR, 50},       {Read_RVC_ST_SEN, 511},   {Read_RVC_TRD, 2},       {121, 0},
        {Read_RVC_FIRMWARE, 0},
        {FIM_RVC_REGISTRO, Read_Registro_Dic.Value},   // past the site's last relay: no slot, the template
    };
    // The FIM_RVC_REGISTRO row reads one index past the last slot, where value() gives back the
    // template's Value.
    for (const auto &c : casos)
        EXPECT_EQ(Read_Registro_RS485.value(c.leitura), c.valor) << c.leitura;
}

TEST_F(ModelosTest, PerModelOperationsStayInsideTheirModel)
{
    // Passing false clears Enable on RVC slots only. The loop checks that every other slot keeps
    // reading.
    Desabilita_leitura_RVC(false);
    Configura_Sleep_RVB(0.01);
    Configura_InterDevice_RVB(0.2);
    Configura_TimeOut_RVB(0.3);
    Configura_Endereco_RVB(9);
    // The bound is inclusive, so the first index past the last slot is checked too. There the
    // defaults must hold: Sleep 0.002, InterDevice 0.5, no TimeOut and address 0.
    for (int i = 0; i <= FIM_RVC_REGISTRO; ++i) {
        SCOPED_TRACE(i);
        const ReadSlot r = Read_Registro_RS485.get(i);
        const bool rvb = i >= Read_RVB && i < FIM_RVB_REGISTRO;
        const bool rvc = i >= Read_RVC && i < FIM_RVC_REGISTRO;
        EXPECT_EQ(r.Enable, !rvc);
        EXPECT_DOUBLE_EQ(r.Sleep, rvb ? 0.01 : 0.002);
        EXPECT_DOUBLE_EQ(r.InterDevice, rvb ? 0.2 : 0.5);
        EXPECT_EQ(r.TimeOut.has_value(), rvb);
        EXPECT_EQ(r.Address, rvb ? 9 : 0);
        EXPECT_EQ(Write_Registro_RS485.get(i).Address, rvb ? 9 : 0);
    }
    // This sets the relay addresses per model: 3 for RVA, 5 for RVB and 7 for RVC. It replaces the
    // 9 set above, and it reaches RVC's unnamed slot 121.
    Configura_Endereco_Equipamento();
    EXPECT_EQ(Read_Registro_RS485.get(Read_RVA_DSPT).Address, 3);
    EXPECT_EQ(Write_Registro_RS485.get(Write_RVB_ATA_S1).Address, 5);
    EXPECT_EQ(Read_Registro_RS485.get(121).Address, 7);
    EXPECT_EQ(Write_Registro_RS485.get(Write_RVC_FIRMWARE).Address, 7);
}

// ---------------------------------------------------------------- register address files
TEST_F(ModelosTest, EditedFileIsAppliedAtTheNextStart)
{
    Inicializa_Modelos();
    std::vector<int> rva = kArquivoRVA;
    // The tenth value, built-in 28, is the one TEMP_S1 reads.
    rva[9] = 60;   // line 10: TEMP_S1
    gravaArquivo(QStringLiteral("Address_Reg/Address.RVA"), linhas(rva));
    // The reset and a second start act out a program restart that finds the edited file.
    reinicia();
    Inicializa_Modelos();

    EXPECT_EQ(registroLeitura(Read_RVA_TEMP_S1), 60);
    EXPECT_EQ(registroEscrita(Write_RVA_TEMP_S1), 60);
    EXPECT_EQ(registroLeitura(Read_RVA_TEMP_S2), 29);
    // The offset applies on top of the file's number: 60 + 1 = 61.
    Device_Address_Registry_RVA(1);
    EXPECT_EQ(registroLeitura(Read_RVA_TEMP_S1), 61);
    // The file is applied, not rewritten; its lines come back from the current numbers.
    EXPECT_EQ(leArquivo(QStringLiteral("Address_Reg/Address.RVA")), linhas(rva));
    // With offset 1 still in force, the list matches the file. So it reports numbers without the
    // offset, each entry ending in its own line feed.
    EXPECT_EQ(List_Setup_Address_RVA().join(QString()).toLatin1(), linhas(rva));
}

TEST_F(ModelosTest, ShortFileAndEmptyLineShiftOnlyWhatTheyCover)
{
    // Address.RVB with 20 lines: the first 20 quantities of the file order take them.
    std::vector<int> rvb;
    // Twenty values, 1000 to 1019. RVB has 39 quantities, so the last 19 must keep their built-in
    // numbers.
    for (int k = 0; k < 20; ++k)
        rvb.push_back(1000 + k);
    gravaArquivo(QStringLiteral("Address_Reg/Address.RVB"), linhas(rvb));
    // Address.RVA with an empty line after line 3: every later value moves up one quantity.
    gravaArquivo(QStringLiteral("Address_Reg/Address.RVA"), QByteArray("500\n501\n502\n\n508\n509\n"));
    Inicializa_Modelos();

    EXPECT_EQ(registroLeitura(Read_RVB_ATA_S1), 1000);
    EXPECT_EQ(registroLeitura(Read_RVB_HDA), 1004);          // line 5
    EXPECT_EQ(registroLeitura(Read_RVB_TEMP_S4), 1019);      // line 20
    // The twenty-first quantity, ST_SEN, gets no file value and keeps its built-in 41.
    EXPECT_EQ(registroLeitura(Read_RVB_ST_SEN), 41);         // line 21: built-in
    EXPECT_EQ(registroLeitura(Read_RVB_DSPT), 55);

    // The RVA quantities in file order take the values 500, 501, 502, 508 and 509. DTA_S2 comes
    // sixth and gets none.
    EXPECT_EQ(registroLeitura(Read_RVA_ATA_S3), 502);
    EXPECT_EQ(registroLeitura(Read_RVA_HDA), 508);
    EXPECT_EQ(registroLeitura(Read_RVA_DTA_S1), 509);
    EXPECT_EQ(registroLeitura(Read_RVA_DTA_S2), 10);         // no sixth value: built-in
}

TEST_F(ModelosTest, DamagedFilesNeverBreakStartUp)
{
    const QByteArray aleatorio = bytesSemLinha(4096, 12345);
    // A line this long is rejected but still takes its place in the file order. So ATA_S1 keeps 0,
    // and the 5 after it goes to ATA_S2. This differs from a blank line, which is skipped.
    const QByteArray linhaGrande = QByteArray(1024 * 1024, '7') + "\n5\n";
    std::vector<int> custom;
    for (int k = 0; k < 26; ++k)
        custom.push_back(300 + k);
    // With the final line feed chopped, the 26th value, 325, is never applied, while 300 to 302
    // are. DSPT keeps 55.
    QByteArray semFimFinal = linhas(custom);
    semFimFinal.chop(1);

    const struct {
        const char *nome;
        QByteArray conteudo;
        // In the other rows, -5 and 70000 are rejected while keeping their places, " 7 " is
        // accepted despite its blanks, and CR LF ends still let all 26 values through.
        int ataS1, ataS2, ataS3, dspt;   // expected RVA registers afterwards
    } casos[] = {
        {"random bytes without a line feed", aleatorio, 0, 1, 2, 55},
        {"binary with NULs", QByteArray("\0\1\2\n\xff\xfe\n\0\n", 9), 0, 1, 2, 55},
        {"1 MB line, then 5", linhaGrande, 0, 5, 2, 55},
        {"CR LF line ends", linhas(custom, "\r\n"), 300, 301, 302, 325},
        {"negative, too large, blanks", QByteArray("-5\n70000\n 7 \n"), 0, 1, 7, 55},
        {"not numbers", QByteArray("abc\n1.5\n0x10\n"), 0, 1, 2, 55},
        {"last line without its line end", semFimFinal, 300, 301, 302, 55},
        {"empty file", QByteArray(), 0, 1, 2, 55},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // The rows share one fixture, so each starts again from the built-in tables.
        reinicia();
        gravaArquivo(QStringLiteral("Address_Reg/Address.RVA"), c.conteudo);
        Inicializa_Modelos();
        EXPECT_EQ(registroLeitura(Read_RVA_ATA_S1), c.ataS1);
        EXPECT_EQ(registroLeitura(Read_RVA_ATA_S2), c.ataS2);
        EXPECT_EQ(registroLeitura(Read_RVA_ATA_S3), c.ataS3);
        EXPECT_EQ(registroLeitura(Read_RVA_DSPT), c.dspt);
        // A file that exists is never rewritten.
        EXPECT_EQ(leArquivo(QStringLiteral("Address_Reg/Address.RVA")), c.conteudo);
    }
}

// A directory named like the RVA file cannot be read. RVA keeps 28, and RVB's file is still
// written as on a first start.
TEST_F(ModelosTest, UnusableFileOrDirectoryLeavesTheBuiltInNumbers)
{
    // A directory where the RVA file should be.
    QDir().mkpath(QStringLiteral("Address_Reg/Address.RVA"));
    Inicializa_Modelos();
    EXPECT_EQ(registroLeitura(Read_RVA_TEMP_S1), 28);
    EXPECT_EQ(leArquivo(QStringLiteral("Address_Reg/Address.RVB")), linhas(kArquivoRVB));

    // A plain file where the directory should be: nothing can be written.
    reinicia();
    TempWorkDir outro;
    // With Address_Reg a plain file, no file can be read or written, and every model keeps its
    // built-in numbers.
    gravaArquivo(QStringLiteral("Address_Reg"), QByteArray("not a directory\n"));
    Inicializa_Modelos();
    EXPECT_EQ(registroLeitura(Read_RVA_TEMP_S1), 28);
    EXPECT_EQ(registroLeitura(Read_RVB_DSPT), 55);
    EXPECT_EQ(registroLeitura(Read_RVC_TEMP_S1), 100);
}

TEST_F(ModelosTest, MissingFileIsWrittenFromTheBuiltInNumbersEvenAfterACustomOne)
{
    std::vector<int> rva = kArquivoRVA;
    rva[0] = 77;
    gravaArquivo(QStringLiteral("Address_Reg/Address.RVA"), linhas(rva));
    // There is no reset between the two starts, so the second start alone must drop the custom 77.
    Inicializa_Modelos();
    ASSERT_EQ(registroLeitura(Read_RVA_ATA_S1), 77);

    ASSERT_TRUE(QFile::remove(QStringLiteral("Address_Reg/Address.RVA")));
    // With the file gone, the next start goes back to the built-in 0 rather than keeping 77, and
    // writes the built-in file again.
    Inicializa_Modelos();
    EXPECT_EQ(registroLeitura(Read_RVA_ATA_S1), 0);
    EXPECT_EQ(leArquivo(QStringLiteral("Address_Reg/Address.RVA")), linhas(kArquivoRVA));
}

// ---------------------------------------------------------------- the model descriptions
// Every slot a description names must be its own model's: a slip of one index
// in a description would have a window show or write another relay's register.
TEST(DescricaoModeloTest, EveryNamedSlotBelongsToItsModel)
{
    // Holds the previous model's end. Each model must start where the one before it ended, the
    // first at 0 and the last ending at FIM_RVC_REGISTRO.
    int esperadoBase = 0;
    for (std::size_t i = 0; i < todosModelos().size(); ++i) {
        const Modelo_Rele &m = *todosModelos()[i];
        SCOPED_TRACE(m.code);
        EXPECT_EQ(Rele_Padrao(m.device).posicao, static_cast<int>(i));
        EXPECT_EQ(m.base, esperadoBase);   // contiguous ranges, in model order
        esperadoBase = m.end;
        EXPECT_EQ(&modeloRele(m.device), &m);
        // The first and last slots of a range must map back to the model, so modeloDoIndice covers
        // each range fully.
        EXPECT_EQ(modeloDoIndice(m.base), &m);
        EXPECT_EQ(modeloDoIndice(m.end - 1), &m);
        EXPECT_EQ(QString::fromLatin1(m.chaveEndereco), QStringLiteral("Address-") + QLatin1String(m.code));

        // A negative slot means the model has no such quantity, and it passes. Otherwise all n
        // slots from slot on must lie in [base, end), and the first and last must have a register.
        // For example, base 0, end 26, slot 24 and n 3 fail, because 26 is not below end.
        const auto dentro = [&m](int slot, int n) {
            return slot < 0 || (slot >= m.base && slot + n - 1 < m.end && Registro_Da_Leitura(slot) &&
                                Registro_Da_Leitura(slot + n - 1));
        };
        const Campos_Modelo &c = m.campos;
        // Per-sensor quantities take one consecutive slot per sensor, starting at their S1 slot.
        for (int porSensor : {c.ataS1, c.dtaS1, c.tarS1, c.tar2S1, c.tempS1, c.maxS1})
            EXPECT_TRUE(dentro(porSensor, m.sensors)) << porSensor;
        for (int unico : {c.hda, c.trd, c.hdr, c.stSen, c.stAta, c.stPreDes, c.stDta, c.stTar, c.stTar1, c.stTar2,
                          c.stFalha, c.resf, c.firmware, c.resetTemp, c.lorRele, c.exercicio, c.ers, c.dspt,
                          c.rasa, c.iotc, c.protocolo, c.baudrate})
            EXPECT_TRUE(dentro(unico, 1)) << unico;
        // Unlike the other fields, TEMP_S1 and ST_SEN may not be absent.
        EXPECT_GE(c.tempS1, 0);
        EXPECT_GE(c.stSen, 0);
        for (const Opcao_Maxima &o : m.opcoes)
            EXPECT_TRUE(o.slot < 0 ? o.maximo < 0 : dentro(o.slot, 1) && o.maximo > 0) << o.slot;
        for (std::size_t k = 0; k < m.nControles; ++k) {
            const Controle_Modelo &cm = m.controles[k];
            // A bit control uses one slot. Any other type uses repeticoes slots, at least one even
            // if repeticoes is 0 or negative.
            const int n = cm.tipo == Tipo_Controle::Bit ? 1 : std::max(cm.repeticoes, 1);
            EXPECT_TRUE(cm.slot >= 0 && dentro(cm.slot, n)) << cm.nome;
        }
        // A forced-cooling or reset command needs the register it writes.
        if (m.ventilacao != Ventilacao_Forcada::Nenhuma || m.resetMaxima == Reset_Maxima::Palavra_Resf) {
            EXPECT_GE(c.resf, 0);
        }
        if (m.resetMaxima == Reset_Maxima::Registro_Reset) {
            EXPECT_GE(c.resetTemp, 0);
        }
        EXPECT_NE(m.janela.formulario, nullptr);
        EXPECT_NE(m.janela.rede, nullptr);
    }
    EXPECT_EQ(esperadoBase, FIM_RVC_REGISTRO);
    EXPECT_EQ(modeloDoIndice(-1), nullptr);
    EXPECT_EQ(modeloDoIndice(FIM_RVC_REGISTRO), nullptr);
    // An unknown id gives no model here, while modeloRele falls back to the RVA.
    EXPECT_EQ(modeloOuNada(4), nullptr);
    EXPECT_EQ(&modeloRele(4), &Modelo_RVA());   // an unknown id reads as the RVA
}

} // namespace
