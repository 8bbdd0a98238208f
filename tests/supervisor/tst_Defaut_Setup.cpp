// SPDX-License-Identifier: GPL-3.0-or-later
// Communication settings: built-in values, Conf/Config.Conf written on the first
// start and read back, conversions and fallbacks, damaged files, flags, time
// functions. No bus is involved here (see tst_Transportes.cpp).
#include "Arquivo_Texto.h"
#include "Clock.h"
#include "Defaut_Setup.h"
#include "Transporte_Modbus.h"
#include "Mapa_RS485.h"
#include "ArquivosTeste.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

const char kPadrao[] =
    "-> Serial\nCOM1\n57600\n2\n1\n8\n1.0\n3\n1\n7\n\n"
    "-> Firebase\nxxxxxxxxxxxxxxxxx-xxxxxxxxxxxxxxxxxxxxx\nXX:XX:XX:XX:XX:XX\nNome do Projeto\n1\n\n"
    "-> TCP IP\n192.168.1.160\n502\n1\n\n"
    "-> Comunicacao\nCOM_RS485\n600\n60\n10\n10\n0\n";

// The built-in file with line `linha` (1-based) replaced.
QByteArray comLinha(int linha, const QByteArray &texto)
{
    QList<QByteArray> l = QByteArray(kPadrao).split('\n');
    l[linha - 1] = texto;
    return l.join('\n');
}

class ConfigTest : public ::testing::Test {
protected:
    QString conf() const { return dir_.path() + QStringLiteral("/Conf/Config.Conf"); }
    TempWorkDir dir_;
};

// ---------------------------------------------------------------- first start, round trip
TEST_F(ConfigTest, FirstStartCreatesDirectoriesAndTheBuiltInFile)
{
    Config_Comunicacao s(dir_.path());
    EXPECT_TRUE(QFileInfo(dir_.path() + QStringLiteral("/Conf")).isDir());
    EXPECT_TRUE(QFileInfo(dir_.path() + QStringLiteral("/Log")).isDir());
    EXPECT_EQ(leArquivo(conf()), QByteArray(kPadrao));

    // Read back: the built-in values again.
    EXPECT_EQ(s.Get_SerialEnable(), QStringLiteral("COM_RS485"));
    EXPECT_EQ(s.Get_SerialPort(), QStringLiteral("COM1"));
    EXPECT_EQ(s.Get_BaudRate(), 5);
    EXPECT_EQ(s.Get_Parity(), 2);
    EXPECT_EQ(s.Get_StopBits(), 1);
    EXPECT_EQ(s.Get_DataBits(), 8);
    EXPECT_DOUBLE_EQ(s.Get_TimeOut(), 1.0);
    EXPECT_DOUBLE_EQ(s.Get_Pulling_RS485(), 600.0);
    EXPECT_EQ(s.Get_Pulling_Firebaise(), 60);
    EXPECT_EQ(s.Get_Pulling_TCP(), 10);
    EXPECT_EQ(s.Get_Retries_Comunicacao(), 10);
    EXPECT_EQ(s.Get_Inicio_Registro(), 0);
    EXPECT_EQ(s.Get_TCP_IP(), QStringLiteral("192.168.1.160"));
    EXPECT_EQ(s.Get_PORT_TCP_IP(), 502);
    EXPECT_EQ(s.TCPAddress(), 1);
    EXPECT_EQ(s.FirebaseAddress(), 1);
    EXPECT_EQ(s.Get_Address_RVA(), 3);
    EXPECT_EQ(s.Get_Address_RVB(), 1);
    EXPECT_EQ(s.Get_Address_RVC(), 7);
    // The RVC address is loaded last: it is the current device address.
    EXPECT_EQ(s.Get_Address(), 7);
    // Starting again reads the file and leaves it as it is.
    Config_Comunicacao again(dir_.path());
    EXPECT_EQ(leArquivo(conf()), QByteArray(kPadrao));
}

