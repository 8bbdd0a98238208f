// SPDX-License-Identifier: GPL-3.0-or-later
#include "Log_Comunicacao.h"

#include "Arquivo_Texto.h"
#include "Modelo_Rele.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// Left-aligned in `width` characters, longer text kept whole.
QByteArray esquerda(const QByteArray &s, int width)
{
    return s.size() >= width ? s : s + QByteArray(width - s.size(), ' ');
}

} // namespace

Log_Comunicacao::Log_Comunicacao(Endereco_Modelo enderecoDe, QObject *parent)
    : QObject(parent), enderecoDe_(std::move(enderecoDe))
{
}

std::atomic<std::uint64_t> *Log_Comunicacao::counterMsgTx(int device)
{
    const Modelo_Rele *m = modeloOuNada(device);
    return m && m->numeracaoPropria ? &contadoresTx_[static_cast<std::size_t>(m->indice)] : nullptr;
}

QByteArray Log_Comunicacao::registroTemperatura(int address, int registry, int value, double timestamp)
{
    return "A" + esquerda(QByteArray::number(address), 3) + ",R" + esquerda(QByteArray::number(registry), 4) +
           ",V" + esquerda(QByteArray::number(value), 5) + ",T" + esquerda(Texto_Real(timestamp, Forma_Real::Fixa_Ponto).toLatin1(), 18);
}

QString Log_Comunicacao::arquivoTemperatura(int device, int address)
{
    return QDir::current().absoluteFilePath(QStringLiteral("../Log/LogAddress_%1.%2")
                                                .arg(address)
                                                .arg(QString::fromLatin1(modeloRele(device).code)));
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
    const Modelo_Rele *m = modeloDoIndice(index);
    if (!m || !m->logComunicacao)
        return;
    emit linha(m->device, kind, linhaLog(kind, index, timestamp, valor));
}

bool Log_Comunicacao::GravaLogDados(int index, int address, int registry, int value, double timestamp)
{
    // An index past every model counts as the last one's.
    const Modelo_Rele *m = modeloDoIndice(index);
    if (!m)
        m = index < todosModelos().front()->base ? todosModelos().front() : todosModelos().back();
    bool temperatura = false;
    for (int s = 0; s < m->sensors && !temperatura; ++s)
        temperatura = Read_Registro_RS485.get(m->campos.tempS1 + s).Registry == registry;
    if (!temperatura)
        return true;

    const QString nome = arquivoTemperatura(m->device, address);
    QDir().mkpath(QFileInfo(nome).absolutePath());
    QFile f(nome);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray linha = registroTemperatura(address, registry, value, timestamp) + FIM_DE_LINHA;
    const bool ok = f.write(linha) == linha.size() && f.flush();
    f.close();
    return ok && f.error() == QFileDevice::NoError;
}

void Log_Comunicacao::Atualiza_Msg_RX_Error(int address, int kind)
{
    for (const Modelo_Rele *m : todosModelos()) {
        if (!enderecoDe_ || enderecoDe_(m->device) != address)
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
    for (const Modelo_Rele *m : todosModelos()) {
        if (!enderecoDe_ || enderecoDe_(m->device) != address)
            continue;
        Atualiza_Equipamento_set(m->refreshEntry, true);
        ++*m->tx;
    }
}
