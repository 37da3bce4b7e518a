#pragma once

#include "widgets/ListEntryRef.h"
#include "widgets/TesuvoWidget.h"

namespace tesuvo::display {
class ImageView;
}

namespace tesuvo::widgets {

// One row of the file list or one cell of the thumbnail panel (temporary). A click puts the
// file-list cursor on its entry, a double click opens it (one click in single-click mode), and
// the context menu is for its entry.
class FileWidget : public TesuvoWidget {
public:
    FileWidget(display::ImageView& view, ListEntryRef entry, bool singleClick)
        : view_(view), entry_(std::move(entry)), singleClick_(singleClick) {}

    void OnLButtonDown(Qt::KeyboardModifiers modifiers, int x, int y) override;
    void OnLButtonDblClk(Qt::KeyboardModifiers modifiers, int x, int y) override;
    bool OnContextMenu(int x, int y) override;

    const ListEntryRef& entry() const { return entry_; }

private:
    // Puts the cursor on the entry (keeping its row); false when the entry is gone.
    bool selectEntry();

    display::ImageView& view_;
    ListEntryRef entry_;
    bool singleClick_;
};

}  // namespace tesuvo::widgets