TEST_F(ConfigTest, SavedSettingsReadBackUnchanged)
{
    {
        Config_Comunicacao s(dir_.path());
        s.Set_SerialPort(QStringLiteral("/dev/ttyUSB1"));
        s.Set_BaudRate(19200);
        s.Set_Parity(0);
        s.Set_StopBits(0);
        s.Set_DataBits(7);
        s.Set_TimeOut(QStringLiteral("0.25"));
        s.Set_Address_RVA(11);
        s.Set_Address_RVB(12);
        s.Set_Address_RVC(13);
        s.FirebaseApiKey(QStringLiteral("AIzaTestKey-0123456789abcdefghijklmnopq"));
        s.FirebaseMac_ID(QStringLiteral("A4:CF:12:34:56:78"));
        s.FirebaseProjectId(QStringLiteral("relay-gw-01"));
        s.FirebaseAddress(QStringLiteral("4"));
        s.Set_TCP_IP(QStringLiteral("10.0.0.5"));
        s.Set_PORT_TCP_IP(QStringLiteral("1502"));
        s.TCPAddress(9);
        s.Set_SerialEnable(COM_TCP);
        s.Set_Pulling_RS485(QStringLiteral("750.5"));
        s.Set_Pulling_Firebaise(QStringLiteral("30"));
        s.Set_Pulling_TCP(QStringLiteral("5"));
        s.Set_Retries_Comunicacao(QStringLiteral("3"));
        s.Set_Inicio_Registro(2);
        ASSERT_TRUE(s.Write_Config_Comunicacao());
    }
    Config_Comunicacao s(dir_.path());
    EXPECT_EQ(s.Get_SerialPort(), QStringLiteral("/dev/ttyUSB1"));
    EXPECT_EQ(s.Valor_BaudRate(), 19200);
    EXPECT_EQ(s.Get_BaudRate(), 3);
    EXPECT_EQ(s.Get_Parity(), 0);
    EXPECT_EQ(s.Get_StopBits(), 0);
    EXPECT_EQ(s.Get_DataBits(), 7);
    EXPECT_DOUBLE_EQ(s.Get_TimeOut(), 0.25);
    EXPECT_EQ(s.Get_Address_RVA(), 11);
    EXPECT_EQ(s.Get_Address_RVB(), 12);
    EXPECT_EQ(s.Get_Address_RVC(), 13);
    EXPECT_EQ(s.Get_Address(), 13);
    EXPECT_EQ(s.FirebaseApiKey(), QStringLiteral("AIzaTestKey-0123456789abcdefghijklmnopq"));
    EXPECT_EQ(s.FirebaseMac_ID(), QStringLiteral("A4:CF:12:34:56:78"));
    EXPECT_EQ(s.FirebaseProjectId(), QStringLiteral("relay-gw-01"));
    EXPECT_EQ(s.FirebaseAddress(), 4);
    EXPECT_EQ(s.Get_TCP_IP(), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(s.Get_PORT_TCP_IP(), 1502);
    EXPECT_EQ(s.TCPAddress(), 9);
    EXPECT_EQ(s.Get_SerialEnable(), COM_TCP);
    EXPECT_DOUBLE_EQ(s.Get_Pulling_RS485(), 750.5);
    EXPECT_EQ(s.Get_Pulling_Firebaise(), 30);
    EXPECT_EQ(s.Get_Pulling_TCP(), 5);
    EXPECT_EQ(s.Get_Retries_Comunicacao(), 3);
    EXPECT_EQ(s.Get_Inicio_Registro(), 2);
    // The file it wrote has the fixed layout: 29 lines, three empty.
    const QStringList linhas = s.List_Setup_Comunicacion();
    ASSERT_EQ(linhas.size(), LINHAS_CONFIG);
    for (const QString &l : linhas)
        EXPECT_TRUE(l.endsWith(FIM_DE_LINHA));
    EXPECT_EQ(linhas.at(6), QStringLiteral("0.25\n"));
    EXPECT_EQ(s.Read_Conf_Salva().size(), 26);
}

// A value left empty (the API key of a user who never uses Firebase) must not
// shift every later setting into the wrong place.
// So must an editor that stripped the final line end, or wrote CR LF.
TEST_F(ConfigTest, EmptyApiKeyKeepsEveryOtherSettingInPlace)
{
    {
        Config_Comunicacao s(dir_.path());
        s.FirebaseApiKey(QString());
        s.FirebaseMac_ID(QStringLiteral("A4:CF:12:34:56:78"));
        s.Set_TCP_IP(QStringLiteral("10.0.0.5"));
        s.Set_PORT_TCP_IP(750);
        s.Set_Retries_Comunicacao(7);
        s.Set_Inicio_Registro(2);
        ASSERT_TRUE(s.Write_Config_Comunicacao());
    }
    const QByteArray escrito = leArquivo(conf());
    EXPECT_EQ(escrito.split('\n').at(12), QByteArray());
    ASSERT_TRUE(escrito.endsWith('\n'));
    QByteArray crlf = escrito;
    crlf.replace("\n", "\r\n");
    const struct {
        const char *nome;
        QByteArray conteudo;
    } casos[] = {
        {"as written", escrito},
        {"without the final line end", escrito.chopped(1)},
        {"CR LF without the final line end", crlf.chopped(2)},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        gravaArquivo(conf(), c.conteudo);
        Config_Comunicacao s(dir_.path());
        EXPECT_EQ(s.FirebaseApiKey(), QString());
        EXPECT_EQ(s.FirebaseMac_ID(), QStringLiteral("A4:CF:12:34:56:78"));
        EXPECT_EQ(s.FirebaseProjectId(), QStringLiteral("Nome do Projeto"));
        EXPECT_EQ(s.FirebaseAddress(), 1);
        EXPECT_EQ(s.Get_TCP_IP(), QStringLiteral("10.0.0.5"));
        EXPECT_EQ(s.Get_PORT_TCP_IP(), 750);
        EXPECT_EQ(s.Get_SerialEnable(), COM_RS485);
        EXPECT_DOUBLE_EQ(s.Get_Pulling_RS485(), 600.0);
        EXPECT_EQ(s.Get_Pulling_TCP(), 10);
        EXPECT_EQ(s.Get_Retries_Comunicacao(), 7);
        EXPECT_EQ(s.Get_Inicio_Registro(), 2);   // the line without its line end
    }
}

// A file not in the written layout (no section gaps) is read positionally over
// its non-empty lines: a missing value shifts the later ones.
TEST_F(ConfigTest, FileOutsideTheLayoutIsReadByNonEmptyLinePosition)
{
    QList<QByteArray> l = QByteArray(kPadrao).split('\n');
    l.removeAll(QByteArray());
    l[16] = "10.0.0.9";          // reader index 16: IP address
    gravaArquivo(conf(), l.join('\n') + '\n');
    {
        Config_Comunicacao s(dir_.path());
        EXPECT_EQ(s.Get_TCP_IP(), QStringLiteral("10.0.0.9"));
        EXPECT_EQ(s.Get_SerialEnable(), COM_RS485);
        EXPECT_EQ(s.Get_Retries_Comunicacao(), 10);
    }
    l.removeAt(11);              // the API key line disappears
    gravaArquivo(conf(), l.join('\n') + '\n');
    Config_Comunicacao s(dir_.path());
    EXPECT_EQ(s.FirebaseApiKey(), QStringLiteral("XX:XX:XX:XX:XX:XX"));
    EXPECT_EQ(s.FirebaseMac_ID(), QStringLiteral("Nome do Projeto"));
    EXPECT_EQ(s.FirebaseProjectId(), QStringLiteral("1"));
    EXPECT_EQ(s.FirebaseAddress(), 1);                         // met "-> TCP IP"
    EXPECT_EQ(s.Get_SerialEnable(), QStringLiteral("600"));   // no transport
    EXPECT_EQ(s.Get_Inicio_Registro(), 0);                     // missing: fallback
}

// ---------------------------------------------------------------- values that do not convert
TEST_F(ConfigTest, ValuesThatDoNotConvertTakeTheirFallback)
{
    using Check = std::function<void(const Config_Comunicacao &)>;
    const struct {
        int linha;
        const char *texto;
        Check check;
    } casos[] = {
        {7, "abc", [](auto &s) { EXPECT_DOUBLE_EQ(s.Get_TimeOut(), 1.0); }},
        {7, "-2", [](auto &s) { EXPECT_DOUBLE_EQ(s.Get_TimeOut(), 1.0); }},
        {7, "nan", [](auto &s) { EXPECT_DOUBLE_EQ(s.Get_TimeOut(), 1.0); }},
        {7, " 0.5 ", [](auto &s) { EXPECT_DOUBLE_EQ(s.Get_TimeOut(), 0.5); }},
        {20, "x", [](auto &s) { EXPECT_EQ(s.Get_PORT_TCP_IP(), 502); }},
        {20, "502.5", [](auto &s) { EXPECT_EQ(s.Get_PORT_TCP_IP(), 502); }},
        {27, "x", [](auto &s) { EXPECT_EQ(s.Get_Pulling_TCP(), 10); }},
        {28, "x", [](auto &s) { EXPECT_EQ(s.Get_Retries_Comunicacao(), 10); }},
        {25, "x", [](auto &s) { EXPECT_DOUBLE_EQ(s.Get_Pulling_RS485(), 600.0); }},
        {26, "x", [](auto &s) { EXPECT_EQ(s.Get_Pulling_Firebaise(), 60); }},
        {29, "x", [](auto &s) { EXPECT_EQ(s.Get_Inicio_Registro(), 0); }},
        {29, "2", [](auto &s) { EXPECT_EQ(s.Get_Inicio_Registro(), 2); }},
        {24, "None", [](auto &s) { EXPECT_EQ(s.Get_SerialEnable(), QStringLiteral("None")); }},
        {3, "12345", [](auto &s) { EXPECT_EQ(s.Get_BaudRate(), 3); }},
        {3, "fast", [](auto &s) { EXPECT_EQ(s.Valor_BaudRate(), 57600); }},
        {7, "0.0005", [](auto &s) { EXPECT_DOUBLE_EQ(s.Get_TimeOut(), 1.0); }},   // 0 ms on the port
        {7, "0.002", [](auto &s) { EXPECT_DOUBLE_EQ(s.Get_TimeOut(), 0.002); }},
        {8, "300", [](auto &s) { EXPECT_EQ(s.Get_Address_RVA(), 3); }},
        {9, "x", [](auto &s) { EXPECT_EQ(s.Get_Address_RVB(), 1); }},
        {10, "-1", [](auto &s) { EXPECT_EQ(s.Get_Address(), 7); }},
        // Relay addresses are 1..247: 0 is the broadcast every relay would
        // carry out, 248..255 are reserved.
        {8, "0", [](auto &s) { EXPECT_EQ(s.Get_Address_RVA(), 3); }},
        {9, "248", [](auto &s) { EXPECT_EQ(s.Get_Address_RVB(), 1); }},
        {10, "255", [](auto &s) { EXPECT_EQ(s.Get_Address_RVC(), 7); }},
        {8, "1", [](auto &s) { EXPECT_EQ(s.Get_Address_RVA(), 1); }},
        {9, "247", [](auto &s) { EXPECT_EQ(s.Get_Address_RVB(), 247); }},
        {16, "abc", [](auto &s) { EXPECT_EQ(s.FirebaseAddress(), 1); }},
        {21, "x", [](auto &s) { EXPECT_EQ(s.TCPAddress(), 1); }},
        {4, "0", [](auto &s) { EXPECT_EQ(s.Get_Parity(), 0); }},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::to_string(c.linha) + ": " + c.texto);
        gravaArquivo(conf(), comLinha(c.linha, c.texto));
        Config_Comunicacao s(dir_.path());
        c.check(s);
    }
}

