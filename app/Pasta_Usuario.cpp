// SPDX-License-Identifier: GPL-3.0-or-later
#include "Pasta_Usuario.h"

#include "Arquivo_Texto.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

QString Pasta_Dados_Usuario()
{
    QString base = QString::fromLocal8Bit(std::getenv("XDG_DATA_HOME"));
    // The XDG rule: a relative value is ignored.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Calvetra/programa");
}

bool Aplica_Pasta_Usuario(const QStringList &argumentos)
{
    if (!argumentos.contains(QStringLiteral("--pasta-usuario")))
        return true;
    const QString pasta = Pasta_Dados_Usuario();
    if (!QDir().mkpath(pasta) || !QDir::setCurrent(pasta)) {
        std::fprintf(stderr, "Não foi possível usar a pasta %s; os arquivos ficam em %s\n",
                     qPrintable(QDir::toNativeSeparators(pasta)), qPrintable(QDir::currentPath()));
        return false;
    }
    return true;
}

bool Programa_Se_Atualiza()
{
    // CMake leaves its cache at the top of the build tree; executables sit one folder below.
    const QString pasta = QCoreApplication::applicationDirPath();
    if (QFileInfo::exists(pasta + QStringLiteral("/CMakeCache.txt"))
        || QFileInfo::exists(pasta + QStringLiteral("/../CMakeCache.txt")))
        return false;
    // A copy installed from the Debian package is the package manager's to replace, even for root.
    const QStringList doPacote = Linhas_Arquivo(QStringLiteral("/var/lib/dpkg/info/calvetra.list"));
    if (doPacote.contains(QCoreApplication::applicationFilePath()))
        return false;
    return QFileInfo(pasta).isWritable();
}
