#pragma once

#include "widgets/TesuvoWidget.h"

#include <optional>
#include <vector>

namespace tesuvo::widgets {

// Where the image seek bar lies: over the right half of the client area, above its bottom edge.
struct SeekBarLayout {
    WidgetRect bar;    // the hit rectangle, holding the title line and the track
    WidgetRect track;  // the positions of the images, left to right
    int titleTop = 0;  // the title and count line
};
// From the client rectangle's left, right and bottom and the information text height.
SeekBarLayout seekBarLayout(int clientLeft, int clientRight, int clientBottom, int infoTextHeight);

// The list position of the viewable image under x (`SeekBarEntryAt`): the track stands for the
// viewable positions from left to right, an equal share each; outside the track the nearest end.
// None without viewable images or with a track of no width.
std::optional<int> SeekBarEntryAt(int x, int trackLeft, int trackRight,
                                  const std::vector<int>& viewable);

// The horizontal span of the mark of a shown list position on a track `left`..`right`: its
// share of the track (the whole track when it is not a viewable image), at least 8 pixels wide
// about its centre.
struct MarkSpan {
    int left = 0, right = 0;
};
MarkSpan seekBarMark(int position, const std::vector<int>& viewable, int left, int right);

// The track's outline as it unfolds from its centre at fade level `level`: first a line widening
// to the full width (up to 127), then a box growing to the full height.
WidgetRect unfoldedTrack(const WidgetRect& track, int level);

}  // namespace tesuvo::widgets
