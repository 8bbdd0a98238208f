// SPDX-License-Identifier: GPL-3.0-or-later
#include "Defaut_Setup.h"

#include "Arquivo_Texto.h"
#include "Config_Gateway.h"
#include "Clock.h"
#include "Modelo_Rele.h"
#include "Rele.h"

#include <QDir>
#include <QFileInfo>

#include <QLocale>

#include <cmath>
#include <cstdio>

// The selector values kept in SerialEnable and written in Config.Conf's Comunicacao section;
// Periodo_Leitura picks its poll period by them.
const QString COM_RS485 = QStringLiteral("COM_RS485");
const QString COM_TCP = QStringLiteral("COM_TCP");
const QString COM_Firebase = QStringLiteral("COM_Firebase");

const QString DEFAULT_ADDRESS_TCP = QStringLiteral("192.168.1.160");
const QString FIREBASE_API_KEY_PADRAO = QStringLiteral("xxxxxxxxxxxxxxxxx-xxxxxxxxxxxxxxxxxxxxx");
const QString FIREBASE_MAC_ID_PADRAO = QStringLiteral("XX:XX:XX:XX:XX:XX");
const QString FIREBASE_PROJECT_ID_PADRAO = QStringLiteral("Nome do Projeto");

// The settings file is <dir>/Conf/Config.Conf, and Init_Dir_Memoria also creates <dir>/Log.
const QString DIR_CONF = QStringLiteral("Conf");
const QString DIR_LOG = QStringLiteral("Log");
const QString ARQUIVO_CONFIG = QStringLiteral("Config.Conf");

// Shown by Leitura_Registro::texto for a register read that gave no value.
const QString ERRO_LEITURA = QStringLiteral("error reading");

namespace {

// Keys of the settings table.
const QString kPortSerial = QStringLiteral("PortSerial");
// The map Conf_Port_Comm_ is keyed by these names, while Config.Conf itself holds no keys and is
// read by position.
const QString kAddress = QStringLiteral("Address");
const QString kBaudRate = QStringLiteral("BaudRate");
const QString kParidade = QStringLiteral("Paridade");
const QString kByteZize = QStringLiteral("ByteZize");
const QString kStopBits = QStringLiteral("StopBits");
const QString kTimeOut = QStringLiteral("TimeOut");
const QString kTCPAddress = QStringLiteral("TCPAddress");
const QString kPortTCP = QStringLiteral("PortTCP");
const QString kSerialEnable = QStringLiteral("SerialEnable");
const QString kPollRS485 = QStringLiteral("PollRS485");
const QString kPollFirebaise = QStringLiteral("PollFirebaise");
const QString kPollTCP = QStringLiteral("PollTCP");
const QString kRetries = QStringLiteral("Retries");
const QString kAddressRVA = QStringLiteral("Address-RVA");
const QString kAddressRVB = QStringLiteral("Address-RVB");
const QString kAddressRVC = QStringLiteral("Address-RVC");
const QString kRegInic = QStringLiteral("Reg-Inic");

// Section markers of Config.Conf.
const QString kMarcaSerial = QStringLiteral("-> Serial");
const QString kMarcaFirebase = QStringLiteral("-> Firebase");
const QString kMarcaTCP = QStringLiteral("-> TCP IP");
const QString kMarcaComunicacao = QStringLiteral("-> Comunicacao");

// Reader indexes of the settings (the position among the non-empty lines).
enum Campo {
    // Index 0 and the gaps at 10, 15 and 19 belong to the section markers, which take a place
    // among the non-empty lines; N_CAMPOS is 26.
    cPortSerial = 1, cBaudRate, cParidade, cStopBits, cByteZize, cTimeOut,
    cAddressRVA, cAddressRVB, cAddressRVC,
    cApiKey = 11, cMacID, cProjectId, cFAddress,
    cTCPAddress = 16, cPortTCP, cTCPUnit,
    cComunicacao = 20, cPollRS485, cPollFirebaise, cPollTCP, cRetries, cRegInic,
    N_CAMPOS
};

// The settings file's fields by reader index. A file in the layout that the
// program writes is read by line position, so that an empty value (an API key
// left blank) stays in its place; any other file is read as its non-empty
// lines, in order.
QStringList camposConfig(const QString &arquivo)
{
    const QStringList linhas = Linhas_Arquivo(arquivo);
    // The written layout has markers at linhas[0], [11], [17] and [22], with a blank line before
    // each of the last three, as List_Setup_Comunicacion writes them.
    const bool layout = linhas.size() >= LINHAS_CONFIG && linhas.at(0) == kMarcaSerial
                        && linhas.at(10).isEmpty() && linhas.at(11) == kMarcaFirebase
                        && linhas.at(16).isEmpty() && linhas.at(17) == kMarcaTCP
                        && linhas.at(21).isEmpty() && linhas.at(22) == kMarcaComunicacao;
    if (!layout) {
        // Dropping the blank lines lets a hand-edited file with extra spacing still be read, but a
        // blank value then pulls every later field up one place.
        QStringList naoVazias = linhas;
        naoVazias.removeAll(QString());
        return naoVazias;
    }
    QStringList campos;
    for (int i = 0; i < N_CAMPOS; ++i)
        campos.append(linhas.at(i + (i >= 10) + (i >= 15) + (i >= 19)));
    return campos;
}

// A value on one line of the file: line breaks would shift every later field.
QString umaLinha(const QString &texto)
{
    QString t = texto;
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    return t;
}

// A relay's own address: 0 is the broadcast address, which every relay on the
// bus would carry out (and never answer), and 248..255 are reserved.
bool enderecoValido(int a) { return a >= 1 && a <= 247; }

} // namespace

