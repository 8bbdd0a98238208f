// SPDX-License-Identifier: GPL-3.0-or-later
#include "Log_Comunicacao.h"

#include "Defaut_Setup.h"
#include "Mapa_RS485.h"
#include "Registro_Temperatura.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

#ifdef Q_OS_WIN
const char kFimLinha[] = "\r\n";
#else
const char kFimLinha[] = "\n";
#endif

} // namespace

Log_Comunicacao::Log_Comunicacao(QObject *parent) : QObject(parent) {}

std::atomic<std::uint64_t> *Log_Comunicacao::counterMsgTx(int device)
{
    return device == EQ_RVA ? &counterMsgTx_RVA : device == EQ_RVB ? &counterMsgTx_RVB : nullptr;
}

QByteArray Log_Comunicacao::textoTempo(double t) { return Texto_Tempo(t); }

QByteArray Log_Comunicacao::registroTemperatura(int address, int registry, int value, double timestamp)
{
    return Registro_Temperatura(address, registry, value, timestamp);
}

QString Log_Comunicacao::arquivoTemperatura(int device, int address)
{
    return QDir::current().absoluteFilePath(QStringLiteral("../Log/LogAddress_%1.%2")
                                                .arg(address)
                                                .arg(QString::fromLatin1(modelInfo(device).code)));
}

QString Log_Comunicacao::linhaLog(const QString &kind, int index, double timestamp, std::optional<int> valor)
{
    const ReadSlot s = Read_Registro_RS485.get(index);
    const bool erro = kind == QStringLiteral("Error");
    const QString quando =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(timestamp * 1000.0)).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    const QString descricao = erro ? s.MsgLog.leftJustified(50, QLatin1Char(' ')) : s.MsgLog;
    const QString texto = erro ? QStringLiteral("    ")
                               : QString::number(valor.value_or(s.Value)).leftJustified(4, QLatin1Char(' '));
    return quando.leftJustified(20, QLatin1Char(' ')) + QStringLiteral(" - Address: ") +
           QStringLiteral("%1").arg(s.Address, 3, 10, QLatin1Char('0')) + QStringLiteral(" - Registry: ") +
           QStringLiteral("%1").arg(s.Registry, 3, 10, QLatin1Char('0')) + QStringLiteral(" - ") + descricao +
           QStringLiteral("\t\t ") + texto;
}

void Log_Comunicacao::Stamp_Log_Status(const QString &kind, int index, double timestamp, std::optional<int> valor)
{
    if (kind != QStringLiteral("Read") && kind != QStringLiteral("Write") && kind != QStringLiteral("Error"))
        return;
    const ModelInfo *m = modelOfIndex(index);
    if (!m || m->device == EQ_RVC)
        return;
    emit linha(m->device, kind, linhaLog(kind, index, timestamp, valor));
}

bool Log_Comunicacao::GravaLogDados(int index, int address, int registry, int value, double timestamp)
{
    const ModelInfo *m = index < Read_RVB ? &modelInfo(EQ_RVA) : index < Read_RVC ? &modelInfo(EQ_RVB) : &modelInfo(EQ_RVC);
    bool temperatura = false;
    for (int s = 0; s < m->sensors && !temperatura; ++s)
        temperatura = Read_Registro_RS485.get(m->tempS1 + s).Registry == registry;
    if (!temperatura)
        return true;

    const QString nome = arquivoTemperatura(m->device, address);
    QDir().mkpath(QFileInfo(nome).absolutePath());
    QFile f(nome);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray linha = registroTemperatura(address, registry, value, timestamp) + kFimLinha;
    const bool ok = f.write(linha) == linha.size() && f.flush();
    f.close();
    return ok && f.error() == QFileDevice::NoError;
}

void Log_Comunicacao::Atualiza_Msg_RX_Error(int address, int kind)
{
    for (const ModelInfo *m : allModels()) {
        if (supervisorio_Modbus.Get_Address_Modelo(m->device) != address)
            continue;
        if (kind == 0) {
            ++*m->rx;
            if (auto *c = counterMsgTx(m->device))
                *c = m->tx->load();
        } else {
            ++*m->err;
        }
    }
}

void Log_Comunicacao::Set_Atualiza_Tela(int address)
{
    for (const ModelInfo *m : allModels()) {
        if (supervisorio_Modbus.Get_Address_Modelo(m->device) != address)
            continue;
        Atualiza_Equipamento_set(m->refreshEntry, true);
        ++*m->tx;
    }
}
