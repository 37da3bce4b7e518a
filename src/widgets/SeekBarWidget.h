#pragma once

#include "display/SceneRenderer.h"
#include "filelist/FileList.h"
#include "platform/IdleSuspension.h"
#include "widgets/ControllerHover.h"
#include "widgets/SeekBarGeometry.h"
#include "widgets/WidgetRegistry.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tesuvo::display {
class ImageView;
}

namespace tesuvo::widgets {

// The image seek bar: a strip over the bottom right of the view standing for the viewable images
// of the list from left to right. It marks the images shown, previews the image under the
// pointer, and a click or drag jumps there. It unfolds and types its texts in as the pointer
// comes near and holds pre-loading off while the pointer is over it (the suspension is always
// given back: on leaving the bar or the window, when the bar is not drawn, and at the end).
// A long-lived widget; GUI thread only.
class SeekBarWidget : public TesuvoWidget {
public:
    SeekBarWidget(display::ImageView& view, WidgetRegistry& registry);
    ~SeekBarWidget() override;

    // The overlay pass; `list` is the list of this frame, under the list lock (none: no list).
    void draw(display::SceneRenderer& scene, filelist::FileList* list,
              const std::vector<int>& displayedPositions);

    void OnLButtonDown(Qt::KeyboardModifiers modifiers, int x, int y) override;
    void OnLButtonDblClk(Qt::KeyboardModifiers modifiers, int x, int y) override {
        OnLButtonDown(modifiers, x, y);
    }
    void OnLButtonUp(Qt::KeyboardModifiers modifiers, int x, int y) override;
    void OnMouseMove(Qt::KeyboardModifiers modifiers, int x, int y) override;
    bool IsTemporary() const override { return false; }
    bool IsEnabled() const override { return enabled_; }

    // The pointer left the view: the hover ends (and the drag with it).
    void pointerLeft();
    // Shows the bar fully unfolded without a pointer over it (a frame drawn for a script).
    void holdOpen();
    bool hovered() const { return hover_.on(); }
    bool suspendsPrefetch() const { return suspension_.has_value(); }
    const SeekBarLayout& layout() const { return layout_; }

private:
    void setHover(bool hovered);
    // Jumps to the image under x: the cursor goes there and the image opens (files only), unless
    // it is the first one shown already.
    void jumpTo(int x);
    void drawPreview(display::SceneRenderer& scene, filelist::FileList& list, int position,
                     int level, QPoint pointer);

    display::ImageView& view_;
    WidgetRegistry& registry_;
    SeekBarLayout layout_;
    bool registered_ = false;
    bool enabled_ = false;
    bool dragging_ = false;
    ControllerHover hover_;
    std::optional<platform::PrefetchSuspension> suspension_;
    std::vector<int> viewable_;  // the viewable positions the bar was last drawn with
    int firstShown_ = -1;        // the first position shown, as last drawn
    int lastJump_ = -1;
};

}  // namespace tesuvo::widgets
