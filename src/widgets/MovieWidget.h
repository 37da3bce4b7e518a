#pragma once

#include "display/SceneRenderer.h"
#include "widgets/ControllerHover.h"
#include "widgets/MovieControllerGeometry.h"
#include "widgets/WidgetRegistry.h"

#include <cstdint>

namespace tesuvo::display {
class ImageView;
}

namespace tesuvo::widgets {

// The parts of the movie controller. The controller holds them and passes them its mouse
// events; they are never registered themselves. Each acts on the view's current movie and does
// nothing without one.
class MovieScrollWidget : public TesuvoWidget {
public:
    explicit MovieScrollWidget(display::ImageView& view) : view_(view) {}
    void OnLButtonDown(Qt::KeyboardModifiers, int x, int y) override;
    void OnLButtonUp(Qt::KeyboardModifiers, int, int) override { dragging = false; }
    void OnMouseMove(Qt::KeyboardModifiers, int x, int y) override;

    bool dragging = false;
    // The range read at the last seek, and the position sought last: drawn when the movie
    // cannot be asked.
    decode::MovieTime earliest = 0, latest = 0, lastSought = 0;

private:
    void seekTo(int x);
    display::ImageView& view_;
};

class MoviePlayPauseWidget : public TesuvoWidget {
public:
    explicit MoviePlayPauseWidget(display::ImageView& view) : view_(view) {}
    void OnLButtonDown(Qt::KeyboardModifiers, int, int) override;
    void OnLButtonDblClk(Qt::KeyboardModifiers m, int x, int y) override { OnLButtonDown(m, x, y); }

private:
    display::ImageView& view_;
};

class VolumeBarWidget : public TesuvoWidget {
public:
    explicit VolumeBarWidget(display::ImageView& view) : view_(view) {}
    void OnLButtonDown(Qt::KeyboardModifiers, int x, int y) override;
    void OnLButtonUp(Qt::KeyboardModifiers, int, int) override { dragging = false; }
    void OnMouseMove(Qt::KeyboardModifiers, int x, int y) override;

    bool dragging = false;

private:
    display::ImageView& view_;
};

class MovieMuteWidget : public TesuvoWidget {
public:
    explicit MovieMuteWidget(display::ImageView& view) : view_(view) {}
    void OnLButtonDown(Qt::KeyboardModifiers, int, int) override;

private:
    display::ImageView& view_;
};

class MovieRateWidget : public TesuvoWidget {
public:
    MovieRateWidget(display::ImageView& view, int rate) : rate(rate), view_(view) {}
    void OnLButtonDown(Qt::KeyboardModifiers, int, int) override;

    const int rate;  // -200 rewind, 200 fast forward

private:
    display::ImageView& view_;
};

// The movie controller over the bottom-left half of the view: the movie's path and time, the
// position bar, play/pause, rewind, fast forward, the rate, mute and the volume bar. While the
// movie plays it unfolds as the pointer comes near and folds away when it leaves; paused, it
// stays open. A long-lived widget, registered at its first drawing; GUI thread only.
class MovieWidget : public TesuvoWidget {
public:
    MovieWidget(display::ImageView& view, WidgetRegistry& registry);
    ~MovieWidget() override;

    // The overlay pass, last: drawn while the view has a current movie and no loupe.
    void draw(display::SceneRenderer& scene);

    void OnLButtonDown(Qt::KeyboardModifiers modifiers, int x, int y) override;
    void OnLButtonDblClk(Qt::KeyboardModifiers modifiers, int x, int y) override {
        OnLButtonDown(modifiers, x, y);
    }
    void OnLButtonUp(Qt::KeyboardModifiers modifiers, int x, int y) override;
    void OnMouseMove(Qt::KeyboardModifiers modifiers, int x, int y) override;
    bool IsTemporary() const override { return false; }
    bool IsEnabled() const override { return enabled_; }

    void pointerLeft();
    bool hovered() const { return hover_.on(); }
    const MovieControllerLayout& layout() const { return layout_; }

private:
    // The children in the order a click looks for its target.
    TesuvoWidget* childAt(int x, int y);
    void setHover(bool hovered);
    void drawIcons(display::SceneRenderer& scene, decode::SlotMovie& movie, int level);
    void drawCallout(display::SceneRenderer& scene, int level);
    // The time under x on the position bar (the range of the moment, else the one kept).
    decode::MovieTime scrollTimeAt(int x);

    display::ImageView& view_;
    WidgetRegistry& registry_;
    MovieScrollWidget scroll_;
    MoviePlayPauseWidget playPause_;
    VolumeBarWidget volume_;
    MovieMuteWidget mute_;
    MovieRateWidget rewind_;
    MovieRateWidget fastForward_;
    MovieControllerLayout layout_;
    bool registered_ = false;
    bool enabled_ = false;
    bool dragging_ = false;
    ControllerHover hover_;
};

}  // namespace tesuvo::widgets
