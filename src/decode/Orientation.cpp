#include "decode/Orientation.h"

#include "decode/ImageScaling.h"

#include <cstring>
#include <utility>

namespace tesuvo::decode {

namespace {

// Where the output pixel (x, y) of the upright picture comes from in the stored one (both counted
// from the top left; the stored picture is width x height).
struct SourceMap {
    int orientation, width, height;

    void at(int x, int y, int& sx, int& sy) const {
        switch (orientation) {
            case 2:
                sx = width - 1 - x, sy = y;
                return;
            case 3:
                sx = width - 1 - x, sy = height - 1 - y;
                return;
            case 4:
                sx = x, sy = height - 1 - y;
                return;
            case 5:
                sx = y, sy = x;
                return;
            case 6:
                sx = y, sy = height - 1 - x;
                return;
            case 7:
                sx = width - 1 - y, sy = height - 1 - x;
                return;
            case 8:
                sx = width - 1 - y, sy = x;
                return;
            default:
                sx = x, sy = y;
                return;
        }
    }
};

template <int Bytes>
void remap(const uint8_t* source, int64_t sourceStride, uint8_t* target, int64_t targetStride,
           int targetWidth, int targetHeight, const SourceMap& map, bool topDown) {
    const int sourceHeight = map.height;
    for (int y = 0; y < targetHeight; ++y) {
        uint8_t* row = target + targetStride * (topDown ? y : targetHeight - 1 - y);
        for (int x = 0; x < targetWidth; ++x) {
            int sx = 0, sy = 0;
            map.at(x, y, sx, sy);
            const uint8_t* pixel = source + sourceStride * (topDown ? sy : sourceHeight - 1 - sy) +
                                   int64_t(sx) * Bytes;
            std::memcpy(row + int64_t(x) * Bytes, pixel, Bytes);
        }
        const int64_t used = int64_t(targetWidth) * Bytes;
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
    const SourceMap map{orientation, width, height};
    switch (bitsPerPixel) {
        case 8:
            remap<1>(source, sourceStride, turned.data(), targetStride, targetWidth, targetHeight,
                     map, pixels.topDown);
            break;
        case 24:
            remap<3>(source, sourceStride, turned.data(), targetStride, targetWidth, targetHeight,
                     map, pixels.topDown);
            break;
        default:
            remap<4>(source, sourceStride, turned.data(), targetStride, targetWidth, targetHeight,
                     map, pixels.topDown);
            break;
    }

    PixelStore store;
    store.storage = PixelStore::Owned;
    store.bitsPerPixel = uint32_t(bitsPerPixel);
    store.byteCount = uint32_t(turned.size());
    store.pixels = std::move(turned);
    store.palette = std::move(palette);
    store.topDown = pixels.topDown;
    pixels = std::move(store);

    info.width = targetWidth;
    info.height = targetHeight;
    if (swap) {
        std::swap(info.sourceWidth, info.sourceHeight);
        std::swap(info.xDensity, info.yDensity);
    }
}

}  // namespace tesuvo::decode
