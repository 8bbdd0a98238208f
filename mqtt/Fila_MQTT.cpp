// SPDX-License-Identifier: GPL-3.0-or-later
#include "Fila_MQTT.h"

#include "Arquivo_Texto.h"
#include "Log_Comunicacao.h"

#include <QFile>
#include <QList>

#include <algorithm>

namespace {

QByteArray semChecksum(const Mensagem_Fila &m)
{
    return QByteArray::number(m.numero) + ' ' + QByteArray::number(m.quando, 'f', 3) + ' ' + m.topico.toBase64() + ' ' +
           m.payload.toBase64();
}

quint16 checksum(const QByteArray &b) { return qChecksum(b.constData(), static_cast<uint>(b.size())); }

qint64 tamanho(const Mensagem_Fila &m) { return m.topico.size() + m.payload.size() + 64; }

// A confirmed prefix of the file larger than this is cut off by a rewrite.
constexpr qint64 kCompactaBytes = 1024 * 1024;

} // namespace

Fila_MQTT::Fila_MQTT(QString arquivo, qint64 maxBytes, double maxIdade)
    : arquivo_(std::move(arquivo)), arquivoPosicao_(arquivo_ + QStringLiteral(".pos")), maxBytes_(maxBytes),
      maxIdade_(maxIdade)
{
}

QByteArray Fila_MQTT::linha(const Mensagem_Fila &m)
{
    const QByteArray corpo = semChecksum(m);
    return corpo + ' ' + QByteArray::number(checksum(corpo), 16) + '\n';
}

std::optional<Mensagem_Fila> Fila_MQTT::leLinha(const QByteArray &linha)
{
    const QList<QByteArray> partes = linha.trimmed().split(' ');
    if (partes.size() != 5)
        return std::nullopt;
    bool ok1 = false, ok2 = false, ok3 = false;
    Mensagem_Fila m;
    m.numero = partes[0].toULongLong(&ok1);
    m.quando = partes[1].toDouble(&ok2);
    const uint soma = partes[4].toUInt(&ok3, 16);
    const auto b64 = [](const QByteArray &t, QByteArray *saida) {
        const auto r = QByteArray::fromBase64Encoding(t, QByteArray::AbortOnBase64DecodingErrors);
        *saida = r.decoded;
        return r.decodingStatus == QByteArray::Base64DecodingStatus::Ok;
    };
    if (!ok1 || !ok2 || !ok3 || m.numero == 0 || !b64(partes[2], &m.topico) || !b64(partes[3], &m.payload) ||
        m.topico.isEmpty())
        return std::nullopt;
    if (checksum(semChecksum(m)) != soma)
        return std::nullopt;
    m.emDisco = true;
    m.bytesLinha = linha.size();
    return m;
}

qint64 Fila_MQTT::abre(double agora)
{
    fila_.clear();
    bytes_ = 0;
    const QStringList pos = Read_Conf_Salva(arquivoPosicao_);
    if (!pos.isEmpty())
        confirmado_ = pos.first().trimmed().toULongLong();
    QFile f(arquivo_);
    if (f.open(QIODevice::ReadOnly)) {
        while (!f.atEnd()) {
            const QByteArray l = f.readLine(16 * 1024 * 1024);
            if (!l.endsWith('\n'))
                break;   // a torn tail: the next append cuts it
            const std::optional<Mensagem_Fila> m = leLinha(l);
            if (!m)
                continue;
            proximo_ = std::max(proximo_, m->numero + 1);
            if (m->numero <= confirmado_ || (!fila_.empty() && m->numero <= fila_.back().numero)) {
                bytesConfirmadosNoArquivo_ += l.size();
                continue;
            }
            bytes_ += tamanho(*m);
            fila_.push_back(*m);
        }
    }
    proximo_ = std::max(proximo_, confirmado_ + 1);
    posicaoSalva_ = confirmado_;
    return descartaVelhas(agora) + aplicaLimites();
}

qint64 Fila_MQTT::acrescenta(const QByteArray &topico, const QByteArray &payload, double quando)
{
    Mensagem_Fila m;
    m.numero = proximo_++;
    m.quando = quando;
    m.topico = topico;
    m.payload = payload;
    bytes_ += tamanho(m);
    fila_.push_back(std::move(m));
    return aplicaLimites();
}

