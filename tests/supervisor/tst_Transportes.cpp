// SPDX-License-Identifier: GPL-3.0-or-later
// Device transports against an independent Modbus peer (pymodbus, peer_modbus.py):
// over a socat pty pair for RS-485 and over 127.0.0.1 for TCP. The bus waits run
// on a FakeClock; the peer's log shows which unit and register each request hit.
#include "Clock.h"
#include "Transporte_Modbus.h"
#include "ArquivosTeste.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#ifndef PEER_MODBUS_PY
#error "PEER_MODBUS_PY must name the peer script"
#endif

namespace {

// A process of the test, stopped by its own id at the end.
class Processo {
public:
    ~Processo()
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished(3000);
        }
    }
    bool inicia(const QString &programa, const QStringList &args)
    {
        p_.setProcessChannelMode(QProcess::SeparateChannels);
        p_.start(programa, args);
        return p_.waitForStarted(5000);
    }
    // The first line of standard output that starts with `prefixo`, within the limit.
    QString esperaLinha(const QString &prefixo, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            while (p_.canReadLine()) {
                const QString l = QString::fromLatin1(p_.readLine()).trimmed();
                if (l.startsWith(prefixo))
                    return l;
            }
            if (p_.state() == QProcess::NotRunning)
                break;
            p_.waitForReadyRead(100);
        }
        return QString();
    }
    QString erros() { return QString::fromLocal8Bit(p_.readAllStandardError()); }

private:
    QProcess p_;
};

QStringList linhasLog(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class PeerTest : public ::testing::Test {
protected:
    QString log() const { return dir_.path() + QStringLiteral("/peer.log"); }
    QString ultimaLinha(const QString &prefixo = QString()) const
    {
        QStringList l = linhasLog(log());
        while (!l.isEmpty() && !l.last().startsWith(prefixo))
            l.removeLast();
        return l.isEmpty() ? QString() : l.last();
    }
    double dormido() const { return clock_.totalSlept(); }

    TempWorkDir dir_;
    calvetra::FakeClock clock_;
    calvetra::ScopedClock scoped_{clock_};
    Config_Comunicacao c_;   // built-in values, no file
    Transporte_Modbus s_{c_};
};

// ---------------------------------------------------------------- RS-485 on a pty pair
class RtuTest : public PeerTest {
protected:
    void SetUp() override
    {
        ttyA_ = dir_.path() + QStringLiteral("/ttyA");
        const QString ttyB = dir_.path() + QStringLiteral("/ttyB");
        ASSERT_TRUE(socat_.inicia(QStringLiteral("socat"),
                                  {QStringLiteral("-d"), QStringLiteral("-d"),
                                   QStringLiteral("pty,raw,echo=0,link=") + ttyA_,
                                   QStringLiteral("pty,raw,echo=0,link=") + ttyB}));
        QElapsedTimer t;
        t.start();
        while (!(QFileInfo::exists(ttyA_) && QFileInfo::exists(ttyB)) && t.elapsed() < 5000)
            QThread::msleep(20);
        ASSERT_TRUE(QFileInfo::exists(ttyA_) && QFileInfo::exists(ttyB)) << qPrintable(socat_.erros());
        ASSERT_TRUE(peer_.inicia(QStringLiteral("/usr/bin/python3"),
                                 {QStringLiteral(PEER_MODBUS_PY), QStringLiteral("rtu"), ttyB, log()}));
        ASSERT_EQ(peer_.esperaLinha(QStringLiteral("READY"), 15000), QStringLiteral("READY"))
            << qPrintable(peer_.erros());

        c_.Set_SerialPort(ttyA_);
        c_.Set_BaudRate(57600);
        c_.Set_Parity(2);      // none: a pty cannot keep any other parity
        c_.Set_StopBits(0);
        c_.Set_TimeOut(0.3);
        c_.Set_SerialEnable(COM_RS485);
    }
    QString ttyA_;
    Processo socat_;
    Processo peer_;
};

TEST_F(RtuTest, ReadsGoToTheUnitTheBusWasSwitchedTo)
{
    c_.Set_Address(7);
    ASSERT_TRUE(s_.Open_Port_Serial());
    ASSERT_TRUE(s_.conect_Serial());
    // Before any switch the current device address is used.
    EXPECT_EQ(s_.readHoldingRegistersSingle(28).texto(), QStringLiteral("7028"));

    s_.config_Address_Read(3, 0.5);
    EXPECT_DOUBLE_EQ(dormido(), 0.5);
    EXPECT_EQ(c_.Get_Address(), 3);
    EXPECT_EQ(s_.readHoldingRegistersSingle(28).valor, 3028);
    EXPECT_EQ(ultimaLinha(), QStringLiteral("R 3 28 1"));

    s_.config_Address_Read(5, 0.0);
    EXPECT_EQ(s_.readHoldingRegistersSingle(29).valor, 5029);
    // A window re-applying another device's address during the scan does not
    // redirect the reads of the device the bus is on.
    c_.Set_Address_RVB(1);
    EXPECT_EQ(s_.readHoldingRegistersSingle(30).valor, 5030);

    // Any selector other than RS-485 addresses unit 1.
    c_.Set_SerialEnable(COM_Firebase);
    EXPECT_EQ(s_.readHoldingRegistersSingle(28).valor, 1028);
    c_.Set_SerialEnable(QStringLiteral("None"));
    EXPECT_EQ(s_.readHoldingRegistersSingle(28).valor, 1028);
}

TEST_F(RtuTest, ReadFailures)
{
    ASSERT_TRUE(s_.conect_Serial());
    s_.config_Address_Read(3, 0.0);
    const Leitura_Registro r = s_.readHoldingRegistersSingle(200);   // holds 65535
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.texto(), QStringLiteral("error reading"));

    const std::optional<std::vector<int>> bloco = s_.readHoldingRegistersMultiple(10, 3);
    ASSERT_TRUE(bloco.has_value());
    EXPECT_EQ(*bloco, (std::vector<int>{3010, 3011, 3012}));
    EXPECT_FALSE(s_.readHoldingRegistersMultiple(0, 126).has_value());   // over the limit: not sent

    // A unit that never answers: the single read passes the failure on, the
    // block read turns it into the marker.
    s_.config_Address_Read(9, 0.0);
    EXPECT_THROW(s_.readHoldingRegistersSingle(28), std::exception);
    EXPECT_FALSE(s_.readHoldingRegistersMultiple(10, 3).has_value());
    // The bus is still usable afterwards.
    s_.config_Address_Read(3, 0.0);
    EXPECT_EQ(s_.readHoldingRegistersSingle(28).valor, 3028);
}

