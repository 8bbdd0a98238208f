// SPDX-License-Identifier: GPL-3.0-or-later
// The Firebase gateway channel of the supervisor: registers mirrored by the
// field gateway, its heartbeat, write requests and its data logger. Poll
// worker only. Trace lines name paths and failures, never the API key.
#include "Defaut_Setup.h"

#include "Clock.h"
#include "Firebase_Rest.h"
#include "Registro_Temperatura.h"

#include <QDir>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>

using calvetra::Cliente_Firebase;
using calvetra::Leitura_Firebase;

namespace {

void traco(const QString &texto)
{
    std::printf("\033[1;33mFirebase: %s\033[0m\n", qPrintable(texto));
}

// A JSON number that is a whole value.
std::optional<long long> inteiro(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (d != static_cast<double>(static_cast<long long>(d)))
        return std::nullopt;
    return static_cast<long long>(d);
}

} // namespace

Cliente_Firebase Supervisorio_Modbus::Init_Firebase() const
{
    calvetra::Config_Firebase c;
    c.apiKey = FirebaseApiKey();
    c.projectId = FirebaseProjectId();
    c.macId = FirebaseMac_ID();
    c.limiteTotal = Limite_Firebase.load();
    c.limiteConexao = std::min(5.0, c.limiteTotal);
    return Cliente_Firebase(c);
}

bool Supervisorio_Modbus::Delta_TimeStamp_Firebase(int which, double timestamp)
{
    std::atomic<double> &ultimo = which == 0 ? TimeStamp_Firebase_Device : TimeStamp_Firebase_ESP;
    if (timestamp <= ultimo.load())
        return false;
    ultimo = timestamp;
    return true;
}

std::vector<Registro_Firebase> Supervisorio_Modbus::Read_Holding_Firebase()
{
    std::vector<Registro_Firebase> buffer;
    Cliente_Firebase c = Init_Firebase();
    const Leitura_Firebase beat = c.get(QStringLiteral("TimestampEsp"));
    if (!beat.ok) {
        traco(beat.erro);   // not read: the gateway state stays as it was
        return buffer;
    }
    if (!beat.valor.isDouble() || !Delta_TimeStamp_Firebase(1, beat.valor.toDouble())) {
        if (++Falhas_Gateway > Get_Retries_Comunicacao())
            Error_Gateway = true;
        return buffer;
    }
    Falhas_Gateway = 0;
    Error_Gateway = false;

    const int endereco = FirebaseAddress();
    const Leitura_Firebase status = c.get(QStringLiteral("status/address: %1").arg(endereco));
    if (!status.ok || !status.valor.isObject()) {
        traco(status.ok ? QStringLiteral("no status for address %1").arg(endereco) : status.erro);
        return buffer;
    }
    const QJsonObject o = status.valor.toObject();
    const QJsonValue stamp = o.value(QStringLiteral("Timestamp"));
    if (!stamp.isDouble() || !Delta_TimeStamp_Firebase(0, stamp.toDouble()))
        return buffer;   // nothing new from the device
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool ok = false;
        const int registro = it.key().toInt(&ok);
        const std::optional<long long> valor = inteiro(it.value());
        if (!ok || !valor)
            continue;   // "Timestamp" and anything else that is not a register
        buffer.push_back(Registro_Firebase{endereco, registro, *valor, stamp.toDouble()});
    }
    return buffer;
}

std::optional<Leitura_Registro> Supervisorio_Modbus::Verifica_Firabase_Registers(
    const std::vector<Registro_Firebase> &buffer, int address, int registro, long long limit)
{
    for (const Registro_Firebase &r : buffer) {
        if (r.Address == address && r.Registry == registro) {
            if (r.Value > limit || r.Value < 0)
                return Leitura_Registro{};
            return Leitura_Registro{static_cast<int>(r.Value)};
        }
    }
    return std::nullopt;
}

