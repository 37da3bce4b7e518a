#pragma once

#include <QPoint>

#include <cstdint>

namespace tesuvo::display {

// Milliseconds of a monotonic clock, cut to 32 bits: the time base of the panel and controller
// fades (differences are taken as unsigned, so the wrap every 49 days does no harm).
uint32_t fadeClockMs();

// How visible the file list and the thumbnail panel are: the fade level (255 fully shown, 0
// gone), when the fade-out began, and whether the pointer is over the panels (they do not fade
// then). The view feeds it frames, pointer moves and commands; times are milliseconds of a
// monotonic clock, differences taken as unsigned so a wrapped clock still counts forward.
// GUI thread only.
class PanelFade {
public:
    static constexpr int kFull = 255;
    static constexpr uint32_t kFadeMs = 500;

    int level() const { return level_; }
    bool fullyShown() const { return level_ == kFull; }
    bool pointerOverPanels() const { return overPanels_; }
    // The list's hidden flag: set while the panels are hidden or faded out.
    bool listHidden() const { return listHidden_; }
    void setListHidden(bool hidden) { listHidden_ = hidden; }

    // Before drawing a frame: runs the fade-out while one has begun and the pointer is away.
    void advance(uint32_t now);
    // The view's timer keeps drawing frames while this is true, so a fade runs without input.
    bool fading() const { return level_ > 0 && fadeStart_ != 0 && !overPanels_; }

    // A pointer move (not a drag) at `position`; `over` tells whether it lies in a shown panel.
    // `autoDisplay` is AutoDisplayFileListByMousePosition. True when the panels came back and
    // the view should draw at once.
    bool pointerMoved(QPoint position, bool over, bool shiftOrCtrl, bool autoDisplay, uint32_t now);

    // Shows the panels fully at once (file-list commands, showing the list).
    void showFully();
    // Hides them at once (an image opened with FadeoutFileListWhenImageOpened).
    void hide() { level_ = 0; }
    // Puts back a level saved before (a step that failed).
    void restoreLevel(int level) { level_ = level < 0 ? 0 : level > kFull ? kFull : level; }
    // A bound command list ran: panels it showed stay until the pointer leaves them.
    void commandExecuted() { overPanels_ = true; }

private:
    int level_ = kFull;
    uint32_t fadeStart_ = 0;  // 0: no fade has begun
    bool overPanels_ = true;
    bool listHidden_ = false;
    QPoint lastPosition_{-1, -1};
};

}  // namespace tesuvo::display
