#pragma once

#include <QString>
#include <QTranslator>

namespace tesuvo::app {

// The optional language catalogue "TesuvoLang.qm" beside the program. It carries the product
// version it was made for as the translation of ("TesuvoLang", "ProductVersion"); a catalogue of
// any other version is not used, since its texts may no longer match the program's.
class LanguageCatalogue {
public:
    enum class Result { NotFound, Installed, VersionMismatch };

    static constexpr const char* kFileName = "TesuvoLang.qm";

    // Loads the catalogue from `folder` and, when its version equals `productVersion` exactly,
    // installs it into the application.
    Result install(const QString& folder, const QString& productVersion);

    // The message shown when the catalogue is of another version.
    static QString versionMismatchMessage();

private:
    QTranslator translator_;
};

}  // namespace tesuvo::app