const QVariantMap &Conf_Port_Comm_Padrao()
{
    // A function-local static, so it is built once on the first call. Its initialisation is
    // thread-safe in C++11, and the reference stays valid until the program ends.
    static const QVariantMap tabela{
        {kPortSerial, QStringLiteral("COM1")},
        {kAddress, 1},
        {kBaudRate, 57600},
        {kParidade, 2},
        {kByteZize, 8},
        {kStopBits, 1},
        {kTimeOut, DEFAULT_TIMEOUT},
        {kTCPAddress, DEFAULT_ADDRESS_TCP},
        {kPortTCP, DEFAULT_PORT_TCP},
        {kSerialEnable, COM_RS485},
        {kPollRS485, 600.0},
        {kPollFirebaise, 60},
        {kPollTCP, 10},
        {kRetries, 10},
        {kAddressRVA, 3},
        {kAddressRVB, 1},
        {kAddressRVC, 7},
        {kRegInic, 0},
    };
    return tabela;
}

// A missing value shows as ERRO_LEITURA instead of a number.
QString Leitura_Registro::texto() const { return valor ? QString::number(*valor) : ERRO_LEITURA; }

double get_Time() { return calvetra::now(); }

// A `tempo` later than now is taken as a wrap of 60. Example: tempo 58 and now 2 give 2 + 60 - 58
// = 4. Otherwise the result is the plain difference.
double dif_Time(double tempo)
{
    const double agora = get_Time();
    return tempo > agora ? agora + 60.0 - tempo : agora - tempo;
}

// ---------------------------------------------------------------- construction
Config_Comunicacao::Config_Comunicacao() : Conf_Port_Comm_(Conf_Port_Comm_Padrao())
{
    // The view fields set here are read from the built-in table, so they agree with the map. The
    // Firebase strings, which have no table key, take the placeholders.
    const QVariantMap &t = Conf_Port_Comm_;
    viewSerialEnable = t.value(kSerialEnable).toString();
    viewSerialPort = t.value(kPortSerial).toString();
    viewBaudrate = t.value(kBaudRate).toInt();
    viewParity = t.value(kParidade).toInt();
    viewStopbits = t.value(kStopBits).toInt();
    viewDataBits = t.value(kByteZize).toInt();
    viewAddress = t.value(kAddress).toInt();
    viewtimeout = t.value(kTimeOut).toDouble();
    viewPullingRS485 = t.value(kPollRS485).toDouble();
    viewPullingFirebase = t.value(kPollFirebaise).toInt();
    viewPullingTCP = t.value(kPollTCP).toInt();
    viewRetries = t.value(kRetries).toInt();
    viewInicioRegistro = t.value(kRegInic).toInt();
    viewIpAddress = t.value(kTCPAddress).toString();
    viewPortTCP = t.value(kPortTCP).toInt();
    viewFirebaseApiKey = FIREBASE_API_KEY_PADRAO;
    viewFirebaseProjectId = FIREBASE_PROJECT_ID_PADRAO;
    viewFirebaseMac_ID = FIREBASE_MAC_ID_PADRAO;
}

