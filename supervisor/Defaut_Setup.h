// SPDX-License-Identifier: GPL-3.0-or-later
// Defaut_Setup: the communication supervisor. One instance, supervisorio_Modbus,
// owns the communication settings and the transports the poll worker uses.
#pragma once

#include <QString>

#include <atomic>
#include <mutex>

// Transport selector values.
extern const QString COM_RS485;      // "COM_RS485"
extern const QString COM_TCP;        // "COM_TCP"
extern const QString COM_Firebase;   // "COM_Firebase"

class Supervisorio_Modbus {
public:
    Supervisorio_Modbus();

    // Transport selector: "COM_RS485", "COM_TCP", "COM_Firebase" or empty.
    QString Get_SerialEnable() const;
    QString Set_SerialEnable(const QString &selector = QStringLiteral("COM_RS485"));

    QString Get_TCP_IP() const;
    void Set_TCP_IP(const QString &ip);
    int Get_PORT_TCP_IP() const;
    void Set_PORT_TCP_IP(const QString &port);

    // Parameters changed while a model was not polled: bit 1 RVA, 2 RVB, 4 RVC.
    int Get_AlteracaoParametros() const;
    // Sets the flag of EQ_RVA / EQ_RVB / EQ_RVC; any other id clears all three.
    void Set_AlteracaoParametros(int device = 0, bool flag = false);

    // Communication-error flag (0 or 1).
    std::atomic<int> viewError{0};

    // Transports. True when the transport is ready.
    bool Open_Port_Serial();
    bool Open_Port_TCP(bool open);
    // Counts a failure in the diagnostic error counter and prints a trace line.
    void Print_Error(const QString &what = QString());

    // One-line description for trace lines.
    QString describe() const;

private:
    mutable std::mutex m_;
    QString serialEnable_;
    QString tcpIp_;
    int tcpPort_;
    bool alteracao_[3] = {false, false, false};
};

extern Supervisorio_Modbus supervisorio_Modbus;
