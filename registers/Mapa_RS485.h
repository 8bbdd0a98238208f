// SPDX-License-Identifier: GPL-3.0-or-later
// Mapa_RS485: the read and write slot tables and their index layout. The
// state shared besides them is Estado_Scan's, the edit hold Edicao's, and
// what each model is Modelo_Rele's.
//
// The slot index is the program's name for a relay quantity. Each model owns a
// contiguous range of indexes; read slot n and write slot n describe the same
// register except at the swapped RVB (59/60) and RVC (121/122) pairs.
//
// Thread rules: every slot field is read and written under one table lock,
// held only for the copy itself (never across bus I/O or a sleep). Queueing a
// write stores Value and Retry before Flag can be seen, in one locked step.
#pragma once

#include <QString>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

// ---------------------------------------------------------------- sizes
// Slots beyond any site's (tests look there for the template).
constexpr int DEFAULT_MAX_REGISTRE = 200;
// The Modbus TCP gateway's image: registers 0..99 mirror slots 0..99.
constexpr int TOTAL_SCAN_EQUIPAMENTO = 100;
constexpr int TOTAL_SCAN_EQUIPAMENTO_WRITE = 100;

// ---------------------------------------------------------------- model ids
constexpr int EQ_RVA = 3;
constexpr int EQ_RVB = 5;
constexpr int EQ_RVC = 7;

// ---------------------------------------------------------------- sensors, bits
constexpr int SENSOR1 = 0, SENSOR2 = 1, SENSOR3 = 2, SENSOR4 = 3, SENSOR5 = 4,
              SENSOR6 = 5, SENSOR7 = 6, SENSOR8 = 7, SENSOR9 = 8;

constexpr int BIT_0 = 1 << 0, BIT_1 = 1 << 1, BIT_2 = 1 << 2, BIT_3 = 1 << 3,
              BIT_4 = 1 << 4, BIT_5 = 1 << 5, BIT_6 = 1 << 6, BIT_7 = 1 << 7,
              BIT_8 = 1 << 8, BIT_9 = 1 << 9, BIT_10 = 1 << 10, BIT_11 = 1 << 11,
              BIT_12 = 1 << 12, BIT_13 = 1 << 13, BIT_14 = 1 << 14, BIT_15 = 1 << 15;

// ---------------------------------------------------------------- RVA: 0..25
constexpr int Read_RVA = 0, Write_RVA = 0, FIM_RVA_REGISTRO = 26;
constexpr int Read_RVA_ATA_S1 = 0, Read_RVA_ATA_S2 = 1, Read_RVA_ATA_S3 = 2;
constexpr int Read_RVA_HDA = 3;
constexpr int Read_RVA_DTA_S1 = 4, Read_RVA_DTA_S2 = 5, Read_RVA_DTA_S3 = 6;
constexpr int Read_RVA_TRD = 7;
constexpr int Read_RVA_TEMP_S1 = 8, Read_RVA_TEMP_S2 = 9, Read_RVA_TEMP_S3 = 10;
constexpr int Read_RVA_ST_SEN = 11, Read_RVA_ST_ATA = 12, Read_RVA_ST_PRE_DES = 13,
              Read_RVA_ST_DTA = 14, Read_RVA_ST_FALHA = 15, Read_RVA_FIRMWARE = 16,
              Read_RVA_RESET_TEMP = 17, Read_RVA_LOR_RELE = 18;
constexpr int Read_RVA_TEMP_MAX_S1 = 19, Read_RVA_TEMP_MAX_S2 = 20, Read_RVA_TEMP_MAX_S3 = 21;
constexpr int Read_RVA_ADDRESS_ERS = 22, Read_RVA_PROTOCOLO = 23, Read_RVA_BAUDRATE = 24,
              Read_RVA_DSPT = 25;

