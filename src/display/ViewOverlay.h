#pragma once

#include <QPoint>
#include <Qt>

#include <optional>

namespace tesuvo::display {

// What is drawn over the picture and takes the mouse before the view does: the panels and their
// widgets. The view owns none of it; the application (or a tool drawing a frame) installs one.
// The view calls these on the GUI thread; beginFrame, draw and cursorAt with its drawing lock
// held and, for the first two, the device's context current.
class ViewOverlay {
public:
    virtual ~ViewOverlay() = default;

    // Start of a frame, before anything is drawn: last frame's temporary widgets go.
    virtual void beginFrame() = 0;
    // The overlay pass, after the picture, the transition and the loupe.
    virtual void draw() = 0;
    // The device is going away: textures the overlay holds are dropped.
    virtual void releaseDeviceResources() = 0;

    // Left button down, up and double click: true when a widget took the event.
    virtual bool leftButtonDown(QPoint at, Qt::KeyboardModifiers modifiers) = 0;
    virtual bool leftButtonUp(QPoint at, Qt::KeyboardModifiers modifiers) = 0;
    virtual bool leftDoubleClick(QPoint at, Qt::KeyboardModifiers modifiers) = 0;
    // A pointer move that is not a view drag (the widget holding the mouse, or the one under it).
    virtual void pointerMoved(QPoint at, Qt::KeyboardModifiers modifiers) = 0;
    // The pointer left the view.
    virtual void pointerLeft() = 0;
    // The button's release will not come (focus or grab lost, window deactivated).
    virtual void releaseLost() = 0;
    // The cursor shape of the widget under the point; none when no widget is there.
    virtual std::optional<Qt::CursorShape> cursorAt(QPoint at) = 0;
    // Whether a widget is under the point (idle cursor hiding leaves the cursor over widgets).
    virtual bool widgetAt(QPoint at) const = 0;
    // A context menu asked for at the point: none without a widget there, else whether the
    // widget lets the menu show.
    virtual std::optional<bool> contextMenuAt(QPoint at) = 0;
};

}  // namespace tesuvo::display
