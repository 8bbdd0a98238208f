// SPDX-License-Identifier: GPL-3.0-or-later
#include "Fila_MQTT.h"

#include "Arquivo_Texto.h"
#include "Log_Comunicacao.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// CRC-16/X.25, the value qChecksum gives, a byte at a time instead of a
// nibble: the queue checks every line it writes.
constexpr std::array<quint16, 256> tabelaCrc()
{
    // Builds at compile time the CRC of each byte value for the reflected polynomial 0x8408.
    std::array<quint16, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i;
        for (int b = 0; b < 8; ++b)
            c = (c & 1) ? (c >> 1) ^ 0x8408u : c >> 1;
        t[i] = static_cast<quint16>(c);
    }
    return t;
}
constexpr std::array<quint16, 256> kTabelaCrc = tabelaCrc();

quint16 checksum(const char *p, std::size_t n)
{
    // Starts from 0xffff, folds in one byte per step through the table, and complements the result
    // at the end.
    unsigned crc = 0xffff;
    for (const char *fim = p + n; p != fim; ++p)
        crc = (crc >> 8) ^ kTabelaCrc[(crc ^ static_cast<uchar>(*p)) & 0xff];
    return static_cast<quint16>(~crc);
}

// Writes v in decimal at o and returns the new end. Digits are built backwards in t (20 places
// hold any quint64) and then copied out in order; v = 0 writes "0" because the loop runs once.
char *decimal(quint64 v, char *o)
{
    char t[20];
    int n = 0;
    do {
        t[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    while (n)
        *o++ = t[--n];
    return o;
}

char *base64(const QByteArray &b, char *o)
{
    static constexpr char k[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto *p = reinterpret_cast<const uchar *>(b.constData());
    std::size_t n = static_cast<std::size_t>(b.size());
    // Each group of 3 bytes becomes 4 characters, one per 6-bit group.
    for (; n >= 3; n -= 3, p += 3) {
        const unsigned v = (p[0] << 16) | (p[1] << 8) | p[2];
        *o++ = k[v >> 18];
        *o++ = k[(v >> 12) & 63];
        *o++ = k[(v >> 6) & 63];
        *o++ = k[v & 63];
    }
    // A 1-byte tail gives 2 characters and "==", and a 2-byte tail gives 3 characters and "=".
    if (n) {
        const unsigned v = (p[0] << 16) | (n == 2 ? p[1] << 8 : 0);
        *o++ = k[v >> 18];
        *o++ = k[(v >> 12) & 63];
        *o++ = n == 2 ? k[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
    return o;
}

// The encoded length rounded up to whole groups: 5 bytes give 8 characters.
std::size_t base64Max(const QByteArray &b) { return (static_cast<std::size_t>(b.size()) + 2) / 3 * 4; }

// The cost a message counts against maxBytes_: topic and payload plus 64 bytes, not the length of
// its line on disk.
qint64 tamanho(const Mensagem_Fila &m) { return m.topico.size() + m.payload.size() + 64; }

// A confirmed prefix of the file larger than this is cut off by a rewrite.
constexpr qint64 kCompactaBytes = 1024 * 1024;

} // namespace

// The confirmed position is kept in a separate file beside the queue, named with ".pos" appended.
Fila_MQTT::Fila_MQTT(QString arquivo, qint64 maxBytes, double maxIdade)
    : arquivo_(std::move(arquivo)), arquivoPosicao_(arquivo_ + QStringLiteral(".pos")), maxBytes_(maxBytes),
      maxIdade_(maxIdade)
{
}

qint64 Fila_MQTT::acrescentaLinha(QByteArray &destino, const Mensagem_Fila &m)
{
    // Written in place, without a temporary per field: the publisher queues
    // every reading through here.
    const int inicio = destino.size();
    // An upper bound on the line: number (20 digits), time (32), both Base64 fields, at most 4 hex
    // digits of sum, the spaces and the newline. The array grows to it and is cut back at the end.
    const std::size_t maximo = 20 + 1 + 32 + 1 + base64Max(m.topico) + 1 + base64Max(m.payload) + 1 + 4 + 1;
    destino.resize(inicio + static_cast<int>(maximo));
    char *const corpo = destino.data() + inicio;
    char *o = decimal(m.numero, corpo);
    *o++ = ' ';
    // The time with milliseconds, as QByteArray::number(quando, 'f', 3) writes it.
    if (m.quando >= 0 && m.quando < 1e15) {
        // e.g. 12.3456 s rounds to 12346 ms and is written "12.346".
        const quint64 ms = static_cast<quint64>(std::llround(m.quando * 1000.0));
        o = decimal(ms / 1000, o);
        *o++ = '.';
        *o++ = static_cast<char>('0' + ms / 100 % 10);
        *o++ = static_cast<char>('0' + ms / 10 % 10);
        *o++ = static_cast<char>('0' + ms % 10);
    } else {
        // Negative or very large times fall back to Qt's formatting, cut to 32 characters to stay
        // within the bound.
        const QByteArray q = QByteArray::number(m.quando, 'f', 3).left(32);
        o = std::copy(q.constData(), q.constData() + q.size(), o);
    }
    *o++ = ' ';
    o = base64(m.topico, o);
    *o++ = ' ';
    o = base64(m.payload, o);
    // The sum covers the line from the number to the end of the payload, without the space that
    // follows; leLinha checks the same span.
    const quint16 soma = checksum(corpo, static_cast<std::size_t>(o - corpo));
    *o++ = ' ';
    static constexpr char hex[] = "0123456789abcdef";
    bool algum = false;
    // Hex digits without leading zeros, but at least one: 0x00a3 is written "a3" and 0 is written
    // "0".
    for (int d = 12; d >= 0; d -= 4) {
        const int v = (soma >> d) & 15;
        if (v || algum || d == 0) {
            *o++ = hex[v];
            algum = true;
        }
    }
    *o++ = '\n';
    destino.resize(static_cast<int>(o - destino.constData()));
    // The length of the line with its newline, which callers store as bytesLinha.
    return destino.size() - inicio;
}

QByteArray Fila_MQTT::linha(const Mensagem_Fila &m)
{
    QByteArray l;
    acrescentaLinha(l, m);
    return l;
}

std::optional<Mensagem_Fila> Fila_MQTT::leLinha(const QByteArray &linha)
{
    // Trimming removes the newline, so the sum is checked over the same bytes that were summed.
    const QByteArray semFim = linha.trimmed();
    const QList<QByteArray> partes = semFim.split(' ');
    // Exactly five fields: number, time, topic, payload and sum; Base64 never contains a space.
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
    // Number 0 and an empty topic are refused, as well as any field that does not parse.
    if (!ok1 || !ok2 || !ok3 || m.numero == 0 || !b64(partes[2], &m.topico) || !b64(partes[3], &m.payload) ||
        m.topico.isEmpty())
        return std::nullopt;
    // The check covers the bytes as written, up to the space before the sum.
    if (checksum(semFim.constData(), static_cast<std::size_t>(semFim.lastIndexOf(' '))) != soma)
        return std::nullopt;
    m.emDisco = true;
    // The raw line length with its newline: the bytes this message takes in the file.
    m.bytesLinha = linha.size();
    return m;
}

qint64 Fila_MQTT::abre(double agora)
{
    fila_.clear();
    bytes_ = 0;
    // Without a position file, confirmado_ keeps its current value.
    const QStringList pos = Read_Conf_Salva(arquivoPosicao_);
    if (!pos.isEmpty())
        confirmado_ = pos.first().trimmed().toULongLong();
    QFile f(arquivo_);
    if (f.open(QIODevice::ReadOnly)) {
        while (!f.atEnd()) {
            // A line longer than 16 MiB comes back without its newline and ends the reading like a
            // torn tail.
            const QByteArray l = f.readLine(16 * 1024 * 1024);
            if (!l.endsWith('\n'))
                break;   // a torn tail: the next append cuts it
            const std::optional<Mensagem_Fila> m = leLinha(l);
            // A damaged line is passed over, and the lines after it are still read.
            if (!m)
                continue;
            // Every valid number, even a confirmed one, raises proximo_, so a number is never
            // handed out twice.
            proximo_ = std::max(proximo_, m->numero + 1);
            // Confirmed lines, and lines not above the last kept number, stay in the file as dead
            // bytes that count toward compaction.
            if (m->numero <= confirmado_ || (!fila_.empty() && m->numero <= fila_.back().numero)) {
                bytesConfirmadosNoArquivo_ += l.size();
                continue;
            }
            bytes_ += tamanho(*m);
            fila_.push_back(*m);
        }
    }
    // Numbering continues after the confirmed position even when the file holds nothing newer.
    proximo_ = std::max(proximo_, confirmado_ + 1);
    posicaoSalva_ = confirmado_;
    // The number of messages dropped, first by age and then by size.
    return descartaVelhas(agora) + aplicaLimites();
}

qint64 Fila_MQTT::acrescenta(const QByteArray &topico, const QByteArray &payload, double quando)
{
    Mensagem_Fila m;
    // Numbers rise with each message, which keeps fila_ sorted for the binary search in confirma.
    m.numero = proximo_++;
    m.quando = quando;
    m.topico = topico;
    m.payload = payload;
    bytes_ += tamanho(m);
    fila_.push_back(std::move(m));
    // Returns how many older messages the size limit dropped; the message just added always stays.
    return aplicaLimites();
}

bool Fila_MQTT::gravaPendentes()
{
    // The messages not on disk are always the newest ones, in order.
    auto primeiro = fila_.end();
    // Walks back over the trailing run of messages not yet written.
    while (primeiro != fila_.begin() && !std::prev(primeiro)->emDisco)
        --primeiro;
    if (primeiro == fila_.end())
        return true;
    QByteArray bloco;
    for (auto it = primeiro; it != fila_.end(); ++it)
        it->bytesLinha = acrescentaLinha(bloco, *it);
    QString porque;
    // All pending lines go in one append. On failure they stay pending with falha_ set, and the
    // next call writes them again.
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
    // A binary search by number, which relies on fila_ being in rising order.
    const auto it = std::lower_bound(fila_.begin(), fila_.end(), numero,
                                     [](const Mensagem_Fila &m, quint64 n) { return m.numero < n; });
    if (it == fila_.end() || it->numero != numero)
        return false;
    // A confirmation behind the front is only remembered, so the queue and confirmado_ advance
    // from the front alone.
    if (it != fila_.begin()) {
        confirmadasForaDeOrdem_.push_back(numero);
        return true;
    }
    // Removes the front and makes it the confirmed position; its line, if already on disk, becomes
    // dead bytes of the file.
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
    // e.g. with front 5 and 6 and 8 remembered, confirming 5 removes 5 and 6 and then stops at 7.
    // Remembered numbers below the front, of messages already gone, are dropped.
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
    // Only the front is examined, so the loop stops at the first message young enough even if a
    // later one is older.
    while (!fila_.empty() && agora - fila_.front().quando > maxIdade_) {
        bytes_ -= tamanho(fila_.front());
        // A discarded message counts as confirmed: it is not sent, and once the position is saved
        // it is not reloaded.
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
        // Messages dropped for size advance the confirmed position, as aged ones do.
        confirmado_ = fila_.front().numero;
        fila_.pop_front();
        ++n;
    }
    return n;
}

void Fila_MQTT::salvaPosicao(double agora, bool jaAgora)
{
    // Nothing happens when the position is unchanged; otherwise the save runs at most once per
    // kIntervaloPosicao seconds, unless jaAgora.
    if (confirmado_ == posicaoSalva_ || (!jaAgora && agora - ultimaGravacao_ < kIntervaloPosicao))
        return;
    // Set before the write, so a failed save also waits for the next interval.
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
    // On failure the dead-byte count is kept, so compaction is tried again on a later save.
    if (Grava_Linhas(arquivo_, linhas))
        bytesConfirmadosNoArquivo_ = 0;
}
