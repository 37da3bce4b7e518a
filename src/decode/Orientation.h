#pragma once

#include "decode/ImageInfo.h"
#include "decode/ImageSlot.h"

namespace tesuvo::decode {

// The EXIF orientation of a picture (IFD0 tag 274) says how the stored pixels must be turned to
// stand upright: 1 as stored; 2 mirrored left to right; 3 turned half round; 4 mirrored top to
// bottom; 5 mirrored along the diagonal from the top left (transposed); 6 turned a quarter
// clockwise; 7 mirrored along the other diagonal; 8 turned a quarter anticlockwise.
constexpr bool isTurningOrientation(int orientation) {
    return orientation >= 2 && orientation <= 8;
}
// Orientations 5 to 8 swap width and height.
constexpr bool orientationSwapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// Turns and mirrors the pixels so that the picture stands upright; nothing happens for 1 and for
// values outside 1 to 8. For 5 to 8 the width and height (also of the source size and the
// densities) swap. The stored row order (topDown) is kept. Pixels of 1 and 4 bits become 24-bit
// first; 8, 24 and 32 bits keep their depth and palette. The result is owned by the store.
void applyOrientation(int orientation, ImageInfo& info, PixelStore& pixels);

}  // namespace tesuvo::decode