constexpr int Write_RVA_ATA_S1 = 0, Write_RVA_ATA_S2 = 1, Write_RVA_ATA_S3 = 2;
constexpr int Write_RVA_HDA = 3;
constexpr int Write_RVA_DTA_S1 = 4, Write_RVA_DTA_S2 = 5, Write_RVA_DTA_S3 = 6;
constexpr int Write_RVA_TRD = 7;
constexpr int Write_RVA_TEMP_S1 = 8, Write_RVA_TEMP_S2 = 9, Write_RVA_TEMP_S3 = 10;
constexpr int Write_RVA_ST_SEN = 11, Write_RVA_ST_ATA = 12, Write_RVA_ST_PRE_DES = 13,
              Write_RVA_ST_DTA = 14, Write_RVA_ST_FALHA = 15, Write_RVA_FIRMWARE = 16,
              Write_RVA_RESET_TEMP = 17, Write_RVA_LOR_RELE = 18;
constexpr int Write_RVA_TEMP_MAX_S1 = 19, Write_RVA_TEMP_MAX_S2 = 20, Write_RVA_TEMP_MAX_S3 = 21;
constexpr int Write_RVA_ADDRESS_ERS = 22, Write_RVA_PROTOCOLO = 23, Write_RVA_BAUDRATE = 24,
              Write_RVA_DSPT = 25;

// ---------------------------------------------------------------- RVB: 26..64
constexpr int Read_RVB = 26, Write_RVB = 26, FIM_RVB_REGISTRO = 65;
constexpr int Read_RVB_ATA_S1 = 26, Read_RVB_ATA_S2 = 27, Read_RVB_ATA_S3 = 28, Read_RVB_ATA_S4 = 29;
constexpr int Read_RVB_HDA = 30;
constexpr int Read_RVB_DTA_S1 = 31, Read_RVB_DTA_S2 = 32, Read_RVB_DTA_S3 = 33, Read_RVB_DTA_S4 = 34;
constexpr int Read_RVB_TRD = 35;
constexpr int Read_RVB_TAR_S1 = 36, Read_RVB_TAR_S2 = 37, Read_RVB_TAR_S3 = 38, Read_RVB_TAR_S4 = 39;
constexpr int Read_RVB_HDR = 40, Read_RVB_RESF = 41;
constexpr int Read_RVB_TEMP_S1 = 42, Read_RVB_TEMP_S2 = 43, Read_RVB_TEMP_S3 = 44, Read_RVB_TEMP_S4 = 45;
constexpr int Read_RVB_ST_SEN = 46, Read_RVB_ST_ATA = 47, Read_RVB_ST_PRE_DES = 48,
              Read_RVB_ST_DTA = 49, Read_RVB_ST_TAR = 50, Read_RVB_ST_FALHA = 51,
              Read_RVB_FIRMWARE = 52, Read_RVB_LOR_RELE = 53;
constexpr int Read_RVB_TEMP_MAX_S1 = 54, Read_RVB_TEMP_MAX_S2 = 55, Read_RVB_TEMP_MAX_S3 = 56,
              Read_RVB_TEMP_MAX_S4 = 57;
constexpr int Read_RVB_ADDRESS_ERS = 58;
constexpr int Read_RVB_EXERCICIO = 59, Read_RVB_PROTOCOLO = 60;   // swapped against the write table
constexpr int Read_RVB_BAUDRATE = 61, Read_RVB_RASA = 62, Read_RVB_IOTC = 63, Read_RVB_DSPT = 64;

constexpr int Write_RVB_ATA_S1 = 26, Write_RVB_ATA_S2 = 27, Write_RVB_ATA_S3 = 28, Write_RVB_ATA_S4 = 29;
constexpr int Write_RVB_HDA = 30;
constexpr int Write_RVB_DTA_S1 = 31, Write_RVB_DTA_S2 = 32, Write_RVB_DTA_S3 = 33, Write_RVB_DTA_S4 = 34;
constexpr int Write_RVB_TRD = 35;
constexpr int Write_RVB_TAR_S1 = 36, Write_RVB_TAR_S2 = 37, Write_RVB_TAR_S3 = 38, Write_RVB_TAR_S4 = 39;
constexpr int Write_RVB_HDR = 40, Write_RVB_RESF = 41;
constexpr int Write_RVB_TEMP_S1 = 42, Write_RVB_TEMP_S2 = 43, Write_RVB_TEMP_S3 = 44, Write_RVB_TEMP_S4 = 45;
constexpr int Write_RVB_ST_SEN = 46, Write_RVB_ST_ATA = 47, Write_RVB_ST_PRE_DES = 48,
              Write_RVB_ST_DTA = 49, Write_RVB_ST_TAR = 50, Write_RVB_ST_FALHA = 51,
              Write_RVB_FIRMWARE = 52, Write_RVB_LOR_RELE = 53;