TEST_F(RtuTest, CleanUpReadAsksUnit47Register255)
{
    ASSERT_TRUE(s_.conect_Serial());
    s_.Limpa_Buffer();
    EXPECT_EQ(ultimaLinha(), QStringLiteral("R 47 255 1"));
    // The next read sets its unit again.
    s_.config_Address_Read(3, 0.0);
    EXPECT_EQ(s_.readHoldingRegistersSingle(28).valor, 3028);
}

TEST_F(RtuTest, WritesTakeTheirBusTime)
{
    ASSERT_TRUE(s_.conect_Serial());
    s_.config_Address_Write(5);
    EXPECT_DOUBLE_EQ(dormido(), 0.5);
    EXPECT_TRUE(s_.WriteSingleRegister(30, 4321));
    EXPECT_DOUBLE_EQ(dormido(), 2.0);   // 0.5 + 1 before + 0.5 after
    EXPECT_EQ(ultimaLinha(QStringLiteral("W")), QStringLiteral("W 5 30 4321"));
    EXPECT_EQ(s_.readHoldingRegistersSingle(30).valor, 4321);

    // A unit that does not answer: false, the waits are kept.
    s_.config_Address_Write(9);
    EXPECT_FALSE(s_.WriteSingleRegister(30, 1));
    EXPECT_DOUBLE_EQ(dormido(), 4.0);
    EXPECT_EQ(ultimaLinha(QStringLiteral("W")), QStringLiteral("W 5 30 4321"));
}

TEST_F(RtuTest, PortsThatCannotBeOpened)
{
    EXPECT_TRUE(s_.Test_Port_Serial(ttyA_));
    EXPECT_FALSE(s_.Test_Port_Serial(dir_.path() + QStringLiteral("/no-such-tty")));

    c_.Set_SerialPort(dir_.path() + QStringLiteral("/no-such-tty"));
    EXPECT_TRUE(s_.Open_Port_Serial());   // built, not opened
    EXPECT_THROW(s_.readHoldingRegistersSingle(0), std::exception);
    EXPECT_FALSE(s_.conect_Serial());
    EXPECT_FALSE(s_.WriteSingleRegister(0, 0));
    s_.Limpa_Buffer();                    // ignored failure

    // Opening the right port again replaces the failed client.
    c_.Set_SerialPort(ttyA_);
    ASSERT_TRUE(s_.conect_Serial());
    s_.config_Address_Read(7, 0.0);
    EXPECT_EQ(s_.readHoldingRegistersSingle(1).valor, 7001);
}

