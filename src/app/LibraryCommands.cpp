/*
 * Carries out the library commands by collecting entries or paths from the document and the view
 * and handing them to the document's library to edit. That object receives this one as its user
 * interface and calls back the ask, choose, confirm, message and edit methods when it needs an
 * answer. Document locks are held only while data is copied out, so no dialog opens under them.
 * Each dialog holds an idle-work suspension for as long as it is open.
 */
#include "app/LibraryCommands.h"

#include "app/EditTFLDialog.h"
#include "app/IdleWorkSuspension.h"
#include "commands/MenuCommands.h"
#include "display/ImageView.h"
#include "display/WaitCursor.h"
#include "filelist/FileListSettings.h"
#include "filelist/LibraryFile.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <mutex>

namespace tesuvo::app {

namespace command = commands::menu;
using filelist::FileListEntry;
using platform::NumberSetting;

namespace {

const QString kLibraryFilter = QStringLiteral("Tesuvo Library Files (*.tfl)");

// A chosen name without an extension gets ".tfl".
QString withLibraryExtension(const QString& path) {
    // "photos" becomes "photos.tfl", while "photos.old" keeps its own extension. An empty path,
    // which stands for a cancelled choice, stays empty.
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty()) return path;
    return path + QStringLiteral(".tfl");
}

}  // namespace

LibraryCommands::LibraryCommands(filelist::Document& document, display::ImageView& view,
                                 QWidget* parent)
    : document_(document), view_(view), parent_(parent) {}

// The folder is created on each call if need be, so a dialog can start in it on a first run. The
// name is appended without a separator, so settingsDir() has to end in one.
QString LibraryCommands::libraryFolder() {
    const QString folder = platform::Paths::process().settingsDir() + QStringLiteral("library");
    QDir().mkpath(folder);
    return folder;
}

QString LibraryCommands::defaultLibraryPath() {
    return libraryFolder() + QStringLiteral("/default.tfl");
}

// True means that the number was a library command, not that it succeeded: a cancelled dialog or a
// failed save still returns true, and the caller then tries no other handler.
bool LibraryCommands::run(int id) {
    filelist::LibraryToEdit& library = document_.libraryToEdit();
    switch (id) {
        case command::kLibraryOpenToEdit:
            library.OpenLibraryToEdit(*this, defaultLibraryPath());
            return true;
        case command::kLibrarySave:
            if (!library.SaveLibrary())
                showMessage(library.path() + platform::loadStringOr(
                                                 145, " could not be saved because of an error."));
            return true;
        case command::kLibraryEditDetail:
            editDetail();
            return true;
        case command::kLibraryAddDisplayed:
            add(entriesOnScreen());
            return true;
        case command::kLibraryAddAtCursor:
            add(entryAtCursor());
            return true;
        case command::kLibraryAddAll: {
            // The list is copied under its lock; the questions run without it.
            std::unique_ptr<filelist::FileList> copy;
            {
                const std::lock_guard list(document_.listLock());
                if (document_.list()) copy = document_.list()->CopyEntries();
            }
            // Without a list the copy stays null, and that null is what AddAll receives.
            library.AddAll(copy.get(), *this, defaultLibraryPath());
            return true;
        }
        case command::kLibraryRemoveDisplayed:
            remove(entriesOnScreen());
            return true;
        case command::kLibraryRemoveAtCursor:
            remove(entryAtCursor());
            return true;
        case command::kLibraryBrowse:
            browse();
            return true;
        case command::kLibraryDontSort:
            toggleSort();
            return true;
        default:
            return false;
    }
}

// Copies the entries while the load lock is held, so the result stays usable after the slots are
// refilled. A displayed slot that is not loaded is skipped, so the result can be shorter than the
// page.
std::vector<FileListEntry> LibraryCommands::entriesOnScreen() {
    std::vector<FileListEntry> entries;
    const std::lock_guard load(document_.loadLock());
    for (int ring : document_.displayedSlots()) {
        const decode::ImageSlot& slot = document_.slot(ring);
        if (slot.loaded()) entries.push_back(slot.entry());
    }
    return entries;
}

std::vector<FileListEntry> LibraryCommands::entryAtCursor() {
    const std::lock_guard list(document_.listLock());
    const filelist::FileList* current = document_.list();
    const int cursor = view_.fileListCursor();
    // With five entries, cursors 0 to 4 are valid; -1 or 5 gives an empty result, as does a
    // missing list.
    if (!current || cursor < 0 || cursor >= current->count()) return {};
    return {current->at(cursor)};
}

