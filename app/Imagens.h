// SPDX-License-Identifier: GPL-3.0-or-later
// Images the windows load. A path such as "Imagem/led_on.png" is looked up in
// the working directory first (so an installation can replace an image), then
// among the images built into the program. A missing image gives an empty
// icon or pixmap, never a failure.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

QIcon carregaIcone(const QString &path);
QPixmap carregaImagem(const QString &path);
// The path that would be loaded, or an empty string when none exists.
QString resolveImagem(const QString &path);
