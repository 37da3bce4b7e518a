#pragma once

#include <Qt>

namespace tesuvo::widgets {

// A rectangle in client pixels; the right and bottom edges lie outside.
struct WidgetRect {
    int left = 0, top = 0, right = 0, bottom = 0;

    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const WidgetRect&) const = default;
};

// A clickable part of an overlay panel. Panels register their widgets while they draw them, so a
// widget's rectangle is always what is on screen. Temporary widgets (file rows, thumbnail cells,
// the scroll bar, the map link) live for one frame; the long-lived controllers (the seek bar and
// later the movie and tone-curve controllers) for the view's life.
//
// Widgets get only the left button, double clicks, moves, the cursor shape and the context menu;
// never keys, the other buttons or the wheel. GUI thread only.
class TesuvoWidget {
public:
    virtual ~TesuvoWidget() = default;

    virtual void OnLButtonDown(Qt::KeyboardModifiers, int /*x*/, int /*y*/) {}
    virtual void OnLButtonUp(Qt::KeyboardModifiers, int /*x*/, int /*y*/) {}
    // Most controllers treat a fast second click like a first one.
    virtual void OnLButtonDblClk(Qt::KeyboardModifiers, int /*x*/, int /*y*/) {}
    virtual void OnMouseMove(Qt::KeyboardModifiers, int /*x*/, int /*y*/) {}
    // The cursor shape over the widget.
    virtual Qt::CursorShape OnSetCursor() { return Qt::ArrowCursor; }
    virtual bool HitTest(int x, int y) const { return rect.contains(x, y); }
    // Temporary widgets are deleted at the start of every frame.
    virtual bool IsTemporary() const { return true; }
    // A disabled widget is skipped by hit testing.
    virtual bool IsEnabled() const { return true; }
    // True when the shell context menu is to show over this widget (for its entry).
    virtual bool OnContextMenu(int /*x*/, int /*y*/) { return false; }

    WidgetRect rect;
};

}  // namespace tesuvo::widgets
