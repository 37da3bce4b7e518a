/*
 * Works out where settings and caches live from the executable's folder and a few environment
 * variables. The variables are first copied into a plain struct, so the constructor can also be
 * given chosen values. The process-wide instance is built once, so later changes of the
 * environment do not move the folders. Creating them on disk is a separate step.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace tesuvo::platform {

namespace {

// An unset variable and an empty one both give an empty string; the constructor treats them alike.
QString environmentValue(const char* name) {
    return QString::fromLocal8Bit(qgetenv(name));
}

// A program folder counts as portable when the user may write to it. Folders of the system's
// package manager never do, even for root, so that an installed program keeps its settings in
// the user's configuration folder.
bool isPortableProgramDir(const QString& programDir) {
    // Expects the trailing slash: "/usr/" then matches "/usr/bin/" but not "/usrdata/".
    if (programDir.startsWith(QStringLiteral("/usr/")) || programDir == QStringLiteral("/bin/"))
        return false;
    return ::access(QFile::encodeName(programDir).constData(), W_OK) == 0;
}

}  // namespace

PathsEnvironment PathsEnvironment::fromProcess() {
    return {environmentValue("TESUVO_HOME"), environmentValue("XDG_CONFIG_HOME"),
            environmentValue("XDG_CACHE_HOME"), environmentValue("HOME")};
}

QString Paths::withTrailingSlash(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(u'/')) return folder;
    return folder + u'/';
}

Paths::Paths(QString programDir, const PathsEnvironment& environment)
    : programDir_(withTrailingSlash(QDir::cleanPath(programDir))) {
    // Decided before TESUVO_HOME is looked at, so the flag describes the program folder even when
    // the settings live elsewhere.
    portable_ = isPortableProgramDir(programDir_);
    if (!environment.tesuvoHome.isEmpty()) {
        // A relative path is fixed against the current folder now, so a later change of folder has
        // no effect.
        settingsDir_ = withTrailingSlash(QDir(environment.tesuvoHome).absolutePath());
        cacheDir_ = settingsDir_;
        return;
    }
    if (portable_) {
        settingsDir_ = cacheDir_ = programDir_;
        return;
    }
    const QString home = environment.home.isEmpty() ? QDir::homePath() : environment.home;
    // With HOME=/home/u and no XDG variables, the settings go to /home/u/.config/tesuvo/.
    const QString config = environment.xdgConfigHome.isEmpty() ? home + QStringLiteral("/.config")
                                                               : environment.xdgConfigHome;
    const QString cache = environment.xdgCacheHome.isEmpty() ? home + QStringLiteral("/.cache")
                                                             : environment.xdgCacheHome;
    settingsDir_ = withTrailingSlash(QDir::cleanPath(config + QStringLiteral("/tesuvo")));
    cacheDir_ = withTrailingSlash(QDir::cleanPath(cache + QStringLiteral("/tesuvo")));
}

QString Paths::executablePath() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

const Paths& Paths::process() {
    static const Paths paths(QFileInfo(executablePath()).absolutePath(),
                             PathsEnvironment::fromProcess());
    return paths;
}

bool Paths::ensureFolders() const {
    // mkpath also succeeds for a folder that already exists.
    return QDir().mkpath(settingsDir_) && QDir().mkpath(cacheDir_);
}

}  // namespace tesuvo::platform
