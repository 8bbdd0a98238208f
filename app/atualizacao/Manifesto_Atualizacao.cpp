// SPDX-License-Identifier: GPL-3.0-or-later
#include "Manifesto_Atualizacao.h"

#include "Versao_Programa.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// A missing key, a value that is not a string and an empty string all count as absent, so "app":
// "" is refused just like a manifest without "app".
bool textoDe(const QJsonObject &o, const char *chave, QString &saida)
{
    const QJsonValue v = o.value(QLatin1String(chave));
    if (!v.isString() || v.toString().isEmpty())
        return false;
    saida = v.toString();
    return true;
}

bool nomeSimples(const QString &nome)
{
    // The first character cannot be '.', '+' or '-', the name is at most 128 characters long, and
    // '/' is not allowed, so the name cannot hold a folder; ".." is refused even inside a name, as
    // in "a..b".
    static const QRegularExpression permitido(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.+-]{0,127}$"));
    return permitido.match(nome).hasMatch() && !nome.contains(QStringLiteral(".."));
}

} // namespace

std::variant<Manifesto_Atualizacao, Falha_Atualizacao> Le_Manifesto(const QByteArray &bytes)
{
    // The size is checked before parsing, so an oversized body is never handed to the JSON reader.
    if (bytes.size() > TAMANHO_MAXIMO_MANIFESTO)
        return Falha_Atualizacao::Muito_Grande;
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject())
        return Falha_Atualizacao::Manifesto_Invalido;
    const QJsonObject o = doc.object();

    Manifesto_Atualizacao m;
    QString assinatura;
    if (!textoDe(o, "app", m.app) || !textoDe(o, "channel", m.canal) || !textoDe(o, "version", m.versao)
        || !textoDe(o, "file", m.arquivo) || !textoDe(o, "signature", assinatura))
        return Falha_Atualizacao::Manifesto_Invalido;
    if (!Le_Versao(m.versao) || !nomeSimples(m.arquivo))
        return Falha_Atualizacao::Manifesto_Invalido;

    // JSON numbers are doubles: a size must be a whole number that a double holds exactly.
    const QJsonValue tamanho = o.value(QLatin1String("size"));
    if (!tamanho.isDouble())
        return Falha_Atualizacao::Manifesto_Invalido;
    const double t = tamanho.toDouble();
    // The negated form also refuses NaN. The round trip through qint64 refuses fractions: 1.5
    // becomes 1, and 1.0 != 1.5.
    if (!(t >= 1 && t <= static_cast<double>(TAMANHO_MAXIMO_PACOTE)) || t != static_cast<double>(static_cast<qint64>(t)))
        return Falha_Atualizacao::Manifesto_Invalido;
    m.tamanho = static_cast<qint64>(t);

    // AbortOnBase64DecodingErrors makes a stray character fail instead of being skipped; 64 bytes
    // is the length of an Ed25519 signature.
    const auto decodificada = QByteArray::fromBase64Encoding(assinatura.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (decodificada.decodingStatus != QByteArray::Base64DecodingStatus::Ok || decodificada.decoded.size() != 64)
        return Falha_Atualizacao::Manifesto_Invalido;
    m.assinatura = decodificada.decoded;
    return m;
}

QByteArray Mensagem_Assinada(const QString &app, const QString &canal, const QString &versao,
                             const QByteArray &pacote)
{
    // A fixed prefix comes first, then program, channel and version, each ending in a newline. The
    // archive bytes come last and raw, so they need no terminator.
    QByteArray m = QByteArrayLiteral("calvetra-update\n");
    m += app.toUtf8() + '\n' + canal.toUtf8() + '\n' + versao.toUtf8() + '\n';
    m += pacote;
    return m;
}
