#pragma once

#include <QString>

namespace tesuvo::platform {

// What decides where the settings and caches live, taken from the environment once.
struct PathsEnvironment {
    QString tesuvoHome;  // TESUVO_HOME: settings and cache folder for tests, scripts, portable use
    QString xdgConfigHome;  // XDG_CONFIG_HOME, or empty
    QString xdgCacheHome;   // XDG_CACHE_HOME, or empty
    QString home;           // HOME

    static PathsEnvironment fromProcess();
};

// The program's folders. Every folder path is absolute and ends with "/".
//  - program folder: the folder of the executable, with what ships beside it;
//  - settings folder: TESUVO_HOME when set; else the program folder when it is writable (a portable
//    installation or a build tree); else $XDG_CONFIG_HOME/tesuvo/;
//  - cache folder: TESUVO_HOME when set; else the program folder when portable; else
//    $XDG_CACHE_HOME/tesuvo/.
class Paths {
public:
    Paths(QString programDir, const PathsEnvironment& environment);

    // The folders of this process, resolved on first use from /proc/self/exe and the environment.
    static const Paths& process();
    static QString executablePath();

    const QString& programDir() const { return programDir_; }
    const QString& settingsDir() const { return settingsDir_; }
    const QString& cacheDir() const { return cacheDir_; }
    bool isPortable() const { return portable_; }

    QString settingsFile() const { return settingsDir_ + QStringLiteral("Tesuvo.ini"); }
    QString tempDir() const { return cacheDir_ + QStringLiteral("TesuvoTemp/"); }
    QString thumbDir() const { return cacheDir_ + QStringLiteral("TesuvoThumb/"); }
    QString pluginDir() const { return programDir_ + QStringLiteral("DefaultSPIs/"); }
    QString manualFile() const { return programDir_ + QStringLiteral("manual.html"); }

    // Creates the settings and cache folders; false when one cannot be made.
    bool ensureFolders() const;

    static QString withTrailingSlash(const QString& folder);

private:
    QString programDir_;
    QString settingsDir_;
    QString cacheDir_;
    bool portable_ = false;
};

}  // namespace tesuvo::platform