// Delegates to the default constructor first, so the built-in settings are in place before the
// file is read.
Config_Comunicacao::Config_Comunicacao(const QString &diretorio) : Config_Comunicacao()
{
    Inicializa(diretorio);
}

Config_Comunicacao::~Config_Comunicacao() = default;

void Config_Comunicacao::Inicializa(const QString &diretorio)
{
    // The order matters: the directory must exist, and Config.Conf must be written with the
    // built-in settings if it is absent, before the file is read back.
    Init_Dir_Memoria(diretorio.isEmpty() ? QDir::currentPath() : diretorio);
    Configura_Comunicacao_Memoria();
    // Gateway.Conf is read with no error reported. A missing file, or a bad line, leaves the
    // built-in gateway values in force for the whole process.
    Config_Gateway::Define(Config_Gateway::Le(le(diretorio_)));
}

QString Config_Comunicacao::Aviso_Config() const
{
    std::lock_guard<std::mutex> g(m_);
    return avisoConfig_;
}

QVariant Config_Comunicacao::Conf_Port_Comm(const QString &key) const
{
    std::lock_guard<std::mutex> g(m_);
    return Conf_Port_Comm_.value(key);
}

// Writes the map without locking, because its callers (define and defineEndereco) already hold m_.
void Config_Comunicacao::guarda(const QString &key, const QVariant &value) { Conf_Port_Comm_.insert(key, value); }

// Returns a copy made under m_, so the copy never sees a setter half done.
template <class T>
T Config_Comunicacao::le(const T &campo) const
{
    std::lock_guard<std::mutex> g(m_);
    return campo;
}

template <class T>
void Config_Comunicacao::define(T &campo, const T &valor, const QString &key)
{
    std::lock_guard<std::mutex> g(m_);
    campo = valor;
    if (!key.isEmpty())
        guarda(key, valor);
}

void Config_Comunicacao::defineSeInteiro(int &campo, const QString &texto, const QString &key)
{
    // Text that is not an integer leaves both the field and the map as they were.
    if (const std::optional<int> v = Converte_Inteiro(texto))
        define(campo, *v, key);
}

// ---------------------------------------------------------------- accessors
QString Config_Comunicacao::Get_SerialEnable() const { return le(viewSerialEnable); }

QString Config_Comunicacao::Set_SerialEnable(const QString &selector)
{
    define(viewSerialEnable, selector, kSerialEnable);
    return selector;
}

QString Config_Comunicacao::Get_SerialPort() const { return le(viewSerialPort); }

void Config_Comunicacao::Set_SerialPort(const QString &port) { define(viewSerialPort, port, kPortSerial); }

int Config_Comunicacao::Get_BaudRate() const
{
    // Returns the rate's index in this list, not the rate: 57600 gives 5, and a rate not in the
    // list gives 3, which is 19200.
    static const int lista[] = {2400, 4800, 9600, 19200, 38400, 57600};
    const int rate = Valor_BaudRate();
    for (int i = 0; i < 6; ++i)
        if (lista[i] == rate)
            return i;
    return 3;
}

int Config_Comunicacao::Valor_BaudRate() const { return le(viewBaudrate); }

void Config_Comunicacao::Set_BaudRate(int baudRate) { define(viewBaudrate, baudRate, kBaudRate); }

int Config_Comunicacao::Get_Parity() const { return le(viewParity); }

void Config_Comunicacao::Set_Parity(int code) { define(viewParity, code, kParidade); }

int Config_Comunicacao::Get_StopBits() const { return le(viewStopbits); }

void Config_Comunicacao::Set_StopBits(int code) { define(viewStopbits, code, kStopBits); }

int Config_Comunicacao::Get_DataBits() const { return le(viewDataBits); }

void Config_Comunicacao::Set_DataBits(int bits) { define(viewDataBits, bits, kByteZize); }

double Config_Comunicacao::Get_TimeOut() const { return le(viewtimeout); }

