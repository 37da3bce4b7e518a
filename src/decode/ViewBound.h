#pragma once

#include <algorithm>

#include <cstdint>

namespace tesuvo::decode {

// What the view will make of a picture it is about to show: its client area and how the fit
// sizes a picture into it. A decoder that can decode smaller at no cost (JPEG's DCT scaling)
// uses it to decode no more pixels than the screen will show; the picture then still covers
// every screen pixel at the fitted zoom, so it looks the same as a full decode would.
//
// The fit may turn the picture a quarter (the rotating fits, an orientation yet to be applied),
// so every fit is taken for both orientations and the larger need wins.
struct ViewBound {
    enum class Fit : uint8_t {
        None,    // no promise about the zoom: decode in full
        Whole,   // the picture fits inside the client area
        Width,   // the picture's width fills the client's
        Height,  // the picture's height fills the client's
    };

    int clientWidth = 0, clientHeight = 0;  // device pixels
    Fit fit = Fit::None;

    // The screen pixels per picture pixel the fit will show a picture of this size at (upright
    // or turned, whichever is larger); 1 without a fit.
    double fitScale(int width, int height) const;
    // The same at most 1: a picture shown at its size or larger needs every pixel it has.
    double neededScale(int width, int height) const {
        return std::min(fitScale(width, height), 1.0);
    }
    // How many times smaller (1, 2, 4 or 8, at most `limit`) a picture of this size may be
    // decoded and still cover the client at the fitted zoom.
    int reductionFor(int width, int height, int limit = 8) const;

    bool operator==(const ViewBound& other) const {
        return clientWidth == other.clientWidth && clientHeight == other.clientHeight &&
               fit == other.fit;
    }
    bool operator!=(const ViewBound& other) const { return !(*this == other); }
};

}  // namespace tesuvo::decode
