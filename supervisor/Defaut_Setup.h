// SPDX-License-Identifier: GPL-3.0-or-later
// Defaut_Setup: the communication supervisor. One instance, supervisorio_Modbus,
// owns the communication settings and their file Conf/Config.Conf, and the one
// Modbus client that the poll worker drives (serial or TCP).
//
// Threads. The GUI thread writes the settings, the poll worker reads them and
// runs every bus operation. The settings are guarded by one lock, held only for
// the copy itself: never across bus I/O or a wait. The client is handed out as
// a shared pointer under that lock and used outside it, by the worker only.
#pragma once

#include "Firebase_Leitura.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace calvetra {
class ModbusClient;
class Cliente_Firebase;
}


// Transport selector values.
extern const QString COM_RS485;      // "COM_RS485"
extern const QString COM_TCP;        // "COM_TCP"
extern const QString COM_Firebase;   // "COM_Firebase"

// Built-in settings.
constexpr double DEFAULT_TIMEOUT = 1.0;            // serial time-out, seconds
extern const QString DEFAULT_ADDRESS_TCP;          // "192.168.1.160"
constexpr int DEFAULT_PORT_TCP = 502;
// The Firebase API key, gateway MAC id and project id ship as placeholders
// (the settings window's hints); the real values come from Config.Conf.
extern const QString FIREBASE_API_KEY_PADRAO;      // "xxxxxxxxxxxxxxxxx-xxxxxxxxxxxxxxxxxxxxx"
extern const QString FIREBASE_MAC_ID_PADRAO;       // "XX:XX:XX:XX:XX:XX"
extern const QString FIREBASE_PROJECT_ID_PADRAO;   // "Nome do Projeto"

// Settings file, under the working directory.
extern const QString DIR_CONF;                     // "Conf"
extern const QString DIR_LOG;                      // "Log"
extern const QString ARQUIVO_CONFIG;               // "Config.Conf"
constexpr int LINHAS_CONFIG = 29;

// The read failure marker.
extern const QString ERRO_LEITURA;                 // "error reading"

// The built-in values of the settings table Conf_Port_Comm, by key.
const QVariantMap &Conf_Port_Comm_Padrao();

// One register read: its value, or the failure marker.
struct Leitura_Registro {
    std::optional<int> valor;
    bool ok() const { return valor.has_value(); }
    // The value in decimal, or "error reading".
    QString texto() const;
};

// Seconds since the epoch, with sub-second resolution (through the clock seam).
double get_Time();
// now - tempo; when tempo is later than now: now + 60 - tempo.
double dif_Time(double tempo);

class Supervisorio_Modbus {
public:
    // Built-in values only; touches no file (the program's instance, before start-up).
    Supervisorio_Modbus();
    // The whole construction: built-in values, then Init_Dir_Memoria and
    // Configura_Comunicacao_Memoria in `diretorio`.
    explicit Supervisorio_Modbus(const QString &diretorio);
    ~Supervisorio_Modbus();
    Supervisorio_Modbus(const Supervisorio_Modbus &) = delete;
    Supervisorio_Modbus &operator=(const Supervisorio_Modbus &) = delete;

    // Start-up of the program's instance: Init_Dir_Memoria, then
    // Configura_Comunicacao_Memoria, in the working directory given (default: the current one).
    void Inicializa(const QString &diretorio = QString());

    // ------------------------------------------------------------ settings
    // Current value of a key of the settings table (built-in until set).
    QVariant Conf_Port_Comm(const QString &key) const;

    // Transport selector: "COM_RS485", "COM_TCP", "COM_Firebase", or anything
    // else (empty, "None") for no transport. Returns the stored value.
    QString Get_SerialEnable() const;
    QString Set_SerialEnable(const QString &selector = QStringLiteral("COM_RS485"));

    QString Get_SerialPort() const;
    void Set_SerialPort(const QString &port);

    // Index of the bit rate in the settings window's list: 2400 → 0, 4800 → 1,
    // 9600 → 2, 19200 → 3, 38400 → 4, 57600 → 5, any other → 3.
    int Get_BaudRate() const;
    void Set_BaudRate(int baudRate);
    // The bit rate itself.
    int Valor_BaudRate() const;