void Config_Comunicacao::Set_TimeOut(double seconds)
{
    // A time-out under a millisecond (zero or less included) is zero on the
    // port, and would leave the serial line no time to answer.
    define(viewtimeout, seconds >= 0.001 && std::isfinite(seconds) ? seconds : DEFAULT_TIMEOUT, kTimeOut);
}

void Config_Comunicacao::Set_TimeOut(const QString &seconds)
{
    // Unreadable text falls back to DEFAULT_TIMEOUT, as the TCP port setter does; the integer text
    // setters keep their current value instead.
    Set_TimeOut(Converte_Real(seconds).value_or(DEFAULT_TIMEOUT));
}

// Read from the map, not from a view field, so a key with no entry reads as 0.
int Config_Comunicacao::Get_Address_RVA() const { return Conf_Port_Comm(kAddressRVA).toInt(); }
int Config_Comunicacao::Get_Address_RVB() const { return Conf_Port_Comm(kAddressRVB).toInt(); }
int Config_Comunicacao::Get_Address_RVC() const { return Conf_Port_Comm(kAddressRVC).toInt(); }

// The settings key of a model's address; an unknown id reads as the RVC.
static QString chaveEndereco(int device)
{
    const Modelo_Rele *m = modeloOuNada(device);
    return m ? QString::fromLatin1(m->chaveEndereco) : kAddressRVC;
}

// The settings name the address of each model's first relay; a further
// relay of a model is at the address the site gives it.
static const Rele *releSemChave(int device)
{
    const Rele *r = releOuNada(device);
    return r && r->id != r->modelo->device ? r : nullptr;
}

// Order of choice: a further relay's own address first; otherwise the settings' address under the
// model's key; when that key has no entry, the relay's built-in address. An unknown id with no
// relay reads the RVC's key.
int Config_Comunicacao::Get_Address_Modelo(int device) const
{
    if (const Rele *r = releSemChave(device))
        return r->endereco;
    const QVariant v = Conf_Port_Comm(chaveEndereco(device));
    // A relay the settings do not name is at its built-in address.
    const Rele *r = releOuNada(device);
    return !v.isValid() && r ? r->endereco : v.toInt();
}

void Config_Comunicacao::Set_Address_Modelo(int device, int address)
{
    // A further relay's address is fixed by the site, so the call leaves the settings as they are.
    if (!releSemChave(device))
        defineEndereco(chaveEndereco(device), address);
}

void Config_Comunicacao::Set_Address_RVA(int address) { defineEndereco(kAddressRVA, address); }

void Config_Comunicacao::Set_Address_RVB(int address) { defineEndereco(kAddressRVB, address); }

void Config_Comunicacao::Set_Address_RVC(int address) { defineEndereco(kAddressRVC, address); }

void Config_Comunicacao::defineEndereco(const QString &key, int address)
{
    // The generic Address and viewAddress always follow the last model address set. Setting RVA,
    // RVB and then RVC leaves them at the RVC's address.
    std::lock_guard<std::mutex> g(m_);
    guarda(key, address);
    viewAddress = address;
    guarda(kAddress, address);
}

int Config_Comunicacao::Get_Address() const { return le(viewAddress); }

void Config_Comunicacao::Set_Address(int address) { define(viewAddress, address, kAddress); }

QString Config_Comunicacao::Get_TCP_IP() const { return le(viewIpAddress); }

void Config_Comunicacao::Set_TCP_IP(const QString &ip) { define(viewIpAddress, ip, kTCPAddress); }

int Config_Comunicacao::Get_PORT_TCP_IP() const { return le(viewPortTCP); }

void Config_Comunicacao::Set_PORT_TCP_IP(const QString &port)
{
    // A port text that is not an integer becomes DEFAULT_PORT_TCP.
    Set_PORT_TCP_IP(Converte_Inteiro(port).value_or(DEFAULT_PORT_TCP));
}

void Config_Comunicacao::Set_PORT_TCP_IP(int port) { define(viewPortTCP, port, kPortTCP); }

int Config_Comunicacao::TCPAddress() const { return le(viewTCPAddress); }

// No key: the TCP unit is kept only in the field and in the file.
void Config_Comunicacao::TCPAddress(int address) { define(viewTCPAddress, address); }

double Config_Comunicacao::Get_Pulling_RS485() const { return le(viewPullingRS485); }

