/*
 * Loads Qt's base catalogue for the current locale into the application.
 */
#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace tunovo {

bool installQtTranslations(QCoreApplication &application)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // The application becomes the parent only after a successful load, so on failure the
    // unique_ptr frees the translator instead.
    translator->setParent(&application);
    return QCoreApplication::installTranslator(translator.release());
}

} // namespace tunovo