    int Get_Parity() const;           // 0 even, 1 odd, 2 none
    void Set_Parity(int code);
    int Get_StopBits() const;         // 0 one, 1 two, 2 one and a half
    void Set_StopBits(int code);
    int Get_DataBits() const;         // saved and shown; the serial link always uses 8
    void Set_DataBits(int bits);

    // Serial time-out in seconds. Anything but a number of at least 1 ms gives 1.0.
    double Get_TimeOut() const;
    void Set_TimeOut(double seconds);
    void Set_TimeOut(const QString &seconds);

    // Device addresses of the models; each setter also makes the address the
    // current device address.
    int Get_Address_RVA() const;
    int Get_Address_RVB() const;
    int Get_Address_RVC() const;
    void Set_Address_RVA(int address = 1);
    void Set_Address_RVB(int address = 1);
    void Set_Address_RVC(int address = 1);
    // The same, by model id (EQ_RVA, EQ_RVB, EQ_RVC; any other id reads as RVC).
    int Get_Address_Modelo(int device) const;
    void Set_Address_Modelo(int device, int address);
    // Current device address: the unit id of the next RS-485 request.
    int Get_Address() const;
    void Set_Address(int address);

    QString Get_TCP_IP() const;
    void Set_TCP_IP(const QString &ip);
    // TCP port. Text that is not a whole number gives 502.
    int Get_PORT_TCP_IP() const;
    void Set_PORT_TCP_IP(const QString &port);
    void Set_PORT_TCP_IP(int port);
    // TCP unit address: saved and shown; Modbus TCP requests always use unit 1.
    int TCPAddress() const;
    void TCPAddress(int address);

    // Poll periods, retries and the register numbering selector. Text that is
    // not a number keeps the previous value.
    double Get_Pulling_RS485() const;                 // milliseconds
    void Set_Pulling_RS485(const QString &ms);
    void Set_Pulling_RS485(double ms);
    int Get_Pulling_Firebaise() const;                // seconds
    void Set_Pulling_Firebaise(const QString &s);
    void Set_Pulling_Firebaise(int s);
    int Get_Pulling_TCP() const;                      // seconds
    void Set_Pulling_TCP(const QString &s);
    void Set_Pulling_TCP(int s);
    // The poll period of the road chosen (RS-485, TCP or Firebase), in
    // seconds: how often a polled relay's values are refreshed at best.
    double Periodo_Leitura() const;
    int Get_Retries_Comunicacao() const;
    void Set_Retries_Comunicacao(const QString &n);
    void Set_Retries_Comunicacao(int n);
    // 0: register numbers + 1; nonzero ("Previous version 6.0"): as tabulated.
    int Get_Inicio_Registro() const;
    void Set_Inicio_Registro(const QString &v);
    void Set_Inicio_Registro(int v);

    // Firebase gateway settings. The key is never written to a trace line.
    QString FirebaseApiKey() const;
    void FirebaseApiKey(const QString &key);
    QString FirebaseProjectId() const;
    void FirebaseProjectId(const QString &id);
    QString FirebaseMac_ID() const;
    void FirebaseMac_ID(const QString &mac);
    int FirebaseAddress() const;
    void FirebaseAddress(int address);
    void FirebaseAddress(const QString &address);     // not a whole number: unchanged

    // Communication-error flag (0 or 1).
    std::atomic<int> viewError{0};

    // Parameters changed while a model was not polled: bit 1 RVA, 2 RVB, 4 RVC.
    int Get_AlteracaoParametros() const;
    // Sets the flag of EQ_RVA / EQ_RVB / EQ_RVC; any other id clears all three.
    void Set_AlteracaoParametros(int device = 0, bool flag = false);

