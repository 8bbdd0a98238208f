// SPDX-License-Identifier: GPL-3.0-or-later
// A site of a test, from the site file's lines, made before anything sized
// from the site is built, as the program does. Link calvetra_registers.
#pragma once

#include "Rele.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// Writes `linhas` as the site file `arquivo` and makes it the site: false when
// the file cannot be written, a line is refused, or the site was already made.
inline bool Define_Site_Teste(const QString &arquivo, const QByteArray &linhas)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(linhas) != linhas.size())
        return false;
    f.close();
    bool definido = false;
    return Define_Site_Do_Arquivo(arquivo, &definido).isEmpty() && definido;
}