void Config_Comunicacao::Set_Pulling_RS485(const QString &ms)
{
    if (const std::optional<double> v = Converte_Real(ms))
        Set_Pulling_RS485(*v);
}

void Config_Comunicacao::Set_Pulling_RS485(double ms)
{
    // NaN or infinity is dropped and the current period kept; the value is in milliseconds.
    if (std::isfinite(ms))
        define(viewPullingRS485, ms, kPollRS485);
}

int Config_Comunicacao::Get_Pulling_Firebaise() const { return le(viewPullingFirebase); }

void Config_Comunicacao::Set_Pulling_Firebaise(const QString &s) { defineSeInteiro(viewPullingFirebase, s, kPollFirebaise); }

void Config_Comunicacao::Set_Pulling_Firebaise(int s) { define(viewPullingFirebase, s, kPollFirebaise); }

int Config_Comunicacao::Get_Pulling_TCP() const { return le(viewPullingTCP); }

// The result is in seconds. The Firebase and TCP periods are stored in seconds and the RS-485 one
// in milliseconds, so the built-in 600.0 gives 0.6. Any other selector, "None" included, takes the
// RS-485 period.
double Config_Comunicacao::Periodo_Leitura() const
{
    const QString road = Get_SerialEnable();
    if (road == COM_Firebase)
        return Get_Pulling_Firebaise();
    if (road == COM_TCP)
        return Get_Pulling_TCP();
    return Get_Pulling_RS485() / 1000.0;
}

void Config_Comunicacao::Set_Pulling_TCP(const QString &s) { defineSeInteiro(viewPullingTCP, s, kPollTCP); }

void Config_Comunicacao::Set_Pulling_TCP(int s) { define(viewPullingTCP, s, kPollTCP); }

int Config_Comunicacao::Get_Retries_Comunicacao() const { return le(viewRetries); }

void Config_Comunicacao::Set_Retries_Comunicacao(const QString &n) { defineSeInteiro(viewRetries, n, kRetries); }

void Config_Comunicacao::Set_Retries_Comunicacao(int n) { define(viewRetries, n, kRetries); }

int Config_Comunicacao::Get_Inicio_Registro() const { return le(viewInicioRegistro); }

void Config_Comunicacao::Set_Inicio_Registro(const QString &v) { defineSeInteiro(viewInicioRegistro, v, kRegInic); }

void Config_Comunicacao::Set_Inicio_Registro(int v) { define(viewInicioRegistro, v, kRegInic); }

QString Config_Comunicacao::FirebaseApiKey() const { return le(viewFirebaseApiKey); }

void Config_Comunicacao::FirebaseApiKey(const QString &key) { define(viewFirebaseApiKey, key); }

QString Config_Comunicacao::FirebaseProjectId() const { return le(viewFirebaseProjectId); }

void Config_Comunicacao::FirebaseProjectId(const QString &id) { define(viewFirebaseProjectId, id); }

QString Config_Comunicacao::FirebaseMac_ID() const { return le(viewFirebaseMac_ID); }

void Config_Comunicacao::FirebaseMac_ID(const QString &mac) { define(viewFirebaseMac_ID, mac); }

int Config_Comunicacao::FirebaseAddress() const { return le(viewFirebaseAddress); }

void Config_Comunicacao::FirebaseAddress(int address) { define(viewFirebaseAddress, address); }

void Config_Comunicacao::FirebaseAddress(const QString &address)
{
    defineSeInteiro(viewFirebaseAddress, address);
}

// ---------------------------------------------------------------- settings file
QString Config_Comunicacao::Arquivo_Config() const
{
    QString dir;
    {
        std::lock_guard<std::mutex> g(m_);
        dir = diretorio_;
    }
    // An empty directory means the current one, as in Inicializa.
    if (dir.isEmpty())
        dir = QDir::currentPath();
    return dir + QLatin1Char('/') + DIR_CONF + QLatin1Char('/') + ARQUIVO_CONFIG;
}

