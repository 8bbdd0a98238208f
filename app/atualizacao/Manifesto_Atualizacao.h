// SPDX-License-Identifier: GPL-3.0-or-later
// Manifesto_Atualizacao: the update server's description of the newest
// version of a program on a channel, read from bytes. A manifest is JSON:
//   {"app": "Rele_RVA", "channel": "stable", "version": "1.0.4",
//    "file": "Rele_RVA-1.0.4.tar", "size": 123456, "signature": "<base64>"}
// "file" lies beside the manifest; "signature" is the Ed25519 signature of
// Mensagem_Assinada(app, channel, version, archive bytes).
#pragma once

#include "Falha_Atualizacao.h"

#include <QByteArray>
#include <QString>

#include <variant>

// A manifest larger than this is refused unread.
constexpr qint64 TAMANHO_MAXIMO_MANIFESTO = 64 * 1024;
// An archive larger than this is refused (the programs are a few megabytes).
constexpr qint64 TAMANHO_MAXIMO_PACOTE = 256 * 1024 * 1024;

struct Manifesto_Atualizacao {
    QString app;
    QString canal;
    QString versao;
    QString arquivo;        // a plain file name, no folders
    qint64 tamanho = 0;     // bytes of the archive
    QByteArray assinatura;  // 64 bytes
};

// The manifest, or Manifesto_Invalido (not JSON, a field missing or of the
// wrong kind, a version that is not one, a file name with a folder, a size
// out of range, a signature that is not 64 bytes) or Muito_Grande.
std::variant<Manifesto_Atualizacao, Falha_Atualizacao> Le_Manifesto(const QByteArray &bytes);

// What the publisher signs: the program, channel and version bound to the
// archive, so a signed old archive cannot be passed off as a newer version
// or as another program's.
QByteArray Mensagem_Assinada(const QString &app, const QString &canal, const QString &versao,
                             const QByteArray &pacote);
