/*
 * Makes an existing path absolute, with a trailing slash for a folder, stores it and then tells
 * onOpened; a missing path leaves the stored one as it was.
 */
#include "filelist/CTesuvoDoc.h"

#include "platform/Paths.h"
#include "platform/Trace.h"

#include <QDir>
#include <QFileInfo>

namespace tesuvo::filelist {

bool CTesuvoDoc::OpenPath(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        platform::trace("open-failed", path);
        return false;
    }
    currentPath_ = info.isDir() ? platform::Paths::withTrailingSlash(info.absoluteFilePath())
                                : info.absoluteFilePath();
    platform::trace("open", currentPath_);
    if (onOpened) onOpened(currentPath_);
    return true;
}

}  // namespace tesuvo::filelist
