/*
 * Shows the view's tone table as a curve over a grid and lets mouse strokes edit it. The draw
 * places the widget, enables it and registers it the first time; mouse handlers then test against
 * that rectangle. A press captures the mouse, and each move of the drag joins the last point to
 * the new one, writes the line into the table and tells the view when it changed. Hover drives the
 * fade, and an inactive tone curve ends hover and drag at the next draw.
 */
#include "widgets/ToneCurveWidget.h"

#include "display/ImageView.h"
#include "display/PanelFade.h"
#include "widgets/PanelColours.h"

#include <algorithm>

namespace tesuvo::widgets {

namespace {

using display::PixelRect;
using LinePoint = display::SceneRenderer::LinePoint;

constexpr int kPlotSize = 128;
// The top byte is the alpha, so the background is black at 191 of 255, about three quarters
// opaque.
constexpr uint32_t kBackground = 0xBF000000u;
constexpr uint32_t kGrid = 0xFF7F7F7Fu;
constexpr uint32_t kDiagonal = 0xFFDFDFDFu;
constexpr uint32_t kCurve = 0xFFFF00FFu;

}  // namespace

ToneCurveWidget::~ToneCurveWidget() {
    registry_.ReleaseCapture(this);
    registry_.RemoveWidget(this);
}

WidgetRect ToneCurveWidget::layout(int clientWidth, int clientHeight) {
    // The box is 160 x 160, which leaves exactly `kPlotSize` after the 16-pixel margins of
    // `SetRect`; these numbers must change together. A client of 1000 x 800 gives 824..984 by
    // 576..736.
    return {clientWidth - 176, clientHeight - 224, clientWidth - 16, clientHeight - 64};
}

void ToneCurveWidget::SetRect(const WidgetRect& hit) {
    rect = hit;
    plot_ = {hit.left + 16, hit.top + 16, hit.right - 16, hit.bottom - 16};
}

void ToneCurveWidget::setHover(bool hovered) {
    hover_.set(hovered, registry_, this);
}

void ToneCurveWidget::pointerLeft() {
    // A drag goes on outside the view, since the widget has the capture; the hover is then ended
    // by the release.
    if (dragging_) return;
    setHover(false);
    view_.Invalidate();
}

void ToneCurveWidget::stroke(int x, int y) {
    if (applyToneStroke(view_.toneTable(), TonePlot{plot_.left, plot_.bottom}, lastX_, lastY_, x,
                        y))
        view_.toneTableChanged();
    // The last point advances even when nothing was written, so a stroke coming back over the plot
    // starts from the newest position beside it.
    lastX_ = x;
    lastY_ = y;
}

void ToneCurveWidget::OnLButtonDown(Qt::KeyboardModifiers, int x, int y) {
    if (!enabled_ || !rect.contains(x, y)) return;
    // Both ends of the first stroke are the pressed point, so a plain click sets a single entry.
    lastX_ = x;
    lastY_ = y;
    registry_.SetCapture(this);
    dragging_ = true;
    stroke(x, y);
}

void ToneCurveWidget::OnLButtonUp(Qt::KeyboardModifiers, int x, int y) {
    dragging_ = false;
    // Still over the controller: it keeps the mouse for the hover.
    if (rect.contains(x, y)) return;
    // Without a hover to end, the capture taken by the press has to be released directly;
    // otherwise the registry would go on returning this widget for every point.
    if (hover_.on())
        setHover(false);
    else
        registry_.ReleaseCapture(this);
}

void ToneCurveWidget::OnMouseMove(Qt::KeyboardModifiers, int x, int y) {
    const bool inside = enabled_ && rect.contains(x, y);
    // Entering starts the hover at any time, but leaving ends it only when no drag is running.
    if (inside != hover_.on() && (inside || !dragging_)) setHover(inside);
    if (dragging_) stroke(x, y);
    view_.Invalidate();
}

void ToneCurveWidget::draw(display::SceneRenderer& scene) {
    display::gpu::Device* device = view_.device();
    if (!device || !view_.toneCurveActive()) {
        // Not drawn: its area belongs to the picture again.
        enabled_ = false;
        dragging_ = false;
        setHover(false);
        return;
    }
    // Computed anew for each frame, so the plot and the hit area follow a resized client.
    SetRect(layout(device->viewport().width, device->viewport().height));
    enabled_ = true;
    if (!registered_) {
        registered_ = true;
        registry_.AddWidget(this);
    }

    const ControllerFade::Level fade = hover_.fadeLevel();
    if (fade.redraw) view_.Invalidate();
    const int level = fade.value;
    if (level == 0) return;
    const auto unlessHovered = [this, level](uint32_t argb) {
        return hover_.on() ? argb : faded(argb, level);
    };

    device->setAlphaBlend(true);
    device->setDepthTest(false);
    const PixelRect hit{rect.left, rect.top, rect.right, rect.bottom};
    scene.fillRect(hit, unlessHovered(kBackground));
    // The frame also fades with the panels, even under the pointer; only the controller's own fade
    // is skipped there.
    scene.outlineRect(hit, unlessHovered(faded(colour::kFrame, view_.panels().fade.level())));

    const int left = plot_.left, bottom = plot_.bottom;
    const uint32_t grid = faded(kGrid, level);
    // Five lines each way, 32 pixels apart, with both edges of the plot included.
    for (int k = 0; k <= 4; ++k) {
        const int x = left + k * kPlotSize / 4, y = bottom - k * kPlotSize / 4;
        scene.drawLineStrip({{x, bottom, grid}, {x, bottom - kPlotSize, grid}});
        scene.drawLineStrip({{left, y, grid}, {left + kPlotSize, y, grid}});
    }
    const uint32_t diagonal = faded(kDiagonal, level);
    scene.drawLineStrip(
        {{left, bottom, diagonal}, {left + kPlotSize, bottom - kPlotSize, diagonal}});

    // The curve draws itself from left to right as the controller fades in.
    const int points = std::min(kPlotSize, level * kPlotSize / 255);
    if (points >= 3) {
        const uint32_t curve = faded(kCurve, level);
        const display::ToneTable& table = view_.toneTable();
        std::vector<LinePoint> line;
        line.reserve(size_t(points));
        for (int j = 0; j < points; ++j) {
            // One pixel stands for two entries, so pixel 127 reads entry 254. Red stands for all
            // channels, as strokes set the three alike.
            const int entry = std::clamp(j * 256 / kPlotSize, 0, 255);
            const double value = std::clamp(table[entry].red, 0.0, 255.0);
            // Value 255 lands 127 pixels above the bottom, so the curve stays inside the plot.
            line.push_back({left + j, bottom - int(value * kPlotSize / 256), curve});
        }
        scene.drawLineStrip(line);
    }

    view_.infoText().DrawTextAt(typingReveal(QStringLiteral("TONE CURVE CONTROLLER"), level),
                                rect.left, rect.top, unlessHovered(0xFFFFFFFFu));
}

}  // namespace tesuvo::widgets
