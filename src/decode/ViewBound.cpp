#include "decode/ViewBound.h"

#include <algorithm>

namespace tesuvo::decode {

double ViewBound::fitScale(int width, int height) const {
    if (fit == Fit::None || width <= 0 || height <= 0 || clientWidth <= 0 || clientHeight <= 0)
        return 1;
    const double w = width, h = height, cw = clientWidth, ch = clientHeight;
    double scale = 1;
    switch (fit) {
        case Fit::Whole:
            scale = std::max(std::min(cw / w, ch / h), std::min(cw / h, ch / w));
            break;
        case Fit::Width:
            scale = std::max(cw / w, cw / h);
            break;
        case Fit::Height:
            scale = std::max(ch / h, ch / w);
            break;
        case Fit::None:
            break;
    }
    return scale;
}

int ViewBound::reductionFor(int width, int height, int limit) const {
    const double needed = neededScale(width, height);
    int reduction = 1;
    // The decoded picture is width / reduction (rounded up) wide: it covers the client while
    // that is at least the needed part of the full picture.
    while (reduction * 2 <= limit && 1.0 / (reduction * 2) >= needed) reduction *= 2;
    return reduction;
}

}  // namespace tesuvo::decode
