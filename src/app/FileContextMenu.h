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

// The menu, built but not shown; `afterTrash` runs once files went to the trash.
std::unique_ptr<QMenu> buildFileMenu(const FileMenuTargets& targets, QWidget* parent,
                                     std::function<void()> afterTrash);

// Shows the menu at a global point and runs the chosen item.
void execFileMenu(const FileMenuTargets& targets, QPoint at, QWidget* parent,
                  std::function<void()> afterTrash);

}  // namespace tesuvo::app
