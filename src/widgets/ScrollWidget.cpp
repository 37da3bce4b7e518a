/*
 * Turns presses on the scroll bar into paging or dragging of the file list cursor. A press beside
 * the thumb runs pageStep(), which restarts its timer until the button is released or the thumb,
 * moved by setLayout(), reaches the pointer.
 */
#include "widgets/ScrollWidget.h"

#include "display/ImageView.h"

#include <algorithm>

namespace tesuvo::widgets {

ScrollWidget::ScrollWidget(display::ImageView& view, WidgetRegistry& registry)
    : view_(view), registry_(registry) {
    // Single-shot because each step sets its own, shorter pause.
    repeat_.setSingleShot(true);
    QObject::connect(&repeat_, &QTimer::timeout, [this] { pageStep(); });
}

void ScrollWidget::setLayout(const WidgetRect& track, int thumbTop, int thumbBottom, int count) {
    rect = track;
    thumbTop_ = thumbTop;
    thumbBottom_ = thumbBottom;
    count_ = count;
}

void ScrollWidget::startDrag(int y) {
    repeat_.stop();
    dragging_ = true;
    dragStartY_ = y;
    // A negative cursor counts as entry 0.
    dragStartIndex_ = std::max(0, view_.fileListCursor());
    registry_.SetCapture(this);
}

void ScrollWidget::OnLButtonDown(Qt::KeyboardModifiers, int, int y) {
    pointerY_ = y;
    if (y >= thumbTop_ && y < thumbBottom_) {
        startDrag(y);
        return;
    }
    registry_.SetCapture(this);
    pageDown_ = y >= thumbBottom_;
    // Reset for each press, since the last one may have shortened it.
    pause_ = 200;
    pageStep();
}

void ScrollWidget::pageStep() {
    // The thumb has reached the pointer: the click becomes a drag from here.
    if (pointerY_ >= thumbTop_ && pointerY_ < thumbBottom_) {
        startDrag(pointerY_);
        return;
    }
    if (pageDown_)
        view_.PageDownFileList();  // draws at once, which moves the thumb
    else
        view_.PageUpFileList();
    repeat_.start(pause_);
    // Halves rounding up, after the timer has started: 200, 100, 50, 25, 13, 7, then stays at 7.
    if (pause_ > 10) pause_ = (pause_ + 1) / 2;
}

void ScrollWidget::OnMouseMove(Qt::KeyboardModifiers, int, int y) {
    pointerY_ = y;
    const int trackHeight = rect.height();
    if (!dragging_ || trackHeight <= 0 || count_ <= 0) return;
    // Measured from the drag's start, so rounding does not add up over moves. With 1000 entries on
    // a 400-pixel track, 20 pixels down means 50 entries on.
    const int target =
        dragStartIndex_ + static_cast<int>(double(y - dragStartY_) / trackHeight * count_);
    const int current = std::max(0, view_.fileListCursor());
    if (target != current) view_.MoveFileListCursor(target - current);
}

void ScrollWidget::OnLButtonUp(Qt::KeyboardModifiers, int, int) {
    repeat_.stop();
    dragging_ = false;
    registry_.ReleaseCapture(this);
    view_.Invalidate();
}

}  // namespace tesuvo::widgets