TEST(SettersTest, NonNumbersKeepThePreviousValueOrGiveTheDefault)
{
    Config_Comunicacao s;
    s.Set_Pulling_TCP(20);
    s.Set_Pulling_TCP(QStringLiteral("x"));
    EXPECT_EQ(s.Get_Pulling_TCP(), 20);
    s.Set_Pulling_RS485(QStringLiteral("800"));
    s.Set_Pulling_RS485(QStringLiteral(""));
    EXPECT_DOUBLE_EQ(s.Get_Pulling_RS485(), 800.0);
    s.Set_Retries_Comunicacao(4);
    s.Set_Retries_Comunicacao(QStringLiteral("4.5"));
    EXPECT_EQ(s.Get_Retries_Comunicacao(), 4);
    // These give their default instead.
    s.Set_PORT_TCP_IP(1502);
    s.Set_PORT_TCP_IP(QStringLiteral("x"));
    EXPECT_EQ(s.Get_PORT_TCP_IP(), 502);
    s.Set_TimeOut(3.0);
    s.Set_TimeOut(QStringLiteral("abc"));
    EXPECT_DOUBLE_EQ(s.Get_TimeOut(), 1.0);
    // Accepted values land in the settings table too: a later fallback gives them.
    s.Set_Pulling_TCP(30);
    EXPECT_EQ(s.Conf_Port_Comm(QStringLiteral("PollTCP")).toInt(), 30);
    s.Set_Address_RVB(9);
    EXPECT_EQ(s.Conf_Port_Comm(QStringLiteral("Address-RVB")).toInt(), 9);
    EXPECT_EQ(s.Get_Address(), 9);
    EXPECT_EQ(s.Conf_Port_Comm(QStringLiteral("Address")).toInt(), 9);
    EXPECT_EQ(s.Set_SerialEnable(), COM_RS485);
    EXPECT_EQ(s.Set_SerialEnable(QString()), QString());
    // An empty selector is saved as "None".
    EXPECT_EQ(s.List_Setup_Comunicacion().at(23), QStringLiteral("None\n"));
}

