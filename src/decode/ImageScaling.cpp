/*
 * Converts stored bitmap rows to 24-bit colour and shrinks them by area averaging. A caller picks
 * a size with fitIntoSquare, brings the rows to 24 bits with toBgr24 and hands them to
 * downscaleBgr24, which expects that layout. Nothing is kept between calls, and the results are
 * new buffers.
 */
#include "decode/ImageScaling.h"

#include "decode/ImageInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tesuvo::decode {

namespace {

// One source position and its share of an output position; the shares of one output position add
// up to 1, apart from rounding.
struct Weight {
    int source;
    float weight;
};

// For each output position, the source positions it covers and how much of each.
std::vector<std::vector<Weight>> coverage(int sourceSize, int targetSize) {
    std::vector<std::vector<Weight>> result(static_cast<size_t>(targetSize));
    // Reducing 5 to 2 gives a scale of 2.5: output 0 takes sources 0, 1 and 2 with weights 0.4,
    // 0.4 and 0.2, output 1 takes 2, 3 and 4 with 0.2, 0.4 and 0.4.
    const double scale = double(sourceSize) / double(targetSize);
    for (int t = 0; t < targetSize; ++t) {
        const double begin = t * scale;
        const double end = (t + 1) * scale;
        // The bound by sourceSize keeps the index inside the row if rounding pushes the last end
        // just past it.
        for (int s = int(std::floor(begin)); s < std::min(sourceSize, int(std::ceil(end))); ++s) {
            const double covered = std::min(end, double(s + 1)) - std::max(begin, double(s));
            if (covered > 0) result[size_t(t)].push_back({s, float(covered / scale)});
        }
    }
    return result;
}

}  // namespace

PixelBuffer toBgr24(const uint8_t* rows, int width, int height, int bitsPerPixel,
                    const std::vector<uint32_t>& palette) {
    const int64_t sourceStride = bitmapStride(width, bitsPerPixel);
    const int64_t stride = bitmapStride(width, 24);
    // The explicit 0 is needed: the buffer's allocator leaves new elements uninitialised, and the
    // loop does not write the padding, such as the 16th byte of a row 5 pixels wide.
    PixelBuffer out(size_t(stride * height), 0);
    const auto colourOf = [&](uint32_t index) -> uint32_t {
        if (palette.empty()) return index * 0x010101u;  // grey ramp
        return index < palette.size() ? palette[index] : 0;
    };
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = rows + sourceStride * y;
        uint8_t* target = out.data() + stride * y;
        for (int x = 0; x < width; ++x, target += 3) {
            uint32_t bgr;
            switch (bitsPerPixel) {
                case 1:
                    // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by
                    // 5.
                    bgr = colourOf((source[x >> 3] >> (7 - (x & 7))) & 1);
                    break;
                case 4:
                    bgr = colourOf((x & 1) ? (source[x >> 1] & 0x0F) : (source[x >> 1] >> 4));
                    break;
                case 8:
                    bgr = colourOf(source[x]);
                    break;
                case 24:
                    target[0] = source[3 * x];
                    target[1] = source[3 * x + 1];
                    target[2] = source[3 * x + 2];
                    continue;
                case 32:
                    target[0] = source[4 * x];
                    target[1] = source[4 * x + 1];
                    target[2] = source[4 * x + 2];
                    continue;
                default:
                    bgr = 0;
                    break;
            }
            // Palette entries are blue, green, red, alpha in memory.
            target[0] = uint8_t(bgr & 0xFF);
            target[1] = uint8_t((bgr >> 8) & 0xFF);
            target[2] = uint8_t((bgr >> 16) & 0xFF);
        }
    }
    return out;
}

PixelBuffer downscaleBgr24(const uint8_t* rows, int width, int height, int newWidth,
                           int newHeight) {
    // A size of 0 becomes 1 and one above the source becomes the source's; the inner max keeps the
    // clamp's bounds in order.
    newWidth = std::clamp(newWidth, 1, std::max(1, width));
    newHeight = std::clamp(newHeight, 1, std::max(1, height));
    const int64_t sourceStride = bitmapStride(width, 24);
    const int64_t stride = bitmapStride(newWidth, 24);
    PixelBuffer out(size_t(stride * newHeight), 0);
    // A pixel's weight is its column share times its line share, so both lists are computed once
    // and reused for the whole picture.
    const auto columns = coverage(width, newWidth);
    const auto lines = coverage(height, newHeight);

    std::vector<float> sum(size_t(newWidth) * 3);
    for (int y = 0; y < newHeight; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (const Weight& line : lines[size_t(y)]) {
            const uint8_t* source = rows + sourceStride * line.source;
            for (int x = 0; x < newWidth; ++x) {
                float b = 0, g = 0, r = 0;
                for (const Weight& column : columns[size_t(x)]) {
                    const uint8_t* pixel = source + 3 * column.source;
                    b += column.weight * pixel[0];
                    g += column.weight * pixel[1];
                    r += column.weight * pixel[2];
                }
                sum[3 * size_t(x)] += line.weight * b;
                sum[3 * size_t(x) + 1] += line.weight * g;
                sum[3 * size_t(x) + 2] += line.weight * r;
            }
        }
        uint8_t* target = out.data() + stride * y;
        // Rounds to the nearest value; the clamp catches float sums that land just outside a byte.
        for (size_t i = 0; i < sum.size(); ++i)
            target[i] = uint8_t(std::clamp(std::lround(sum[i]), 0L, 255L));
    }
    return out;
}

void fitIntoSquare(int width, int height, int edge, int& newWidth, int& newHeight) {
    // 4000 x 3000 with edge 160 takes the first branch and gives 160 x 120.
    if (double(height) / edge < double(width) / edge) {
        newWidth = edge;
        newHeight = int(double(edge) * height / width);
    } else {
        newHeight = edge;
        newWidth = int(double(edge) * width / height);
    }
    newWidth = std::max(newWidth, 1);
    newHeight = std::max(newHeight, 1);
}

}  // namespace tesuvo::decode
