/*
 * Turns mouse events on a row or cell into cursor moves and opens. The handlers go through
 * selectEntry, which looks the entry up again in the current list before the view is told to act.
 */
#include "widgets/FileWidget.h"

#include "display/ImageView.h"

namespace tesuvo::widgets {

bool FileWidget::selectEntry() {
    const std::optional<int> position = entry_.resolve(view_.document());
    if (!position) return false;
    view_.SetFileListCursor(*position, true);
    return true;
}

void FileWidget::OnLButtonDown(Qt::KeyboardModifiers modifiers, int x, int y) {
    if (singleClick_) {
        OnLButtonDblClk(modifiers, x, y);
        return;
    }
    selectEntry();
    view_.Invalidate();
}

void FileWidget::OnLButtonDblClk(Qt::KeyboardModifiers, int, int) {
    // Without this check the open would act on whatever entry the cursor was left on.
    if (!selectEntry()) return;
    view_.OpenAtCursor(true, false);
}

bool FileWidget::OnContextMenu(int, int) {
    if (!selectEntry()) return false;
    view_.Invalidate();
    return true;
}

}  // namespace tesuvo::widgets