TEST(SettersTest, BaudRateIndexOfTheSettingsList)
{
    Config_Comunicacao s;
    const struct {
        int rate, indice;
    } casos[] = {{2400, 0}, {4800, 1}, {9600, 2}, {19200, 3}, {38400, 4},
                 {57600, 5}, {115200, 3}, {0, 3}, {-9600, 3}};
    for (const auto &c : casos) {
        s.Set_BaudRate(c.rate);
        EXPECT_EQ(s.Get_BaudRate(), c.indice) << c.rate;
    }
}

// A text value with a line break would move every later line of the file.
TEST_F(ConfigTest, LineBreaksInsideValuesDoNotBreakTheLayout)
{
    {
        Config_Comunicacao s(dir_.path());
        s.Set_SerialPort(QStringLiteral("COM\n3"));
        s.FirebaseApiKey(QStringLiteral("key\r\n"));
        ASSERT_TRUE(s.Write_Config_Comunicacao());
    }
    Config_Comunicacao s(dir_.path());
    EXPECT_EQ(s.Get_SerialPort(), QStringLiteral("COM3"));
    EXPECT_EQ(s.FirebaseApiKey(), QStringLiteral("key"));
    EXPECT_EQ(s.Get_SerialEnable(), COM_RS485);
    EXPECT_EQ(s.Get_Retries_Comunicacao(), 10);
}

