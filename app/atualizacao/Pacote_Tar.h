// SPDX-License-Identifier: GPL-3.0-or-later
// Pacote_Tar: the entries of an update archive (an uncompressed POSIX tar),
// read from bytes. Only plain files and folders with relative paths that stay
// inside the archive are accepted: an absolute path, a ".." piece, a link of
// either kind, a device, a duplicate, a broken header or a truncated body
// refuses the whole archive, so nothing of it is ever written.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

struct Entrada_Pacote {
    QString caminho;      // relative, cleaned, "/"-separated ("bin/Rele_RVA")
    bool pasta = false;
    bool executavel = false;
    QByteArray dados;
};

struct Pacote_Lido {
    QVector<Entrada_Pacote> entradas;   // in archive order
    QString problema;                   // empty when the archive is accepted
};

// The archive's entries, or the reason it is refused (in `problema`).
Pacote_Lido Le_Pacote_Tar(const QByteArray &bytes);

// True when `caminho` is a relative path whose pieces are neither empty,
// "." nor "..": one that cannot leave the folder it is joined to.
bool Caminho_Relativo_Seguro(const QString &caminho);
