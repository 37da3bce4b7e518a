#pragma once

#include <QString>

#include <functional>

namespace tesuvo::filelist {

// The document: what is open (a folder, an archive, a library or a single image) and, as the
// viewer grows, its file list and decoded images. A plain object owned by the application; used
// on the GUI thread.
class CTesuvoDoc {
public:
    // Opens a path; false when there is nothing at that path.
    bool OpenPath(const QString& path);

    // The folder, archive or library shown, or the single file opened; empty before the first open.
    const QString& currentPath() const { return currentPath_; }

    // A library being edited with unsaved changes, and saving it. No library is ever open yet.
    bool isLibraryModified() const { return false; }
    QString libraryPath() const { return {}; }
    bool saveLibrary() { return false; }

    // Called after every successful open, with the opened path.
    std::function<void(const QString&)> onOpened;

private:
    QString currentPath_;
};

}  // namespace tesuvo::filelist