// ---------------------------------------------------------------- damaged files
TEST_F(ConfigTest, DamagedFilesNeverBreakStartUp)
{
    const QByteArray aleatorio = bytesSemLinha(8192, 777);
    QByteArray binario(512, '\0');
    binario[100] = '\n';
    binario[300] = '\n';
    QByteArray crlf = QByteArray(kPadrao).replace("COM_RS485", "COM_TCP").replace("192.168.1.160", "10.1.1.1");
    crlf.replace("\n", "\r\n");
    QList<QByteArray> dez = QByteArray(kPadrao).split('\n').mid(0, 10);
    dez[1] = "/dev/ttyS4";
    QByteArray vazioDentro = QByteArray(kPadrao).replace("-> Serial\n", "-> Serial\n\n");

    const struct {
        const char *nome;
        QByteArray conteudo;
        const char *porta, *selector, *ip;
        int retries;
    } casos[] = {
        {"random bytes without a line feed", aleatorio, "COM1", "COM_RS485", "192.168.1.160", 10},
        {"binary with NULs", binario, nullptr, "COM_RS485", "192.168.1.160", 10},
        {"1 MB baud-rate line", comLinha(3, QByteArray(1 << 20, '9')), "COM1", "COM_RS485", "192.168.1.160", 10},
        {"CR LF line ends", crlf, "COM1", "COM_TCP", "10.1.1.1", 10},
        {"only the first 10 lines", dez.join('\n') + '\n', "/dev/ttyS4", "COM_RS485", "192.168.1.160", 10},
        {"an empty line inside", vazioDentro, "COM1", "COM_RS485", "192.168.1.160", 10},
        {"larger than any settings file", QByteArray(5 << 20, '\n'), "COM1", "COM_RS485", "192.168.1.160", 10},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        gravaArquivo(conf(), c.conteudo);
        Config_Comunicacao s(dir_.path());
        if (c.porta) {
            EXPECT_EQ(s.Get_SerialPort(), QString::fromLatin1(c.porta));
        }
        EXPECT_EQ(s.Get_SerialEnable(), QString::fromLatin1(c.selector));
        EXPECT_EQ(s.Get_TCP_IP(), QString::fromLatin1(c.ip));
        EXPECT_EQ(s.Get_Retries_Comunicacao(), c.retries);
        EXPECT_EQ(s.Valor_BaudRate(), 57600);
        EXPECT_DOUBLE_EQ(s.Get_TimeOut(), 1.0);
        // A file that exists is not rewritten at start-up.
        EXPECT_EQ(leArquivo(conf()), c.conteudo);
    }
}