QString LibraryCommands::perusalPath() {
    const std::lock_guard list(document_.listLock());
    const filelist::FileList* current = document_.list();
    if (!current) return {};
    const FileListEntry& container = current->container();
    // The folder test comes first, so a folder is never taken for a library, whatever its name
    // ends in.
    if (container.isFolder() || !filelist::isLibraryExtension(container.ext)) return {};
    return container.fullPath();
}

void LibraryCommands::add(const std::vector<FileListEntry>& entries) {
    if (!document_.list()) {
        showMessage(platform::loadStringOr(154, "Please show the file list"));
        return;
    }
    document_.libraryToEdit().Add(entries, *this, defaultLibraryPath());
}

void LibraryCommands::remove(const std::vector<FileListEntry>& entries) {
    // perusalPath takes the list lock and releases it before Remove starts, so the questions
    // Remove asks run without it.
    document_.libraryToEdit().Remove(entries, *this, perusalPath());
}

void LibraryCommands::editDetail() {
    filelist::LibraryToEdit& library = document_.libraryToEdit();
    if (!library.EditLibrary(*this, defaultLibraryPath())) return;
    // The library browsed is the one edited: it is read again so the changes show.
    const QString browsed = perusalPath();
    // Comparing QFileInfo objects compares the files rather than the text of the paths, so two
    // spellings of one file can still match.
    if (!browsed.isEmpty() && QFileInfo(browsed) == QFileInfo(library.path())) {
        const display::WaitCursor busy;
        document_.OpenPath(browsed);
    }
}

void LibraryCommands::browse() {
    QString path;
    {
        // The inner block ends the suspension as soon as the dialog closes, before the chosen
        // library is opened.
        const IdleWorkSuspension holdIdleWork;
        path = QFileDialog::getOpenFileName(parent_,
                                            platform::loadStringOr(149, "Select library to peruse"),
                                            libraryFolder(), kLibraryFilter);
    }
    if (path.isEmpty()) return;
    const display::WaitCursor busy;
    document_.OpenPath(path);
}

void LibraryCommands::toggleSort() {
    // The new value is derived from the view's flag and written to both the view's settings and
    // the process-wide list settings, which must agree. Nothing here reloads the open list.
    const bool sort = !view_.settings().flag(NumberSetting::SortWhenOpenTFL);
    view_.settings().setFlag(NumberSetting::SortWhenOpenTFL, sort);
    filelist::FileListSettings::process().sortWhenOpenTfl = sort;
}

LibraryCommands::Answer LibraryCommands::askSaveModified(const QString& path) {
    const IdleWorkSuspension holdIdleWork;
    switch (
        QMessageBox::question(parent_, QStringLiteral("Tesuvo"),
                              path + platform::loadStringOr(144, " has been modified. Save it?"),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        // Closing the box without choosing a button also arrives here, so it counts as Cancel and
        // not as No.
        default:
            return Answer::Cancel;
    }
}

QString LibraryCommands::chooseLibraryToEdit(const QString& defaultPath) {
    const IdleWorkSuspension holdIdleWork;
    QFileDialog dialog(parent_, platform::loadStringOr(148, "Select library to edit"));
    dialog.setFileMode(QFileDialog::AnyFile);  // a new library starts empty
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(kLibraryFilter);
    dialog.setDefaultSuffix(QStringLiteral("tfl"));
    // The proposal is split in two: for ".../library/default.tfl" the dialog opens in the
    // "library" folder with "default.tfl" filled in.
    dialog.setDirectory(QFileInfo(defaultPath).absolutePath());
    dialog.selectFile(QFileInfo(defaultPath).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString chosen = withLibraryExtension(dialog.selectedFiles().constFirst());
    // The folder must exist; the file need not.
    if (!QFileInfo(QFileInfo(chosen).absolutePath()).isDir()) return {};
    return chosen;
}

bool LibraryCommands::confirm(const QString& question) {
    const IdleWorkSuspension holdIdleWork;
    return QMessageBox::question(parent_, QStringLiteral("Tesuvo"), question,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void LibraryCommands::showMessage(const QString& message) {
    const IdleWorkSuspension holdIdleWork;
    QMessageBox::warning(parent_, QStringLiteral("Tesuvo"), message);
}

std::optional<std::vector<FileListEntry>> LibraryCommands::editEntries(
    std::vector<FileListEntry> entries) {
    const IdleWorkSuspension holdIdleWork;
    EditTFLDialog dialog(std::move(entries), parent_);
    // nullopt means cancelled, which differs from an accepted but empty list, where the user
    // removed every entry.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.takeEntries();
}

}  // namespace tesuvo::app
