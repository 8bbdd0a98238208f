// SPDX-License-Identifier: GPL-3.0-or-later
#include "Imagens.h"

#include <QFileInfo>

// The built-in images live in a static library: register them explicitly.
static void registraImagens()
{
    static const bool feito = [] {
        Q_INIT_RESOURCE(images);
        return true;
    }();
    (void)feito;
}

QString resolveImagem(const QString &path)
{
    if (path.isEmpty())
        return QString();
    registraImagens();
    if (QFileInfo(path).isFile())
        return path;
    // Built-in copy: ":/Imagem/<name>", whatever folder the path names.
    const QString builtin = QStringLiteral(":/Imagem/") + QFileInfo(path).fileName();
    if (QFileInfo(builtin).isFile())
        return builtin;
    return QString();
}

QIcon carregaIcone(const QString &path)
{
    const QString p = resolveImagem(path);
    return p.isEmpty() ? QIcon() : QIcon(p);
}

QPixmap carregaImagem(const QString &path)
{
    const QString p = resolveImagem(path);
    return p.isEmpty() ? QPixmap() : QPixmap(p);
}
