/*
 * Does the seek bar's arithmetic between client pixels, list positions and a fade level, keeping
 * nothing between calls. A pointer x maps to a viewable position and a position maps back to a
 * span of pixels, both by the same equal shares of the track, so a click inside a wide enough mark
 * finds the image it marks. The unfolding yields a smaller track for drawing, on which marks can
 * be computed just as well.
 */
#include "widgets/SeekBarGeometry.h"

#include <algorithm>

namespace tesuvo::widgets {

SeekBarLayout seekBarLayout(int clientLeft, int clientRight, int clientBottom, int infoTextHeight) {
    const int half = (clientRight - clientLeft) / 2;
    const int right = clientRight;
    const int bottom = clientBottom;
    SeekBarLayout layout;
    layout.bar = {half + 8, bottom - infoTextHeight - 28, right - 8, bottom - 4};
    layout.track = {half + 12, bottom - 28, right - 12, bottom - 8};
    layout.titleTop = bottom - infoTextHeight - 28;
    return layout;
}

std::optional<int> SeekBarEntryAt(int x, int trackLeft, int trackRight,
                                  const std::vector<int>& viewable) {
    const auto count = static_cast<int>(viewable.size());
    if (count == 0 || trackRight <= trackLeft) return std::nullopt;
    // In double: the differences of client coordinates may not fit an int.
    const double share =
        (double(x) - double(trackLeft)) / (double(trackRight) - double(trackLeft)) * count;
    // Clamped as a double first, because converting a double outside the int range is undefined.
    // With viewable {2, 5, 6, 9} on a track 100..200, x = 160 gives a share of 2.4, so index 2 and
    // position 6; x = 200 gives 4, cut to index 3.
    const int index =
        std::clamp(static_cast<int>(std::clamp(share, -1.0, double(count))), 0, count - 1);
    return viewable[static_cast<size_t>(index)];
}

MarkSpan seekBarMark(int position, const std::vector<int>& viewable, int left, int right) {
    MarkSpan span{left, right};
    // The binary search needs `viewable` in ascending order. Position 6 of {2, 5, 6, 9} on a track
    // 100..200 has index 2 and spans 150..175.
    const auto found = std::lower_bound(viewable.begin(), viewable.end(), position);
    if (found != viewable.end() && *found == position) {
        const double count = static_cast<double>(viewable.size());
        const double index = static_cast<double>(found - viewable.begin());
        const double width = right - left;
        span.left = left + static_cast<int>(index / count * width);
        span.right = left + static_cast<int>((index + 1) / count * width);
    }
    constexpr int kNarrowest = 8;
    if (span.right - span.left < kNarrowest) {
        const int centre = (span.left + span.right) / 2;
        span.left = centre - kNarrowest / 2;
        span.right = span.left + kNarrowest;
    }
    return span;
}

WidgetRect unfoldedTrack(const WidgetRect& track, int level) {
    const int width = track.width();
    const int height = track.height();
    int shownWidth = width;
    int shownHeight = 1;
    // A track 20 pixels high is a line of 1 pixel below level 127, a box of 2 at 127 and all 20 at
    // 255; the width starts at a tenth.
    if (level < 127)
        shownWidth = static_cast<int>((level * 0.9 / 127 + 0.1) * width);
    else
        shownHeight = static_cast<int>(((level - 127) * 0.9 / 128 + 0.1) * height);
    const int left = track.left + (width - shownWidth) / 2;
    const int top = track.top + (height - shownHeight) / 2;
    return {left, top, left + shownWidth, top + shownHeight};
}

}  // namespace tesuvo::widgets
