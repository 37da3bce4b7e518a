/*
 * Derives a fade level from clock readings: pointerMoved records when a fade starts, and advance
 * works out the level from the time since then. Both must be given the same clock. Nothing is
 * stepped per frame, so the frame rate does not change the fade's length.
 */
#include "display/PanelFade.h"

#include <algorithm>
#include <chrono>

namespace tesuvo::display {

uint32_t fadeClockMs() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void PanelFade::advance(uint32_t now) {
    if (!fading()) return;
    const uint32_t elapsed = now - fadeStart_;
    if (elapsed >= kFadeMs) {
        level_ = 0;
        return;
    }
    // At 250 ms, 250 * 255 / 500 gives 127, so the level is 128.
    level_ = std::max(0, kFull - static_cast<int>(elapsed * kFull / kFadeMs));
}

bool PanelFade::pointerMoved(QPoint position, bool over, bool shiftOrCtrl, bool autoDisplay,
                             uint32_t now) {
    if (now == 0) now = 1;  // 0 means "no fade has begun"
    if (!autoDisplay) {
        // Any movement brings the panels back; they fade again from now.
        if (level_ != 0) return false;
        level_ = kFull;
        fadeStart_ = now;
        overPanels_ = false;
        return true;
    }
    bool redrawNow = false;
    if (fadeStart_ == 0) {
        fadeStart_ = now;
        overPanels_ = over;
    } else if (position != lastPosition_) {
        if (over && level_ != kFull && !shiftOrCtrl) {
            showFully();
            redrawNow = true;
        }
        // Only leaving the panels restarts the fade; further moves outside let it run on.
        if (!over && overPanels_) fadeStart_ = now;
        overPanels_ = over;
    }
    lastPosition_ = position;
    return redrawNow;
}

void PanelFade::showFully() {
    level_ = kFull;
    listHidden_ = false;
}

}  // namespace tesuvo::display
