#pragma once

#include "widgets/TesuvoWidget.h"
#include "widgets/WidgetRegistry.h"

#include <QTimer>

namespace tesuvo::display {
class ImageView;
}

namespace tesuvo::widgets {

// The file list's scroll bar (temporary, but kept and updated in place while it holds the
// mouse). A click beside the thumb pages towards the pointer, repeating after 200 ms with ever
// shorter pauses (down to 7 ms) until the button is released or the thumb reaches the pointer,
// which turns the click into a drag; a click on the thumb drags at once. The repeat runs on a
// timer, so input and frames go on meanwhile.
class ScrollWidget : public TesuvoWidget {
public:
    ScrollWidget(display::ImageView& view, WidgetRegistry& registry);

    // The panel's layout of this frame: the track is the hit rectangle; the thumb spans
    // thumbTop..thumbBottom; `count` entries in all.
    void setLayout(const WidgetRect& track, int thumbTop, int thumbBottom, int count);

    void OnLButtonDown(Qt::KeyboardModifiers modifiers, int x, int y) override;
    void OnLButtonDblClk(Qt::KeyboardModifiers modifiers, int x, int y) override {
        OnLButtonDown(modifiers, x, y);
    }
    void OnLButtonUp(Qt::KeyboardModifiers modifiers, int x, int y) override;
    void OnMouseMove(Qt::KeyboardModifiers modifiers, int x, int y) override;

    bool dragging() const { return dragging_; }
    bool repeating() const { return repeat_.isActive(); }
    int thumbTop() const { return thumbTop_; }
    int thumbBottom() const { return thumbBottom_; }

private:
    void startDrag(int y);
    void pageStep();

    display::ImageView& view_;
    WidgetRegistry& registry_;
    int thumbTop_ = 0, thumbBottom_ = 0, count_ = 0;
    bool dragging_ = false;
    int dragStartY_ = 0, dragStartIndex_ = 0;
    int pointerY_ = 0;
    bool pageDown_ = false;
    int pause_ = 200;
    QTimer repeat_;
};

}  // namespace tesuvo::widgets