TEST_F(ConfigTest, UnusableConfDirectoryOrFileLeavesTheBuiltInValues)
{
    // A directory where the file should be.
    QDir().mkpath(conf());
    {
        Config_Comunicacao s(dir_.path());
        EXPECT_EQ(s.Get_SerialEnable(), COM_RS485);
        EXPECT_TRUE(s.Read_Conf_Salva().isEmpty());
        EXPECT_FALSE(s.Write_Config_Comunicacao());
    }
    // A plain file where the Conf directory should be.
    TempWorkDir outro;
    gravaArquivo(outro.path() + QStringLiteral("/Conf"), "x\n");
    Config_Comunicacao s;
    EXPECT_FALSE(s.Init_Dir_Memoria(outro.path()));
    s.Configura_Comunicacao_Memoria();
    EXPECT_TRUE(QFileInfo(outro.path() + QStringLiteral("/Log")).isDir());
    EXPECT_EQ(s.Get_PORT_TCP_IP(), 502);
    EXPECT_EQ(s.Get_Address(), 7);
}

// ---------------------------------------------------------------- the key stays out of traces
TEST_F(ConfigTest, ApiKeyIsNeverPrinted)
{
    const QByteArray chave = "AIzaSecretKey-abcdefghijklmnopqrstuvwxy";
    gravaArquivo(conf(), comLinha(13, chave));
    testing::internal::CaptureStdout();
    {
        Config_Comunicacao s(dir_.path());
        EXPECT_EQ(s.FirebaseApiKey().toLatin1(), chave);
        std::printf("%s\n", qPrintable(s.describe()));
        Transporte_Modbus::Print_Error(QStringLiteral("teste"));
        s.Write_Config_Comunicacao();
    }
    const std::string saida = testing::internal::GetCapturedStdout();
    EXPECT_EQ(saida.find(chave.constData()), std::string::npos) << saida;
    EXPECT_NE(saida.find("Config_Comunicacao("), std::string::npos);
}

// ---------------------------------------------------------------- small pure functions
TEST(TempoTest, DifferenceWrapsForATimeInTheFuture)
{
    calvetra::FakeClock clock(1000.0);
    calvetra::ScopedClock scoped(clock);
    EXPECT_DOUBLE_EQ(get_Time(), 1000.0);
    EXPECT_NEAR(dif_Time(990.0), 10.0, 1e-9);
    EXPECT_NEAR(dif_Time(1005.0), 55.0, 1e-9);
    EXPECT_NEAR(dif_Time(1000.0), 0.0, 1e-9);
    clock.advance(2.5);
    EXPECT_NEAR(dif_Time(1000.0), 2.5, 1e-9);
}

TEST(LeituraTest, ValuesAtOrAboveTheLimitAreTheFailureMarker)
{
    const struct {
        long long valor, limite;
        bool ok;
    } casos[] = {{65535, 65535, false}, {65534, 65535, true}, {0, 65535, true},
                 {70000, 65535, false}, {100, 100, false},    {99, 100, true}};
    for (const auto &c : casos) {
        const Leitura_Registro r = Transporte_Modbus::readHoldingRegistersMax(c.valor, c.limite);
        EXPECT_EQ(r.ok(), c.ok) << c.valor;
        EXPECT_EQ(r.texto(), c.ok ? QString::number(c.valor) : QStringLiteral("error reading"));
    }
    EXPECT_FALSE(Transporte_Modbus::readHoldingRegistersMax(65535).ok());
}

} // namespace