constexpr int Write_RVB_TEMP_MAX_S1 = 54, Write_RVB_TEMP_MAX_S2 = 55, Write_RVB_TEMP_MAX_S3 = 56,
              Write_RVB_TEMP_MAX_S4 = 57;
constexpr int Write_RVB_ADDRESS_ERS = 58;
constexpr int Write_RVB_PROTOCOLO = 59, Write_RVB_EXERCICIO = 60;  // swapped against the read table
constexpr int Write_RVB_BAUDRATE = 61, Write_RVB_RASA = 62, Write_RVB_IOTC = 63, Write_RVB_DSPT = 64;

// ---------------------------------------------------------------- RVC: 65..122
constexpr int Read_RVC = 65, Write_RVC = 65, FIM_RVC_REGISTRO = 123;
constexpr int Read_RVC_ATA_S1 = 65, Read_RVC_ATA_S2 = 66, Read_RVC_ATA_S3 = 67, Read_RVC_ATA_S4 = 68,
              Read_RVC_ATA_S5 = 69, Read_RVC_ATA_S6 = 70, Read_RVC_ATA_S7 = 71, Read_RVC_ATA_S8 = 72,
              Read_RVC_ATA_S9 = 73;
constexpr int Read_RVC_HDA = 74;
constexpr int Read_RVC_DTA_S1 = 75, Read_RVC_DTA_S2 = 76, Read_RVC_DTA_S3 = 77, Read_RVC_DTA_S4 = 78,
              Read_RVC_DTA_S5 = 79, Read_RVC_DTA_S6 = 80, Read_RVC_DTA_S7 = 81, Read_RVC_DTA_S8 = 82,
              Read_RVC_DTA_S9 = 83;
constexpr int Read_RVC_TRD = 84;
constexpr int Read_RVC_TAR1_S1 = 85, Read_RVC_TAR1_S2 = 86, Read_RVC_TAR1_S3 = 87, Read_RVC_TAR1_S4 = 88,
              Read_RVC_TAR1_S5 = 89, Read_RVC_TAR1_S6 = 90, Read_RVC_TAR1_S7 = 91, Read_RVC_TAR1_S8 = 92,
              Read_RVC_TAR1_S9 = 93;
constexpr int Read_RVC_TAR2_S1 = 94, Read_RVC_TAR2_S2 = 95, Read_RVC_TAR2_S3 = 96, Read_RVC_TAR2_S4 = 97,
              Read_RVC_TAR2_S5 = 98, Read_RVC_TAR2_S6 = 99, Read_RVC_TAR2_S7 = 100, Read_RVC_TAR2_S8 = 101,
              Read_RVC_TAR2_S9 = 102;
constexpr int Read_RVC_HDR = 103, Read_RVC_RESF = 104, Read_RVC_ST_SEN = 105;
constexpr int Read_RVC_TEMP_S1 = 106, Read_RVC_TEMP_S2 = 107, Read_RVC_TEMP_S3 = 108,
              Read_RVC_TEMP_S4 = 109, Read_RVC_TEMP_S5 = 110, Read_RVC_TEMP_S6 = 111,
              Read_RVC_TEMP_S7 = 112, Read_RVC_TEMP_S8 = 113, Read_RVC_TEMP_S9 = 114;
// The RVC reports its trip word before the countdown word.
constexpr int Read_RVC_ST_ATA = 115, Read_RVC_ST_DTA = 116, Read_RVC_ST_PRE_DES = 117,
              Read_RVC_ST_TAR1 = 118, Read_RVC_ST_TAR2 = 119, Read_RVC_ST_FALHA = 120;
