#pragma once

#include "display/SceneRenderer.h"
#include "widgets/ImageInfoLines.h"
#include "widgets/WidgetRegistry.h"

namespace tesuvo::display {
class ImageView;
}

namespace tesuvo::widgets {

// The GPS line of the information window (temporary): a double click (one click in single-click
// mode) opens the map address in the desktop's browser.
class BrowseMapByGpsWidget : public TesuvoWidget {
public:
    BrowseMapByGpsWidget(QString address, bool singleClick)
        : address_(std::move(address)), singleClick_(singleClick) {}

    void OnLButtonDown(Qt::KeyboardModifiers modifiers, int x, int y) override {
        if (singleClick_) OnLButtonDblClk(modifiers, x, y);
    }
    void OnLButtonDblClk(Qt::KeyboardModifiers, int, int) override;
    Qt::CursorShape OnSetCursor() override { return Qt::PointingHandCursor; }
    const QString& address() const { return address_; }

private:
    QString address_;
    bool singleClick_;
};

// The image information window: a box at the bottom of the view for each still picture shown
// (two in twin mode, the right one at the right edge) with its path, name, size and zoom, the
// plug-in's comments and the EXIF values chosen in section "ImageInfoWindow". GUI thread, in
// the overlay pass with the document's load lock held.
class ImageInfoWindow {
public:
    ImageInfoWindow(display::ImageView& view, WidgetRegistry& registry)
        : view_(view), registry_(registry) {}

    void draw(display::SceneRenderer& scene);

private:
    InfoWindowOptions options() const;

    display::ImageView& view_;
    WidgetRegistry& registry_;
};

}  // namespace tesuvo::widgets
