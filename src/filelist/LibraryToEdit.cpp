/*
 * Keeps the library being edited as a path, a list and a modified mark, and runs the user's
 * commands on them, with all questions and messages going through LibraryUi. adopt sets path and
 * list together and forget clears them together, so a named library has a list, which the commands
 * rely on when they use list_ unchecked. Add and Remove change the list in memory and set the
 * mark; EditLibrary also saves at once.
 */
#include "filelist/LibraryToEdit.h"

#include "decode/DecoderTables.h"
#include "platform/StringTable.h"

#include <QFileInfo>

namespace tesuvo::filelist {

bool LibraryToEdit::adopt(const QString& path) {
    // Loaded into a local list first, so a failed load leaves the current path, list and mark as
    // they were.
    auto list = std::make_unique<FileList>();
    if (QFileInfo::exists(path)) {
        if (!list->Load(path, false)) return false;
    } else {
        list->FinishChanges();
    }
    path_ = path;
    list_ = std::move(list);
    modified_ = false;
    return true;
}

void LibraryToEdit::forget() {
    path_.clear();
    list_.reset();
    modified_ = false;
}

// True means the caller may drop the library: it was unmodified, was saved, or the user gave up
// the changes.
bool LibraryToEdit::saveFirstIfModified(LibraryUi& ui) {
    if (!modified_) return true;
    switch (ui.askSaveModified(path_)) {
        case LibraryUi::Answer::Cancel:
            return false;
        case LibraryUi::Answer::No:
            return true;
        case LibraryUi::Answer::Yes:
            if (SaveLibrary()) return true;
            ui.showMessage(path_ +
                           platform::loadStringOr(145, " could not be saved because of an error."));
            return false;
    }
    return false;
}

bool LibraryToEdit::OpenLibraryToEdit(LibraryUi& ui, const QString& defaultPath) {
    if (!saveFirstIfModified(ui)) return false;
    // Forgotten before the choice is made, so cancelling the file dialog or a failed load leaves
    // no library named.
    forget();
    const QString chosen = ui.chooseLibraryToEdit(defaultPath);
    if (chosen.isEmpty()) return false;
    if (!adopt(chosen)) {
        ui.showMessage(chosen + platform::loadStringOr(146, " could not be loaded."));
        return false;
    }
    return true;
}

bool LibraryToEdit::SaveLibrary() {
    if (!modified_) return true;
    // A failed save keeps the mark, so the next call tries again.
    if (!list_ || !list_->Save(path_)) return false;
    modified_ = false;
    return true;
}

int LibraryToEdit::Add(const std::vector<FileListEntry>& entries, LibraryUi& ui,
                       const QString& defaultPath) {
    // -1 means that no library was opened, while 0 means that one is open but took none of the
    // entries.
    if (!isNamed() && !OpenLibraryToEdit(ui, defaultPath)) return -1;
    int added = 0;
    for (const FileListEntry& entry : entries)
        if (list_->Add(entry)) ++added;
    if (added > 0) {
        list_->FinishChanges();
        modified_ = true;
    }
    return added;
}

int LibraryToEdit::Remove(const std::vector<FileListEntry>& entries, LibraryUi& ui,
                          const QString& perusalPath) {
    if (!isNamed()) {
        if (perusalPath.isEmpty()) return -1;
        if (!ui.confirm(platform::loadStringOr(
                147,
                "No library is open for editing.\nDelete from the library being perused? (That "
                "library is then opened for editing.)")))
            return -1;
        // The file is read into a list of its own, so the removals below do not change the list
        // being browsed.
        if (!adopt(perusalPath)) {
            ui.showMessage(perusalPath + platform::loadStringOr(146, " could not be loaded."));
            return -1;
        }
    }
    int removed = 0;
    for (const FileListEntry& entry : entries)
        if (list_->Remove(entry)) ++removed;
    if (removed > 0) modified_ = true;
    return removed;
}

int LibraryToEdit::AddAll(const FileList* list, LibraryUi& ui, const QString& defaultPath) {
    if (!list) {
        ui.showMessage(platform::loadStringOr(154, "Please show the file list"));
        return -1;
    }
    std::vector<FileListEntry> images;
    for (const FileListEntry& entry : list->entries())
        if (decode::IsDecodable(entry)) images.push_back(entry);
    if (images.empty()) {
        ui.showMessage(platform::loadStringOr(156, "There are no files to add."));
        return -1;
    }
    if (!ui.confirm(QString::number(images.size()) +
                    platform::loadStringOr(157, " files will be added to the library. OK?")))
        return -1;
    // The question counted the images before duplicates were sorted out: of 10 announced with 3
    // already listed, Add returns 7.
    return Add(images, ui, defaultPath);
}

bool LibraryToEdit::EditLibrary(LibraryUi& ui, const QString& defaultPath) {
    if (!isNamed() && !OpenLibraryToEdit(ui, defaultPath)) return false;
    std::optional<std::vector<FileListEntry>> edited = ui.editEntries(list_->entries());
    if (!edited) return false;
    // The edited entries go into a new list that takes over the old one's container; list_ is
    // replaced once the new list is complete.
    auto list = std::make_unique<FileList>();
    list->setContainer(list_->container());
    for (const FileListEntry& entry : *edited) list->Add(entry);
    list->FinishChanges();
    list_ = std::move(list);
    // Set even if OK brought no change, because SaveLibrary writes nothing without the mark. If
    // the save fails, the edited list and the mark remain for another try.
    modified_ = true;
    if (SaveLibrary()) return true;
    ui.showMessage(path_ + platform::loadStringOr(145, " could not be saved because of an error."));
    return false;
}

}  // namespace tesuvo::filelist
