#pragma once

#include "display/ViewOverlay.h"
#include "widgets/FileListPanel.h"
#include "widgets/ImageInfoWindow.h"
#include "widgets/MovieWidget.h"
#include "widgets/SeekBarWidget.h"
#include "widgets/ToneCurveWidget.h"
#include "widgets/WidgetRegistry.h"

#include <memory>
#include <vector>

namespace tesuvo::display {
class ImageView;
}

namespace tesuvo::widgets {

// Everything drawn over the picture and the widgets that take the mouse first: the thumbnail
// panel, the information window, the file list, the image seek bar, the tone curve controller and
// the movie controller, in that order, and the registry of their widgets. Installed into the view
// (setOverlay) by whoever owns the view and removed before the view goes. GUI thread only.
class OverlayLayer : public display::ViewOverlay {
public:
    explicit OverlayLayer(display::ImageView& view);
    ~OverlayLayer() override;

    void beginFrame() override;
    void draw() override;
    void releaseDeviceResources() override;

    bool leftButtonDown(QPoint at, Qt::KeyboardModifiers modifiers) override;
    bool leftButtonUp(QPoint at, Qt::KeyboardModifiers modifiers) override;
    bool leftDoubleClick(QPoint at, Qt::KeyboardModifiers modifiers) override;
    void pointerMoved(QPoint at, Qt::KeyboardModifiers modifiers) override;
    void pointerLeft() override;
    void releaseLost() override;
    std::optional<Qt::CursorShape> cursorAt(QPoint at) override;
    bool widgetAt(QPoint at) const override;
    std::optional<bool> contextMenuAt(QPoint at) override;

    WidgetRegistry& registry() { return registry_; }
    SeekBarWidget& seekBar() { return *seekBar_; }
    MovieWidget& movieController() { return *movieController_; }
    ToneCurveWidget& toneCurve() { return *toneCurve_; }
    FileListPanel& fileList() { return *fileList_; }

private:
    // The list positions shown in the view (the load lock is tried; the last ones otherwise).
    const std::vector<int>& displayedPositions();

    display::ImageView& view_;
    WidgetRegistry registry_;
    std::unique_ptr<FileListPanel> fileList_;
    std::unique_ptr<ImageInfoWindow> infoWindow_;
    std::unique_ptr<SeekBarWidget> seekBar_;
    std::unique_ptr<ToneCurveWidget> toneCurve_;
    std::unique_ptr<MovieWidget> movieController_;
    std::vector<int> displayed_;
    QPoint lastPointer_;
};

}  // namespace tesuvo::widgets
