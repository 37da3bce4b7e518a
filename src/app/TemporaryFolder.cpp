/*
 * Empties a folder entry by entry, going on past failures, then makes it when it is missing.
 */
#include "app/TemporaryFolder.h"

#include <QDir>
#include <QFileInfo>

namespace tesuvo::app {

bool emptyAndCreateFolder(const QString& folder) {
    bool ok = true;
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        // isDir follows links, so a link to a folder must be told apart here.
        if (entry.isDir() && !entry.isSymLink())
            ok = QDir(entry.filePath()).removeRecursively() && ok;
        else
            ok = QFile::remove(entry.filePath()) && ok;
    }
    // createFolder stands first so that it runs even when ok is already false.
    return createFolder(folder) && ok;
}

bool createFolder(const QString& folder) {
    return QDir().mkpath(folder);
}

}  // namespace tesuvo::app
