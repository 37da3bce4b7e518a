/*
 * Turns a stored picture upright by copying its pixels one by one into a new buffer.
 * applyOrientation widens packed pixels to 24 bits, asks SourceMap where each output pixel comes
 * from and lets remap do the copy for the pixel size at hand. Only then does it replace the store
 * and bring the sizes in the image information in line.
 */
#include "decode/Orientation.h"

#include "decode/ImageScaling.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace tesuvo::decode {

namespace {

// Where the output pixel (x, y) of the upright picture comes from in the stored one (both counted
// from the top left; the stored picture is width x height): sx = ax*x + bx*y + cx and
// sy = ay*x + by*y + cy, so walking an output row is one constant step through the source.
struct SourceMap {
    int ax, bx, cx, ay, by, cy;

    // For orientation 6 and a 4 x 3 picture, right is 3 and bottom is 2, and the row {0, 1, 0, -1,
    // 0, 2} gives sx = y and sy = 2 - x. Output pixel (2, 0), the top right of the 3 x 4 result,
    // thus comes from (0, 0), the stored top left.
    static SourceMap of(int orientation, int width, int height) {
        const int right = width - 1, bottom = height - 1;
        switch (orientation) {
            case 2:
                return {-1, 0, right, 0, 1, 0};
            case 3:
                return {-1, 0, right, 0, -1, bottom};
            case 4:
                return {1, 0, 0, 0, -1, bottom};
            case 5:
                return {0, 1, 0, 1, 0, 0};
            case 6:
                return {0, 1, 0, -1, 0, bottom};
            case 7:
                return {0, -1, right, -1, 0, bottom};
            case 8:
                return {0, -1, right, 1, 0, 0};
            default:
                return {1, 0, 0, 0, 1, 0};
        }
    }
};

template <int Bytes>
void remap(const uint8_t* source, int64_t sourceStride, int sourceHeight, uint8_t* target,
           int64_t targetStride, int targetWidth, int targetHeight, const SourceMap& map,
           bool topDown) {
    // Rows are stored top-down or bottom-up; a step of one source row moves by rowStep bytes.
    const int64_t rowStep = topDown ? sourceStride : -sourceStride;
    const uint8_t* firstRow = topDown ? source : source + sourceStride * (sourceHeight - 1);
    // One output pixel to the right is ax pixels and ay rows in the source. For orientation 6 ax
    // is 0 and ay is -1, so in a bottom-up picture, where rowStep is -sourceStride, the step is
    // +sourceStride.
    const int64_t step = int64_t(map.ax) * Bytes + map.ay * rowStep;
    const int64_t used = int64_t(targetWidth) * Bytes;
    for (int y = 0; y < targetHeight; ++y) {
        uint8_t* row = target + targetStride * (topDown ? y : targetHeight - 1 - y);
        const uint8_t* pixel = firstRow + int64_t(map.by * y + map.cy) * rowStep +
                               int64_t(map.bx * y + map.cx) * Bytes;
        for (int x = 0; x < targetWidth; ++x, pixel += step)
            std::memcpy(row + int64_t(x) * Bytes, pixel, Bytes);
        // Clears the row padding, which the pixel loop leaves unwritten: 3 pixels of 24 bits use 9
        // of 12 bytes, so 3 are zeroed.
        std::memset(row + used, 0, size_t(targetStride - used));
    }
}

}  // namespace

void applyOrientation(int orientation, ImageInfo& info, PixelStore& pixels) {
    if (!isTurningOrientation(orientation) || pixels.empty()) return;
    const int width = info.width;
    const int height = info.height;
    if (width <= 0 || height <= 0) return;

    int bitsPerPixel = int(pixels.bitsPerPixel);
    const uint8_t* source = pixels.rows();
    PixelBuffer widened;
    std::vector<uint32_t> palette = pixels.palette;
    // remap copies whole bytes, and these depths pack several pixels into one. The palette goes
    // too, since the colours are now in the pixels.
    if (bitsPerPixel == 1 || bitsPerPixel == 4) {
        widened = toBgr24(source, width, height, bitsPerPixel, palette);
        source = widened.data();
        bitsPerPixel = 24;
        palette.clear();
    }
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) return;

    const bool swap = orientationSwapsSides(orientation);
    const int targetWidth = swap ? height : width;
    const int targetHeight = swap ? width : height;
    const int64_t sourceStride = bitmapStride(width, bitsPerPixel);
    const int64_t targetStride = bitmapStride(targetWidth, bitsPerPixel);
    PixelBuffer turned(size_t(targetStride * targetHeight));
    const SourceMap map = SourceMap::of(orientation, width, height);
    const auto remapAs = [&](auto bytes) {
        remap<decltype(bytes)::value>(source, sourceStride, height, turned.data(), targetStride,
                                      targetWidth, targetHeight, map, pixels.topDown);
    };
    if (bitsPerPixel == 8)
        remapAs(std::integral_constant<int, 1>{});
    else if (bitsPerPixel == 24)
        remapAs(std::integral_constant<int, 3>{});
    else
        remapAs(std::integral_constant<int, 4>{});

    PixelStore store;
    store.storage = PixelStore::Owned;
    store.bitsPerPixel = uint32_t(bitsPerPixel);
    store.byteCount = uint32_t(turned.size());
    store.pixels = std::move(turned);
    store.palette = std::move(palette);
    store.topDown = pixels.topDown;
    // source may still point into the old store, so that is replaced only after the remap.
    pixels = std::move(store);

    info.width = targetWidth;
    info.height = targetHeight;
    if (swap) {
        std::swap(info.sourceWidth, info.sourceHeight);
        std::swap(info.fullWidth, info.fullHeight);
        std::swap(info.xDensity, info.yDensity);
    }
}

}  // namespace tesuvo::decode