    // ------------------------------------------------------------ settings file
    // Creates Log and Conf under the directory when missing and writes
    // Config.Conf from the current values when it is missing. False when
    // something could not be created (the program goes on with its values).
    bool Init_Dir_Memoria(const QString &diretorio);
    // The 29 lines of Config.Conf from the current values, each with its line end.
    QStringList List_Setup_Comunicacion() const;
    // Replaces Config.Conf with those lines. False when it cannot be written.
    bool Write_Config_Comunicacao();
    // The non-empty lines of Config.Conf; none when it cannot be read.
    QStringList Read_Conf_Salva() const;
    // Loads every setting from Config.Conf, with its fallback where a value is
    // missing or does not convert.
    void Configura_Comunicacao_Memoria();
    // Full path of Config.Conf.
    QString Arquivo_Config() const;
    // When the last load met a Config.Conf that exists but cannot be used: the
    // message naming it, why, and the built-in settings in use; else empty.
    QString Aviso_Config() const;

    // ------------------------------------------------------------ transports (poll worker)
    // A new serial client for the configured port with its bit rate, not opened.
    bool Open_Port_Serial();
    // A new serial client with time-out, parity, bit rate and stop bits, opened.
    bool conect_Serial();
    // Why the latest conect_Serial failed: what the system said, and the same
    // after the port's name; both empty after one that succeeded.
    QString Motivo_Conexao() const;
    QString Erro_Conexao_Serial() const;
    // The open serial line: its errno when it has hung up or failed (0 while
    // sound), and whether its path now names another device (or none).
    int Erro_Linha_Serial() const;
    bool Dispositivo_Substituido() const;
    // Closes the current client's line (reopened by conect_Serial).
    void Fecha_Cliente();
    // What the configured serial port's path names now: empty when nothing,
    // otherwise a text that changes when another device takes the name.
    QString Marca_Porta_Serial() const;
    // true: a new TCP client for the configured address and port, connected
    // (5 s limit); false: closes the current client.
    bool Open_Port_TCP(bool open);
    // Whether the current client is connected (TCP) or open (serial).
    bool Cliente_Conectado() const;
    // Whether a serial port of that name can be opened (and is closed at once).
    // GUI thread, only while no scan holds the port.
    bool Test_Port_Serial(const QString &port = QStringLiteral("COM1"));

    // Switches the bus to a device for reading, then waits the delay (seconds).
    void config_Address_Read(int address = 1, double delay = 0.5);
    // Switches the bus to a device for writing (unit id set), then waits 0.5 s.
    void config_Address_Write(int address = 1);
    // Reads one holding register at the unit of the unit id rule. 65535 gives
    // the failure marker; a transport failure is thrown (std::exception).
    Leitura_Registro readHoldingRegistersSingle(int registro = 0);
    // Reads `count` registers from `first`; nothing ("error reading") on any failure.
    std::optional<std::vector<int>> readHoldingRegistersMultiple(int first = 0, int count = 1);
    // Reads `count` registers from `first` at the unit of the unit id rule; a
    // transport failure or an exception reply is thrown (std::exception).
    std::vector<std::uint16_t> readHoldingRegistersBlock(int first, int count);
    // The failure marker when value >= limit, else the value.
    static Leitura_Registro readHoldingRegistersMax(long long value = 0, long long limit = 65535);
    // Waits 1 s, writes the register (function 6); on RS-485 then waits 0.5 s.
    // True on success, false on any failure.
    bool WriteSingleRegister(int registro = 0, long long value = 0);
    // RS-485 only: a read of unit 47, register 255, whose outcome is ignored.
    void Limpa_Buffer();

