#pragma once

#include "filelist/Document.h"
#include "filelist/LibraryToEdit.h"

#include <QString>

#include <vector>

class QWidget;

namespace tesuvo::display {
class ImageView;
}

namespace tesuvo::app {

// The library commands of the menu and the bindings: open a library to edit, save it, edit its
// entries, add or remove the images on screen (or under the file-list cursor), add the whole
// list, browse a library, and the "Don't sort" switch. The rules are the document's library to
// edit (filelist::LibraryToEdit); this class answers its questions with dialogs. GUI thread.
class LibraryCommands : public filelist::LibraryUi {
public:
    LibraryCommands(filelist::Document& document, display::ImageView& view, QWidget* parent);

    // Runs a library command (a menu number); false for any other number.
    bool run(int id);

    // The folder of libraries ("library" in the settings folder, made when missing) and the
    // library a dialog proposes first.
    static QString libraryFolder();
    static QString defaultLibraryPath();

    Answer askSaveModified(const QString& path) override;
    QString chooseLibraryToEdit(const QString& defaultPath) override;
    bool confirm(const QString& text) override;
    void showMessage(const QString& text) override;
    std::optional<std::vector<filelist::FileListEntry>> editEntries(
        std::vector<filelist::FileListEntry> entries) override;

private:
    // The entries of the images on screen, in page order.
    std::vector<filelist::FileListEntry> entriesOnScreen();
    // The entry under the file-list cursor (none without one).
    std::vector<filelist::FileListEntry> entryAtCursor();
    // The library the document browses ("" when its list is no library).
    QString perusalPath();
    void add(const std::vector<filelist::FileListEntry>& entries);
    void remove(const std::vector<filelist::FileListEntry>& entries);
    void editDetail();
    void browse();
    void toggleSort();

    filelist::Document& document_;
    display::ImageView& view_;
    QWidget* parent_;
};

}  // namespace tesuvo::app
