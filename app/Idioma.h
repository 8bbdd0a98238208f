// SPDX-License-Identifier: GPL-3.0-or-later
// The program speaks Portuguese (Brazil) whatever the desktop's language:
// numbers, dates and month names by the default locale, and Qt's own texts
// (file dialogs, standard buttons) from Qt's Portuguese translations.
#pragma once

class QCoreApplication;
class QString;

// Sets the default locale to pt_BR and installs Qt's translation of its own
// texts found in `pasta` (Qt's translations folder when empty) on `app`.
// False when no translation was found: Qt's texts then stay in English.
bool Instala_Idioma_Portugues(QCoreApplication &app, const QString &pasta);
bool Instala_Idioma_Portugues(QCoreApplication &app);