bool Fila_MQTT::gravaPendentes()
{
    // The messages not on disk are always the newest ones, in order.
    auto primeiro = fila_.end();
    while (primeiro != fila_.begin() && !std::prev(primeiro)->emDisco)
        --primeiro;
    if (primeiro == fila_.end())
        return true;
    QByteArray bloco;
    for (auto it = primeiro; it != fila_.end(); ++it) {
        const QByteArray l = linha(*it);
        it->bytesLinha = l.size();
        bloco += l;
    }
    QString porque;
    if (!Log_Comunicacao::acrescentaRegistro(arquivo_, bloco, &porque)) {
        falha_ = porque;
        return false;
    }
    for (auto it = primeiro; it != fila_.end(); ++it)
        it->emDisco = true;
    falha_.clear();
    return true;
}

bool Fila_MQTT::confirma(quint64 numero)
{
    const auto it = std::lower_bound(fila_.begin(), fila_.end(), numero,
                                     [](const Mensagem_Fila &m, quint64 n) { return m.numero < n; });
    if (it == fila_.end() || it->numero != numero)
        return false;
    if (it != fila_.begin()) {
        confirmadasForaDeOrdem_.push_back(numero);
        return true;
    }
    const auto retira = [this] {
        const Mensagem_Fila &m = fila_.front();
        bytes_ -= tamanho(m);
        if (m.emDisco)
            bytesConfirmadosNoArquivo_ += m.bytesLinha;
        confirmado_ = m.numero;
        fila_.pop_front();
    };
    retira();
    // Confirmations that came before an older message's: the front may now go too.
    std::sort(confirmadasForaDeOrdem_.begin(), confirmadasForaDeOrdem_.end());
    while (!fila_.empty() && !confirmadasForaDeOrdem_.empty()) {
        while (!confirmadasForaDeOrdem_.empty() && confirmadasForaDeOrdem_.front() < fila_.front().numero)
            confirmadasForaDeOrdem_.pop_front();
        if (confirmadasForaDeOrdem_.empty() || confirmadasForaDeOrdem_.front() != fila_.front().numero)
            break;
        confirmadasForaDeOrdem_.pop_front();
        retira();
    }
    return true;
}

qint64 Fila_MQTT::descartaVelhas(double agora)
{
    qint64 n = 0;
    while (!fila_.empty() && agora - fila_.front().quando > maxIdade_) {
        bytes_ -= tamanho(fila_.front());
        confirmado_ = fila_.front().numero;
        fila_.pop_front();
        ++n;
    }
    return n;
}

qint64 Fila_MQTT::aplicaLimites()
{
    qint64 n = 0;
    // The newest message always stays, however large.
    while (fila_.size() > 1 && bytes_ > maxBytes_) {
        bytes_ -= tamanho(fila_.front());
        confirmado_ = fila_.front().numero;
        fila_.pop_front();
        ++n;
    }
    return n;
}

void Fila_MQTT::salvaPosicao(double agora, bool jaAgora)
{
    if (confirmado_ == posicaoSalva_ || (!jaAgora && agora - ultimaGravacao_ < kIntervaloPosicao))
        return;
    ultimaGravacao_ = agora;
    // An empty queue is not rewritten each time: opening passes over the confirmed lines.
    if (bytesConfirmadosNoArquivo_ > kCompactaBytes || (jaAgora && fila_.empty() && bytesConfirmadosNoArquivo_ > 0))
        compacta();
    // A position that cannot be saved only costs messages sent twice after a restart.
    if (Grava_Linhas(arquivoPosicao_, {QString::number(confirmado_) + QString::fromLatin1(FIM_DE_LINHA)}))
        posicaoSalva_ = confirmado_;
}

void Fila_MQTT::compacta()
{
    // Only the lines on disk are rewritten: the others are appended later, in order.
    QStringList linhas;
    for (const Mensagem_Fila &m : fila_)
        if (m.emDisco)
            linhas << QString::fromLatin1(linha(m));
    if (Grava_Linhas(arquivo_, linhas))
        bytesConfirmadosNoArquivo_ = 0;
}
