/*
 * Writes a straight mouse stroke into the tone table, converting both ends from pixels to entries
 * and filling those between them.
 */
#include "widgets/ToneCurveStroke.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tesuvo::widgets {

bool applyToneStroke(display::ToneTable& table, const TonePlot& plot, int x0, int y0, int x1,
                     int y1) {
    int a = (x0 - plot.left) * 256 / 128;
    int b = (x1 - plot.left) * 256 / 128;
    if ((a < 0 && b < 0) || (a > 255 && b > 255)) return false;
    a = std::clamp(a, 0, 255);
    b = std::clamp(b, 0, 255);
    double va = double((plot.bottom - y0) * 256 / 128);
    double vb = double((plot.bottom - y1) * 256 / 128);
    if (a > b) {
        std::swap(a, b);
        std::swap(va, vb);
    }
    // With the plot at left 100 and bottom 300, a stroke from (110, 290) to (112, 280) covers
    // entries 20..24 with a slope of 5 and sets 20, 25, 30, 35 and 40.
    const double slope = a == b ? 0.0 : (vb - va) / (b - a);
    for (int i = a; i <= b; ++i)
        table.set(i, std::clamp(std::floor(va + slope * (i - a)), 0.0, 255.0));
    return true;
}

}  // namespace tesuvo::widgets