    // ------------------------------------------------------------ Firebase gateway (poll worker)
    // A database client from the Firebase settings (one per operation).
    calvetra::Cliente_Firebase Init_Firebase() const;
    // which 0: device data, otherwise the gateway heartbeat. True, and the
    // stamp kept as the last one seen, when it differs from the last one seen
    // and is not far ahead of the clock (Firebase_Leitura); a stamp far ahead
    // is not kept and is said in Aviso_Firebase.
    bool Delta_TimeStamp_Firebase(int which = 0, double timestamp = 0);
    // The registers mirrored for the Firebase device address; empty when
    // nothing is new or the database cannot be read.
    std::vector<Registro_Firebase> Read_Holding_Firebase();
    // The value of the first entry with that address and register: the
    // failure marker when it holds no register value or one above the limit;
    // nothing when there is no entry.
    static std::optional<Leitura_Registro> Verifica_Firabase_Registers(const std::vector<Registro_Firebase> &buffer,
                                                                       int address = 1, int registro = 0,
                                                                       long long limit = 65534);
    // Posts a write request to the gateway; true when the gateway reports it done.
    bool WriteSingleRegister_Firebase(int address = 1, int registro = 0, long long value = 0);
    // The data-logger records of the Firebase device address as log lines.
    // Empty on any failure, with why in `motivo` (Portuguese, for the operator);
    // a node that gives no record at all is a failure too.
    QStringList Read_Dados_Log_Firebase(QString *motivo = nullptr);
    // Replaces the Firebase data log file with Lista_Log_Firebase, then empties it.
    bool Write_Log_Firebase(int naoUsado = 0);
    // "Log/LogAddress_{address}_Firebase.RV" under the working directory.
    QString Arquivo_Log_Firebase() const;

    // The last stamps seen; NaN before the first.
    std::atomic<double> TimeStamp_Firebase_ESP{std::numeric_limits<double>::quiet_NaN()};
    std::atomic<double> TimeStamp_Firebase_Device{std::numeric_limits<double>::quiet_NaN()};
    std::atomic<bool> Error_Gateway{false};
    std::atomic<int> Falhas_Gateway{0};      // consecutive reads without a new heartbeat
    QStringList Lista_Log_Firebase;          // poll worker only
    // What the last Read_Holding_Firebase found that the operator must be
    // told (Portuguese), empty when nothing; poll worker only.
    QString Aviso_Firebase;
    // Per-request time limit of the database client, seconds.
    std::atomic<double> Limite_Firebase{10.0};

    // Counts a failure in the diagnostic error counter and prints a trace line.
    void Print_Error(const QString &what = QString());

    // One-line description for trace lines (never the API key).
    QString describe() const;

private:
    // The unit id of the next request, by the unit id rule.
    int unidade() const;
    std::shared_ptr<calvetra::ModbusClient> cliente() const;
    // Closes the current client and puts the new one in its place.
    void substitui(std::shared_ptr<calvetra::ModbusClient> novo);
    void guarda(const QString &key, const QVariant &value);   // caller holds m_
    // A setting read or written under the lock; a key also stores it in the table.
    template <class T>
    T le(const T &campo) const;
    template <class T>
    void define(T &campo, const T &valor, const QString &key = QString());
    // Text that is a whole number: defined as above; any other text: unchanged.
    void defineSeInteiro(int &campo, const QString &texto, const QString &key = QString());
    // A model's address under its key, which also becomes the current device address.
    void defineEndereco(const QString &key, int address);

    mutable std::mutex m_;
    QVariantMap Conf_Port_Comm_;
    QString diretorio_;
    QString avisoConfig_;
    QString motivoConexao_;

    QString viewSerialEnable;
    QString viewSerialPort;
    int viewBaudrate;
    int viewParity;
    int viewStopbits;
    int viewDataBits;
    int viewAddress;
    double viewtimeout;
    double viewPullingRS485;
    int viewPullingFirebase;
    int viewPullingTCP;
    int viewRetries;
    int viewInicioRegistro;
    QString viewIpAddress;
    int viewPortTCP;
    int viewTCPAddress = 1;
    QString viewFirebaseApiKey;
    QString viewFirebaseProjectId;
    QString viewFirebaseMac_ID;
    int viewFirebaseAddress = 1;
    bool alteracao_[3] = {false, false, false};

    // The Modbus client (never null) and the address the worker last switched
    // the bus to (-1: none yet, the current device address is used). Reads and
    // writes go to the bus address, so a device address re-applied from a
    // window during a scan does not redirect them.
    std::shared_ptr<calvetra::ModbusClient> viewConfig;
    int enderecoBus_ = -1;
};

extern Supervisorio_Modbus supervisorio_Modbus;