// ---------------------------------------------------------------- TCP on 127.0.0.1
class TcpTest : public PeerTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer_.inicia(QStringLiteral("/usr/bin/python3"),
                                 {QStringLiteral(PEER_MODBUS_PY), QStringLiteral("tcp"), log()}));
        const QString linha = peer_.esperaLinha(QStringLiteral("PORT "), 15000);
        ASSERT_FALSE(linha.isEmpty()) << qPrintable(peer_.erros());
        c_.Set_TCP_IP(QStringLiteral("127.0.0.1"));
        c_.Set_PORT_TCP_IP(linha.mid(5));
        c_.Set_SerialEnable(COM_TCP);
    }
    Processo peer_;
};

TEST_F(TcpTest, EveryRequestGoesToUnit1)
{
    ASSERT_TRUE(s_.Open_Port_TCP(true));
    c_.Set_Address(3);
    s_.config_Address_Read(5, 0.0);
    EXPECT_EQ(s_.readHoldingRegistersSingle(28).valor, 1028);
    EXPECT_EQ(ultimaLinha(), QStringLiteral("R 1 28 1"));

    const std::optional<std::vector<int>> bloco = s_.readHoldingRegistersMultiple(0, 100);
    ASSERT_TRUE(bloco.has_value());
    ASSERT_EQ(bloco->size(), 100u);
    EXPECT_EQ(bloco->front(), 1000);
    EXPECT_EQ(bloco->back(), 1099);

    s_.config_Address_Write(5);
    const double antes = dormido();
    EXPECT_TRUE(s_.WriteSingleRegister(30, 777));
    EXPECT_DOUBLE_EQ(dormido() - antes, 1.0);   // no wait after a TCP write
    EXPECT_EQ(ultimaLinha(QStringLiteral("W")), QStringLiteral("W 1 30 777"));

    // The clean-up read is for the serial line only: nothing reaches the gateway.
    s_.Limpa_Buffer();
    EXPECT_EQ(s_.readHoldingRegistersSingle(2).valor, 1002);
    EXPECT_EQ(ultimaLinha(), QStringLiteral("R 1 2 1"));
    for (const QString &l : linhasLog(log()))
        EXPECT_FALSE(l.startsWith(QStringLiteral("R 47"))) << qPrintable(l);

    EXPECT_TRUE(s_.Open_Port_TCP(false));
    EXPECT_THROW(s_.readHoldingRegistersSingle(2), std::exception);
}

int portaLivre()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
}

TEST(TcpOpenTest, NothingListeningIsRefusedAtOnce)
{
    Config_Comunicacao c;
    Transporte_Modbus s(c);
    c.Set_SerialEnable(COM_TCP);
    c.Set_TCP_IP(QStringLiteral("127.0.0.1"));
    c.Set_PORT_TCP_IP(portaLivre());
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(s.Open_Port_TCP(true));
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_FALSE(s.readHoldingRegistersMultiple(0, 100).has_value());
}

// A listener whose accept queue is full drops further connection requests:
// the connection attempt gets no answer and ends at the 5 s limit.
TEST(TcpOpenTest, APeerThatAcceptsNothingTimesOutAfterFiveSeconds)
{
    const int escuta = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(escuta, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(escuta, 0), 0);
    socklen_t n = sizeof a;
    ::getsockname(escuta, reinterpret_cast<sockaddr *>(&a), &n);
    std::vector<int> enchimento;
    for (int i = 0; i < 3; ++i) {
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a);
        enchimento.push_back(c);
    }
    QThread::msleep(200);

    Config_Comunicacao c;
    Transporte_Modbus s(c);
    c.Set_SerialEnable(COM_TCP);
    c.Set_TCP_IP(QStringLiteral("127.0.0.1"));
    c.Set_PORT_TCP_IP(ntohs(a.sin_port));
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(s.Open_Port_TCP(true));
    EXPECT_GE(t.elapsed(), 4500);
    EXPECT_LT(t.elapsed(), 9000);

    for (int c : enchimento)
        ::close(c);
    ::close(escuta);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
