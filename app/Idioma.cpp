// SPDX-License-Identifier: GPL-3.0-or-later
#include "Idioma.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

#include <cstdio>

bool Instala_Idioma_Portugues(QCoreApplication &app, const QString &pasta)
{
    const QLocale portugues(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(portugues);
    // Owned by the application: it lives as long as the texts it translates.
    auto *qt = new QTranslator(&app);
    // QTranslator looks in pasta for qtbase files of this locale, from the most specific name down
    // to the language alone; when none loads the translator is deleted, while the default locale
    // set above stays.
    if (!qt->load(portugues, QStringLiteral("qtbase"), QStringLiteral("_"), pasta)) {
        std::fprintf(stderr, "Tradução do Qt (qtbase_pt) não encontrada em %s\n", qPrintable(pasta));
        delete qt;
        return false;
    }
    return QCoreApplication::installTranslator(qt);
}

bool Instala_Idioma_Portugues(QCoreApplication &app)
{
    // The translations folder of the Qt library in use.
    return Instala_Idioma_Portugues(app, QLibraryInfo::location(QLibraryInfo::TranslationsPath));
}