constexpr int Read_RVC_FIRMWARE = 122;   // read slot 121 names no quantity

constexpr int Write_RVC_ATA_S1 = 65, Write_RVC_ATA_S2 = 66, Write_RVC_ATA_S3 = 67, Write_RVC_ATA_S4 = 68,
              Write_RVC_ATA_S5 = 69, Write_RVC_ATA_S6 = 70, Write_RVC_ATA_S7 = 71, Write_RVC_ATA_S8 = 72,
              Write_RVC_ATA_S9 = 73;
constexpr int Write_RVC_HDA = 74;
constexpr int Write_RVC_DTA_S1 = 75, Write_RVC_DTA_S2 = 76, Write_RVC_DTA_S3 = 77, Write_RVC_DTA_S4 = 78,
              Write_RVC_DTA_S5 = 79, Write_RVC_DTA_S6 = 80, Write_RVC_DTA_S7 = 81, Write_RVC_DTA_S8 = 82,
              Write_RVC_DTA_S9 = 83;
constexpr int Write_RVC_TRD = 84;
constexpr int Write_RVC_TAR1_S1 = 85, Write_RVC_TAR1_S2 = 86, Write_RVC_TAR1_S3 = 87, Write_RVC_TAR1_S4 = 88,
              Write_RVC_TAR1_S5 = 89, Write_RVC_TAR1_S6 = 90, Write_RVC_TAR1_S7 = 91, Write_RVC_TAR1_S8 = 92,
              Write_RVC_TAR1_S9 = 93;
constexpr int Write_RVC_TAR2_S1 = 94, Write_RVC_TAR2_S2 = 95, Write_RVC_TAR2_S3 = 96, Write_RVC_TAR2_S4 = 97,
              Write_RVC_TAR2_S5 = 98, Write_RVC_TAR2_S6 = 99, Write_RVC_TAR2_S7 = 100, Write_RVC_TAR2_S8 = 101,
              Write_RVC_TAR2_S9 = 102;
constexpr int Write_RVC_HDR = 103, Write_RVC_RESF = 104, Write_RVC_ST_SEN = 105;
constexpr int Write_RVC_TEMP_S1 = 106, Write_RVC_TEMP_S2 = 107, Write_RVC_TEMP_S3 = 108,
              Write_RVC_TEMP_S4 = 109, Write_RVC_TEMP_S5 = 110, Write_RVC_TEMP_S6 = 111,
              Write_RVC_TEMP_S7 = 112, Write_RVC_TEMP_S8 = 113, Write_RVC_TEMP_S9 = 114;
constexpr int Write_RVC_ST_ATA = 115, Write_RVC_ST_DTA = 116, Write_RVC_ST_PRE_DES = 117,
              Write_RVC_ST_TAR1 = 118, Write_RVC_ST_TAR2 = 119, Write_RVC_ST_FALHA = 120;
constexpr int Write_RVC_FIRMWARE = 121;

// ---------------------------------------------------------------- per-model declarations
constexpr int DEFAULT_ADDRESS_RVA = 3, DEFAULT_ADDRESS_RVB = 5, DEFAULT_ADDRESS_RVC = 7;
constexpr int ADDRESS_RVA = 3, ADDRESS_RVB = 5, ADDRESS_RVC = 7;
constexpr int LINHA_RVA = 0, LINHA_RVB = 1, LINHA_RVC = 2;

// ---------------------------------------------------------------- slots
struct ReadSlot {
    bool Enable = true;
    int Address = 0;
    int Registry = 0;
    int Value = 0;
    QString Msg = QStringLiteral("str");
    int Error = 0;
    int Scan = 0;
    double Sleep = 0.002;        // seconds, before each serial read of this slot
    double InterDevice = 0.5;    // "Inter-Device": seconds, after switching slave
    bool Write = false;          // being edited
    double Time = 0.0;           // when the edit began
    QString MsgLog = QStringLiteral("str");   // "Msg-Log"
    bool Setup = true;           // saved in parameter map files
    std::optional<double> TimeOut;
};

