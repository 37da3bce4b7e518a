/*
 * Opens the two thumbnail tools, each behind the same question about write access and each as a
 * modal dialog on the stack, destroyed after exec() returns.
 */
#include "app/ThumbnailTools.h"

#include "app/ThumbCreateDialog.h"
#include "app/ThumbOptimiseDialog.h"
#include "platform/StringTable.h"
#include "thumbdb/ThumbDBManager.h"

#include <QApplication>
#include <QMessageBox>

namespace tesuvo::app {

bool allowThumbnailWriting(QWidget* parent) {
    thumbdb::ThumbDBManager& store = thumbdb::ThumbDBManager::process();
    // Already writable, so no question is asked.
    if (store.accessMode() == thumbdb::ThumbDBManager::ReadWrite) return true;
    const auto answer =
        QMessageBox::question(parent, QApplication::applicationDisplayName(),
                              platform::loadString(364), QMessageBox::Yes | QMessageBox::No);
    // Any answer but Yes leaves the access mode as it was.
    if (answer != QMessageBox::Yes) return false;
    store.setAccessMode(thumbdb::ThumbDBManager::ReadWrite);
    return true;
}

void runThumbnailBatchCreation(QWidget* parent, filelist::Document& document) {
    if (!allowThumbnailWriting(parent)) return;
    ThumbCreateDialog dialog(document, parent);
    dialog.exec();
}

void runThumbnailOptimisation(QWidget* parent, filelist::Document& document) {
    if (!allowThumbnailWriting(parent)) return;
    // The store comes from process(), as in the check above.
    ThumbOptimiseDialog dialog(document, thumbdb::ThumbDBManager::process(), parent);
    dialog.exec();
}

}  // namespace tesuvo::app