// Each failure is printed and makes the result false, but the other steps still run, and
// Inicializa goes on to read whatever is there.
bool Config_Comunicacao::Init_Dir_Memoria(const QString &diretorio)
{
    {
        std::lock_guard<std::mutex> g(m_);
        diretorio_ = diretorio;
    }
    const QDir base(diretorio);
    bool ok = true;
    for (const QString &sub : {DIR_LOG, DIR_CONF}) {
        if (!base.mkpath(sub)) {
            std::printf("%s: diretório não pode ser criado\n", qPrintable(base.filePath(sub)));
            ok = false;
        }
    }
    // A missing Config.Conf is written from the settings in memory, which during Inicializa are
    // still the built-in ones.
    if (!QFileInfo::exists(Arquivo_Config()) && !Write_Config_Comunicacao()) {
        std::printf("%s: arquivo não pode ser gravado\n", qPrintable(Arquivo_Config()));
        ok = false;
    }
    std::fflush(stdout);
    return ok;
}

// Writes 29 lines: the Serial marker, 9 values and a blank; the Firebase marker, 4 values and a
// blank; the TCP marker, 3 values and a blank; then the Comunicacao marker and 6 values. This is
// the layout camposConfig checks for.
QStringList Config_Comunicacao::List_Setup_Comunicacion() const
{
    QStringList l;
    {
        std::lock_guard<std::mutex> g(m_);
        const QVariantMap &t = Conf_Port_Comm_;
        // The three model addresses come from the map, where defineEndereco keeps them. Text
        // values go through umaLinha so that each stays on its own line.
        l << kMarcaSerial << umaLinha(viewSerialPort) << QString::number(viewBaudrate)
          << QString::number(viewParity) << QString::number(viewStopbits) << QString::number(viewDataBits)
          << Texto_Real(viewtimeout) << QString::number(t.value(kAddressRVA).toInt())
          << QString::number(t.value(kAddressRVB).toInt()) << QString::number(t.value(kAddressRVC).toInt())
          << QString();
        l << kMarcaFirebase << umaLinha(viewFirebaseApiKey) << umaLinha(viewFirebaseMac_ID)
          << umaLinha(viewFirebaseProjectId) << QString::number(viewFirebaseAddress) << QString();
        l << kMarcaTCP << umaLinha(viewIpAddress) << QString::number(viewPortTCP)
          << QString::number(viewTCPAddress) << QString();
        const QString selector = umaLinha(viewSerialEnable);
        // An empty selector is written as None so its line is not blank. A file read by its
        // non-empty lines would drop a blank line and pull the later fields up.
        l << kMarcaComunicacao << (selector.isEmpty() ? QStringLiteral("None") : selector)
          << Texto_Real(viewPullingRS485, Forma_Real::Geral) << QString::number(viewPullingFirebase)
          << QString::number(viewPullingTCP) << QString::number(viewRetries)
          << QString::number(viewInicioRegistro);
    }
    for (QString &linha : l)
        linha += FIM_DE_LINHA;
    return l;
}

bool Config_Comunicacao::Write_Config_Comunicacao()
{
    return Grava_Linhas(Arquivo_Config(), List_Setup_Comunicacion());
}

QStringList Config_Comunicacao::Read_Conf_Salva() const { return ::Read_Conf_Salva(Arquivo_Config()); }

