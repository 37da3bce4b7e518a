/*
 * Turns the time since a hover change into a fade level, and such a level into the part of a text
 * to show.
 */
#include "widgets/ControllerFade.h"

#include <algorithm>
#include <cmath>

namespace tesuvo::widgets {

ControllerFade::Level ControllerFade::level(uint32_t now, uint32_t lastHoverChange, bool hovered) {
    // The unsigned difference stays right when the millisecond clock wraps past zero.
    const double t = static_cast<double>(now - lastHoverChange) / kFadeMs;
    if (hovered) {
        if (t > 1) {
            stored_ = 255;
            return {255, false};
        }
        stored_ = static_cast<int>(std::floor(t * 255));
        return {stored_, true};
    }
    if (t > 1) return {0, false};
    // A fade-in left after 100 ms has stored 51; 50 ms into the fade-out this gives floor(51 -
    // 25.5) = 25. stored_ itself is not lowered, as later frames count from it again.
    const int value = std::max(0, static_cast<int>(std::floor(stored_ - t * 255)));
    return {value, value > 0};
}

QString typingReveal(const QString& text, int level) {
    const qsizetype length = text.size();
    const auto shown = static_cast<qsizetype>(static_cast<double>(level) * length / 127.0);
    if (shown < length) return text.left(std::max<qsizetype>(0, shown)) + u'_';
    // The underscore shows at levels 159 to 190 and 223 to 254, and is gone at 255.
    const int blink = (level - 127) / 32;
    if (blink == 1 || blink == 3) return text + u'_';
    return text;
}

}  // namespace tesuvo::widgets
