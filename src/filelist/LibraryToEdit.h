#pragma once

#include "filelist/FileList.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tesuvo::filelist {

// What the library commands ask of the user.
class LibraryUi {
public:
    enum class Answer { Yes, No, Cancel };
    virtual ~LibraryUi() = default;
    // "<path> is modified. Do you save?" with Yes, No and Cancel.
    virtual Answer askSaveModified(const QString& path) = 0;
    // The library to edit, from a file dialog starting at `defaultPath`; empty when cancelled.
    virtual QString chooseLibraryToEdit(const QString& defaultPath) = 0;
    // A yes/no (or OK/Cancel) question; true for yes.
    virtual bool confirm(const QString& text) = 0;
    virtual void showMessage(const QString& text) = 0;
    // The "Edit library" dialog on a copy of the entries: the edited entries on OK, nothing on
    // Cancel.
    virtual std::optional<std::vector<FileListEntry>> editEntries(
        std::vector<FileListEntry> entries) = 0;
};

// The library to edit: a list of its own, named by its file, that the add and remove commands
// change and that is saved on request. Beside it the document may be browsing a library as its
// current list (the perusal library); the two are separate. GUI thread.
class LibraryToEdit {
public:
    bool isNamed() const { return !path_.isEmpty(); }
    const QString& path() const { return path_; }
    bool modified() const { return modified_; }
    FileList* list() { return list_.get(); }

    // Names `path` as the library to edit and reads it: a missing file starts an empty library;
    // a file that exists but cannot be read is refused (false, nothing named), so a later save
    // can never replace it with an empty one.
    bool adopt(const QString& path);
    // Forgets the library (list, path, modified mark).
    void forget();
    // Asks to save a modified library first (Cancel keeps everything and gives false; a failed
    // save is told and gives false too), then lets the user choose the library to edit.
    bool OpenLibraryToEdit(LibraryUi& ui, const QString& defaultPath);
    // Saves when modified; the mark is cleared only when the file was written.
    bool SaveLibrary();
    // Adds entries not in the library yet (naming a library first when none is); the number
    // added, or -1 when no library could be named.
    int Add(const std::vector<FileListEntry>& entries, LibraryUi& ui, const QString& defaultPath);
    // Removes the entries; with no library named and a library browsed (`perusalPath` not
    // empty), asks whether to edit that one (string 147). The number removed, or -1.
    int Remove(const std::vector<FileListEntry>& entries, LibraryUi& ui,
               const QString& perusalPath);
    // Every decodable entry of `list` after one question ("N files are registered. OK?"); -1
    // when cancelled or nothing could be added.
    int AddAll(const FileList* list, LibraryUi& ui, const QString& defaultPath);

    // "Edit detail": names a library first when none is, lets the user edit a copy of its
    // entries, and on OK takes them and saves at once. False when cancelled or not saved (the
    // user is told).
    bool EditLibrary(LibraryUi& ui, const QString& defaultPath);

    // For tests and the editing dialog: marks the library as changed.
    void setModified() { modified_ = true; }

private:
    bool saveFirstIfModified(LibraryUi& ui);

    QString path_;
    std::unique_ptr<FileList> list_;
    bool modified_ = false;
};

}  // namespace tesuvo::filelist
