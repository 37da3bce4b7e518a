#pragma once

#include "decode/ImageInfo.h"

#include <cstdint>
#include <vector>

namespace tesuvo::decode {

// Rows of any stored depth (1, 4, 8 bits through the palette, or a grey ramp when the palette is
// empty; 24 bits; 32 bits without its alpha) as 24-bit blue-green-red rows, stride padded to 4,
// in the same row order.
PixelBuffer toBgr24(const uint8_t* rows, int width, int height, int bitsPerPixel,
                    const std::vector<uint32_t>& palette);

// Reduces 24-bit rows by area averaging: every output pixel is the mean of the source area it
// covers, fractions of pixels weighted. Never enlarges: the new size must not exceed the old.
// Row order is kept.
PixelBuffer downscaleBgr24(const uint8_t* rows, int width, int height, int newWidth, int newHeight);

// The size that fits width x height into a box of edge x edge keeping proportions:
// when height/edge < width/edge the width becomes edge, otherwise the height does; the other side
// is computed in floating point and truncated; 0 or less becomes 1.
void fitIntoSquare(int width, int height, int edge, int& newWidth, int& newHeight);

}  // namespace tesuvo::decode
