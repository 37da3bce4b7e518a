#pragma once

#include "display/ToneTable.h"

namespace tesuvo::widgets {

// The tone curve controller's plot: 128 x 128 pixels whose left edge is input level 0 and whose
// bottom edge is output 0, two table entries and two output steps per pixel.
struct TonePlot {
    int left = 0, bottom = 0;
};

// A stroke of the mouse from (x0, y0) to (x1, y1) over the plot sets the entries it crosses to
// the height under the stroke, on a straight line between its ends, on all three channels.
// Entries outside 0..255 are cut off; a stroke wholly beside the plot changes nothing. Returns
// whether the table changed.
bool applyToneStroke(display::ToneTable& table, const TonePlot& plot, int x0, int y0, int x1,
                     int y1);

}  // namespace tesuvo::widgets