// Each field falls back to its current map value when the file lacks it, cannot be read or does
// not convert; on a fresh object that is the built-in value.
void Config_Comunicacao::Configura_Comunicacao_Memoria()
{
    // A file that exists but cannot be used is named with why, and left as it
    // is for the user to mend; the built-in settings apply meanwhile.
    const QString arquivo = Arquivo_Config();
    const std::optional<QString> problema = Problema_Arquivo_Texto(arquivo);
    // An unusable file gives no fields, so every setting below takes its fallback.
    const QStringList campos = problema ? QStringList() : camposConfig(arquivo);
    const auto texto = [&campos](int i) -> std::optional<QString> {
        if (i < campos.size())
            return campos.at(i);
        return std::nullopt;
    };
    const auto inteiro = [&texto](int i) -> std::optional<int> {
        const std::optional<QString> t = texto(i);
        return t ? Converte_Inteiro(*t) : std::nullopt;
    };
    // An address outside 1..247, such as 0 or 250, counts as absent, and the map's current address
    // is used instead.
    const auto endereco = [&inteiro](int i) -> std::optional<int> {
        const std::optional<int> a = inteiro(i);
        return a && enderecoValido(*a) ? a : std::nullopt;
    };
    const auto tabela = [this](const QString &key) { return Conf_Port_Comm(key); };

    Set_SerialPort(texto(cPortSerial).value_or(tabela(kPortSerial).toString()));
    Set_BaudRate(inteiro(cBaudRate).value_or(tabela(kBaudRate).toInt()));
    Set_Parity(inteiro(cParidade).value_or(tabela(kParidade).toInt()));
    Set_StopBits(inteiro(cStopBits).value_or(tabela(kStopBits).toInt()));
    Set_DataBits(inteiro(cByteZize).value_or(tabela(kByteZize).toInt()));
    {
        const std::optional<QString> t = texto(cTimeOut);
        const std::optional<double> v = t ? Converte_Real(*t) : std::nullopt;
        Set_TimeOut(v.value_or(tabela(kTimeOut).toDouble()));
    }
    Set_Address_RVA(endereco(cAddressRVA).value_or(tabela(kAddressRVA).toInt()));
    Set_Address_RVB(endereco(cAddressRVB).value_or(tabela(kAddressRVB).toInt()));
    Set_Address_RVC(endereco(cAddressRVC).value_or(tabela(kAddressRVC).toInt()));
    // The Firebase strings have no map entry, so they fall back to the placeholders, not to the
    // values in memory.
    FirebaseApiKey(texto(cApiKey).value_or(FIREBASE_API_KEY_PADRAO));
    FirebaseMac_ID(texto(cMacID).value_or(FIREBASE_MAC_ID_PADRAO));
    FirebaseProjectId(texto(cProjectId).value_or(FIREBASE_PROJECT_ID_PADRAO));
    // Neither this address nor the TCP unit has a map entry, so an absent or non-integer field
    // gives 1.
    FirebaseAddress(inteiro(cFAddress).value_or(1));
    Set_TCP_IP(texto(cTCPAddress).value_or(tabela(kTCPAddress).toString()));
    Set_PORT_TCP_IP(inteiro(cPortTCP).value_or(DEFAULT_PORT_TCP));
    TCPAddress(inteiro(cTCPUnit).value_or(1));
    // Any text is taken as the selector without a check; only an absent field falls back to
    // COM_RS485.
    Set_SerialEnable(texto(cComunicacao).value_or(COM_RS485));
    // These setters convert the text themselves and keep their value when it is not a number.
    const auto porTexto = [&](int i, const QString &key, void (Config_Comunicacao::*set)(const QString &)) {
        (this->*set)(texto(i).value_or(tabela(key).toString()));
    };
    // An absent field passes the current value as text, which the setter parses back to the same
    // number. A non-numeric field leaves the value as it was.
    porTexto(cPollRS485, kPollRS485, &Config_Comunicacao::Set_Pulling_RS485);
    porTexto(cPollFirebaise, kPollFirebaise, &Config_Comunicacao::Set_Pulling_Firebaise);
    porTexto(cPollTCP, kPollTCP, &Config_Comunicacao::Set_Pulling_TCP);
    porTexto(cRetries, kRetries, &Config_Comunicacao::Set_Retries_Comunicacao);
    porTexto(cRegInic, kRegInic, &Config_Comunicacao::Set_Inicio_Registro);

    QString aviso;
    if (problema) {
        // describe() takes m_ itself, so the message is built before the lock below is taken;
        // std::mutex is not recursive.
        aviso = QStringLiteral("%1 não pode ser usado: %2. O arquivo não foi alterado; em uso as configurações "
                               "internas: %3")
                    .arg(QDir::cleanPath(arquivo), *problema, describe());
        std::fprintf(stderr, "Calvetra: %s\n", qPrintable(aviso));
        std::fflush(stderr);
    }
    std::lock_guard<std::mutex> g(m_);
    // Set on every call, so a usable file clears a warning left by an earlier call.
    avisoConfig_ = aviso;
}

// A one-line summary of the road, the serial port and rate, the TCP host and port, and the generic
// address, used in the start-up warning.
QString Config_Comunicacao::describe() const
{
    std::lock_guard<std::mutex> g(m_);
    return QStringLiteral("Config_Comunicacao(%1, porta %2 %3 bps, %4:%5, endereço %6)")
        .arg(viewSerialEnable, viewSerialPort)
        .arg(viewBaudrate)
        .arg(viewIpAddress)
        .arg(viewPortTCP)
        .arg(viewAddress);
}
