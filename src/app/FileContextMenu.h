#pragma once

#include <QPoint>
#include <QStringList>

#include <functional>
#include <memory>

class QMenu;
class QWidget;

namespace tesuvo::app {

// The menu for files of the list: "Open with" the applications registered for the first file's
// type, the containing folder in the file manager, the paths to the clipboard, and the trash
// (not offered for copies taken out of archives). GUI thread.
struct FileMenuTargets {
    QStringList paths;      // local files, in list order
    QStringList extracted;  // those among them that are copies of archive members
};

// What "Move to trash" does with the paths: the view moves them to the trash and takes them out
// of its list.
using TrashFiles = std::function<void(const QStringList& paths)>;

// The menu, built but not shown.
std::unique_ptr<QMenu> buildFileMenu(const FileMenuTargets& targets, QWidget* parent,
                                     TrashFiles trash);

// Shows the menu at a global point and runs the chosen item.
void execFileMenu(const FileMenuTargets& targets, QPoint at, QWidget* parent, TrashFiles trash);

}  // namespace tesuvo::app