struct WriteSlot {
    bool Flag = false;
    int Address = 0;
    int Registry = 0;
    int Value = 0;
    QString Msg = QStringLiteral("str");
    int Retry = 3;
};

// The templates every slot starts from.
extern const ReadSlot Read_Registro_Dic;
extern const WriteSlot Write_Registro_Dic;

// Shared lock of both tables. Taken only for field copies.
std::mutex &tablesMutex();

// The number of slots: one past the last slot of the relays supervised
// (Rele.h: Fim_Slots_Site).
int Tamanho_Tabelas();

template <class Slot>
class SlotTable {
public:
    // A slot of the relays supervised.
    bool valid(int i) const { return i >= 0 && i < Tamanho_Tabelas(); }

    // A copy of slot i; out-of-range indexes give the template.
    Slot get(int i) const
    {
        std::lock_guard<std::mutex> g(tablesMutex());
        return dentro(i) ? slots_[static_cast<size_t>(i)] : Slot{};
    }

    // Runs f on slot i under the table lock. f must be short: no I/O, no sleep.
    // Out-of-range indexes are ignored.
    template <class F>
    void modify(int i, F &&f)
    {
        std::lock_guard<std::mutex> g(tablesMutex());
        if (dentro(i))
            f(slots_[static_cast<size_t>(i)]);
    }

    // Runs f on every slot in [from, to) in one locked step.
    template <class F>
    void modifyRange(int from, int to, F &&f)
    {
        std::lock_guard<std::mutex> g(tablesMutex());
        ajusta();
        for (int i = std::max(from, 0); i < std::min(to, static_cast<int>(slots_.size())); ++i)
            f(i, slots_[static_cast<size_t>(i)]);
    }

    // Reads every slot in [from, to) in one locked step.
    template <class F>
    void readRange(int from, int to, F &&f) const
    {
        std::lock_guard<std::mutex> g(tablesMutex());
        ajusta();
        for (int i = std::max(from, 0); i < std::min(to, static_cast<int>(slots_.size())); ++i)
            f(i, slots_[static_cast<size_t>(i)]);
    }

    int value(int i) const { return get(i).Value; }
    void setValue(int i, int v)
    {
        modify(i, [v](Slot &s) { s.Value = v; });
    }

    // Restores every slot to the template (tests, and a fresh start).
    void reset()
    {
        std::lock_guard<std::mutex> g(tablesMutex());
        slots_.assign(static_cast<size_t>(Tamanho_Tabelas()), Slot{});
    }

private:
    // Under the lock: the table grows with the site (a relay appended at
    // start-up), its new slots from the template.
    void ajusta() const
    {
        const int n = Tamanho_Tabelas();
        if (static_cast<int>(slots_.size()) < n)
            slots_.resize(static_cast<size_t>(n));
    }
    bool dentro(int i) const
    {
        ajusta();
        return i >= 0 && i < static_cast<int>(slots_.size());
    }
    mutable std::vector<Slot> slots_;
};

class ReadTable : public SlotTable<ReadSlot> {
public:
    bool enabled(int i) const { return get(i).Enable; }
};

class WriteTable : public SlotTable<WriteSlot> {
public:
    bool flag(int i) const { return get(i).Flag; }
    // The first slot in [from, to) with a pending write that still has
    // attempts left, or -1; one locked pass.
    int primeiroPendente(int from, int to) const
    {
        int achado = -1;
        readRange(from, to, [&achado](int i, const WriteSlot &s) {
            if (achado < 0 && s.Flag && s.Retry > 0)
                achado = i;
        });
        return achado;
    }
    // Queues a write request: Value, then Retry = 3, then Flag, in one locked step,
    // so the poll worker never sees a Flag whose Value is not in place.
    void queue(int i, int value)
    {
        modify(i, [value](WriteSlot &s) {
            s.Value = value;
            s.Retry = 3;
            s.Flag = true;
        });
    }
};

extern ReadTable Read_Registro_RS485;
extern WriteTable Write_Registro_RS485;