bool Supervisorio_Modbus::WriteSingleRegister_Firebase(int address, int registro, long long value)
{
    Cliente_Firebase c = Init_Firebase();
    const Leitura_Firebase pendente = c.get(QStringLiteral("write/valor"));
    if (!pendente.ok) {
        traco(pendente.erro);
        return false;
    }
    if (!pendente.valor.isNull()) {
        // The gateway has not carried out the last request yet.
        calvetra::sleepFor(1.0);
        return false;
    }
    const QByteArray pedido = QStringLiteral("{\"address\":%1,\"register\":%2,\"res\":\"new\",\"valor\":%3}")
                                  .arg(address)
                                  .arg(registro)
                                  .arg(value)
                                  .toUtf8();
    QString erro;
    if (!c.patch(QStringLiteral("write"), pedido, &erro)) {
        traco(erro);
        std::printf("Error - Write Firebase !!\n");
        return false;
    }
    const double postado = calvetra::now();
    for (;;) {
        const Leitura_Firebase res = c.get(QStringLiteral("write/res"));
        const QString estado = res.ok ? res.valor.toString() : QString();
        if (estado == QStringLiteral("pass"))
            return true;
        if (estado == QStringLiteral("fail")) {
            std::printf("Error - Write Firebase !!\n");
            return false;
        }
        calvetra::sleepFor(1.0);
        if (calvetra::now() - postado >= 5.0) {
            std::printf("Time Out\n");
            return false;
        }
    }
}

QStringList Supervisorio_Modbus::Read_Dados_Log_Firebase()
{
    QStringList linhas;
    const int endereco = FirebaseAddress();
    Cliente_Firebase c = Init_Firebase();
    const Leitura_Firebase log = c.get(QStringLiteral("datalogger/address: %1").arg(endereco));
    if (!log.ok) {
        traco(log.erro);
        return linhas;
    }
    if (!log.valor.isObject()) {
        std::printf("Endereço não implementado\n");
        return linhas;
    }
    const QJsonObject registros = log.valor.toObject();
    const QString prefixo = QStringLiteral("register: ");
    for (auto r = registros.begin(); r != registros.end(); ++r) {
        bool ok = false;
        const int registro = r.key().startsWith(prefixo) ? r.key().mid(prefixo.size()).toInt(&ok) : 0;
        if (!ok || !r.value().isObject())
            continue;
        const QJsonObject gravados = r.value().toObject();
        for (auto g = gravados.begin(); g != gravados.end(); ++g) {
            const QJsonObject rec = g.value().toObject();
            const std::optional<long long> valor = inteiro(rec.value(QStringLiteral("valor")));
            const QJsonValue data = rec.value(QStringLiteral("data"));
            if (!valor || !data.isDouble()) {
                std::printf("Firebase: registro ignorado (%s/%s)\n", qPrintable(r.key()), qPrintable(g.key()));
                continue;
            }
            linhas << QString::fromLatin1(
                Registro_Temperatura(endereco, registro, static_cast<int>(*valor), data.toDouble() / 1000.0));
        }
    }
    return linhas;
}

QString Supervisorio_Modbus::Arquivo_Log_Firebase() const
{
    return QDir::current().absoluteFilePath(
        QStringLiteral("%1/LogAddress_%2_Firebase.RV").arg(DIR_LOG).arg(FirebaseAddress()));
}

bool Supervisorio_Modbus::Write_Log_Firebase(int)
{
    QDir().mkpath(DIR_LOG);
    // Written whole or not at all: the history plot never reads half a file.
    QSaveFile f(Arquivo_Log_Firebase());
    bool ok = f.open(QIODevice::WriteOnly);
    for (const QString &l : Lista_Log_Firebase) {
        if (!ok)
            break;
        const QByteArray linha = l.toLatin1() + '\n';
        ok = f.write(linha) == linha.size();
    }
    ok = ok && f.commit();
    if (!ok)
        traco(QStringLiteral("cannot write %1").arg(Arquivo_Log_Firebase()));
    Lista_Log_Firebase.clear();
    return ok;
}
