// SPDX-License-Identifier: GPL-3.0-or-later
// Defaut_Setup: the communication settings (Config_Comunicacao) and their file
// Conf/Config.Conf: which road (serial, TCP, Firebase), the port and its line
// settings, the relays' addresses, poll periods. The device transport
// (Transporte_Modbus.h) and the Firebase gateway (Firebase_Gateway.h) read
// their settings here; the program builds one of each and hands them on.
//
// Threads. The GUI thread writes the settings, the poll worker reads them. They
// are guarded by one lock, held only for the copy itself: never across bus I/O
// or a wait.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <mutex>
#include <optional>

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

class Config_Comunicacao {
public:
    // Built-in values only; touches no file.
    Config_Comunicacao();
    // The whole construction: built-in values, then Init_Dir_Memoria and
    // Configura_Comunicacao_Memoria in `diretorio`.
    explicit Config_Comunicacao(const QString &diretorio);
    ~Config_Comunicacao();
    Config_Comunicacao(const Config_Comunicacao &) = delete;
    Config_Comunicacao &operator=(const Config_Comunicacao &) = delete;

    // Start-up: Init_Dir_Memoria, then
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

    // One-line description for trace lines (never the API key).
    QString describe() const;

private:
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
};
