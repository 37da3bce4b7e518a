/*
 * Loads an optional Qt translation file, compares the product version it carries with the
 * program's, and installs it only when the two match.
 */
#include "app/LanguageCatalogue.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace tesuvo::app {

LanguageCatalogue::Result LanguageCatalogue::install(const QString& folder,
                                                     const QString& productVersion) {
    const QString path = folder + QLatin1String(kFileName);
    if (!QFileInfo::exists(path) || !translator_.load(path)) return Result::NotFound;
    const QString catalogueVersion = translator_.translate("TesuvoLang", "ProductVersion");
    // The translator is not installed yet, so a refused catalogue changes no text. A catalogue
    // without the version entry yields an empty string.
    if (catalogueVersion != productVersion) return Result::VersionMismatch;
    QCoreApplication::installTranslator(&translator_);
    return Result::Installed;
}

QString LanguageCatalogue::versionMismatchMessage() {
    return QStringLiteral("TesuvoLang.qm is old, and it is ignored. Please delete it.");
}

}  // namespace tesuvo::app
