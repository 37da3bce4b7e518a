#pragma once

#include <QString>

#include <cstdint>

namespace tesuvo::widgets {

// The fade of a long-lived controller (the seek bar, the movie controller): 500 ms in after the
// pointer enters, 500 ms out after it leaves, a fade-out starting from wherever the fade-in had
// got. Times are milliseconds; their difference is taken as unsigned.
class ControllerFade {
public:
    static constexpr uint32_t kFadeMs = 500;

    struct Level {
        int value = 0;        // 0 to 255
        bool redraw = false;  // still moving: draw another frame
    };
    // The level to draw with now, given when the hover flag last changed.
    Level level(uint32_t now, uint32_t lastHoverChange, bool hovered);

private:
    int stored_ = 0;
};

// A controller's text typed in as its level rises: up to level 127 the first
// level * length / 127 characters and "_"; then the whole text, with "_" blinking twice on the
// way to 255.
QString typingReveal(const QString& text, int level);

}  // namespace tesuvo::widgets
