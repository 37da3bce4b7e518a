#pragma once

#include "display/SceneRenderer.h"
#include "widgets/ControllerHover.h"
#include "widgets/ToneCurveStroke.h"
#include "widgets/WidgetRegistry.h"

#include <cstdint>

namespace tesuvo::display {
class ImageView;
}

namespace tesuvo::widgets {

// The tone curve controller near the bottom-right corner: the tone curve plotted over a grid,
// and strokes of the mouse across the plot that set the view's tone table under them. Drawn
// while the active filter reads the tone curve; fades in while the pointer is over it. A
// long-lived widget, registered at its first drawing; while it is not drawn it takes no clicks.
// GUI thread only.
class ToneCurveWidget : public TesuvoWidget {
public:
    ToneCurveWidget(display::ImageView& view, WidgetRegistry& registry)
        : view_(view), registry_(registry) {}
    ~ToneCurveWidget() override;

    // The overlay pass, after the seek bar and before the movie controller.
    void draw(display::SceneRenderer& scene);

    void OnLButtonDown(Qt::KeyboardModifiers modifiers, int x, int y) override;
    void OnLButtonUp(Qt::KeyboardModifiers modifiers, int x, int y) override;
    void OnMouseMove(Qt::KeyboardModifiers modifiers, int x, int y) override;
    bool IsTemporary() const override { return false; }
    bool IsEnabled() const override { return enabled_; }

    // The hit rectangle and the plot (16 pixels inside it).
    void SetRect(const WidgetRect& hit);
    const WidgetRect& plot() const { return plot_; }
    void pointerLeft();

    // Where it stands in a client of this size.
    static WidgetRect layout(int clientWidth, int clientHeight);

private:
    void setHover(bool hovered);
    void stroke(int x, int y);

    display::ImageView& view_;
    WidgetRegistry& registry_;
    WidgetRect plot_;
    bool registered_ = false;
    bool enabled_ = false;
    bool dragging_ = false;
    int lastX_ = 0, lastY_ = 0;
    ControllerHover hover_;
};

}  // namespace tesuvo::widgets
