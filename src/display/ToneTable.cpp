/*
 * Builds a 256-entry tone curve by applying operations one after another to the entries in place.
 * Most operations read only the red value and write the result to all three channels through set,
 * while Brighten treats the channels separately. Intermediate values may leave 0..255; they are
 * brought back where an operation needs it and in toBytes. The histogram for AutoLevels is
 * gathered beforehand, tile by tile, with addTileToHistogram.
 */
#include "display/ToneTable.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tesuvo::display {

namespace {

// A level as a power or a conversion may take it: within 0..255, and 0 for a value that is not
// a number (so one bad step does not poison every later one).
double sane(double value) {
    // Infinities count as not finite too, so they give 0 rather than 255.
    return std::isfinite(value) ? std::clamp(value, 0.0, 255.0) : 0.0;
}

}  // namespace

void ToneTable::set(int index, double value) {
    if (index < 0 || index > 255) return;
    entries_[size_t(index)] = {value, value, value};
}

void ToneTable::Reset() {
    for (int i = 0; i < 256; ++i) set(i, i);
}

void ToneTable::Posterize(int gradations) {
    if (gradations < 1 || gradations > 256) return;
    const double step = 256.0 / gradations;
    for (int i = 0; i < 256; ++i) {
        const double red = sane(entries_[size_t(i)].red);
        // With 4 gradations the step is 64: level 100 falls into band 1 and becomes 64 * 1.5 = 96.
        const int value = int(step * (int(red / step) + 0.5));
        set(i, std::clamp(value, 0, 255));
    }
}

void ToneTable::Nega() {
    // The result is not clamped: an entry raised to 300 becomes -45, and a second call restores
    // it.
    for (int i = 0; i < 256; ++i) set(i, 255 - entries_[size_t(i)].red);
}

void ToneTable::Solarize() {
    for (int i = 127; i < 256; ++i) set(i, 255 - entries_[size_t(i)].red);
}

void ToneTable::HighContrast(double rate) {
    for (int i = 0; i < 256; ++i) {
        // The cosine runs from 0 to 256, below the identity in the lower half and above it in the
        // upper. At level 64 it is about 37.8, so a rate of 0.1 lowers that entry by about 5.2.
        // The difference is added to the current entry, so repeated calls build up.
        const double curve = (0.5 - 0.5 * std::cos(std::numbers::pi * i / 255)) * 256;
        set(i, entries_[size_t(i)].red + 2 * rate * (curve - i));
    }
}

void ToneTable::LowContrast(double rate) {
    for (int i = 0; i < 256; ++i) {
        // The tangent curve is flattest in the middle, so it lifts dark levels and lowers bright
        // ones.
        const double curve =
            (0.5 + 0.5 * std::tan(std::numbers::pi * i / 510 - std::numbers::pi / 4)) * 256;
        set(i, entries_[size_t(i)].red + 10 * rate * (curve - i));
    }
}

void ToneTable::Brighten(double rate) {
    // The lower bound keeps a rate of -1 or less from dividing by zero or turning the exponent
    // negative. At rate 1 the exponent is 0.5, and level 64 rises to about 127.
    const double exponent = 1.0 / std::max(1.0 + rate, 1e-6);
    const auto lift = [exponent](double v) { return 255 * std::pow(sane(v) / 255, exponent); };
    for (Entry& entry : entries_) {
        entry.red = lift(entry.red);
        entry.green = lift(entry.green);
        entry.blue = lift(entry.blue);
    }
}

void ToneTable::AutoLevels(const Histogram& luminance, double blackFraction, double whiteFraction) {
    uint64_t count = 0;
    for (uint64_t bin : luminance) count += bin;
    if (count == 0) return;
    const auto blackLimit = uint64_t(double(count) * std::max(0.0, blackFraction));
    const auto whiteLimit = uint64_t(double(count) * std::max(0.0, whiteFraction));
    int black = 0, white = 0;
    uint64_t sum = 0;
    for (int i = 0; i < 256; ++i) {
        sum += luminance[size_t(i)];
        // The point is the first level where the running count exceeds the limit: with 1000 pixels
        // and a fraction of 0.01, the one holding the 11th darkest pixel.
        if (sum > blackLimit) {
            black = i;
            break;
        }
    }
    sum = 0;
    for (int j = 255; j >= 0; --j) {
        sum += luminance[size_t(j)];
        if (sum > whiteLimit) {
            white = j;
            break;
        }
    }
    for (int i = 0; i <= black && i < 256; ++i) set(i, 0);
    // Runs after the black entries, so white wins where the two ranges meet.
    for (int j = std::max(white, 0); j < 256; ++j) set(j, 255);
    // With black at 20 and white at 220, level 120 gets 100 / 200 * 255 = 127.5. When no level
    // lies between the points the loop does not run, so the divisor is never zero here.
    for (int i = black + 1, k = 1; i < white; ++i, ++k) set(i, double(k) / (white - black) * 255);
}

std::array<uint8_t, 256 * 3> ToneTable::toBytes() const {
    std::array<uint8_t, 256 * 3> bytes{};
    for (size_t i = 0; i < 256; ++i) {
        bytes[i * 3] = uint8_t(sane(entries_[i].red));
        bytes[i * 3 + 1] = uint8_t(sane(entries_[i].green));
        bytes[i * 3 + 2] = uint8_t(sane(entries_[i].blue));
    }
    return bytes;
}

int toneLuminance(int red, int green, int blue) {
    return std::clamp(int(0.299 * red + 0.587 * green + 0.114 * blue), 0, 255);
}

void addTileToHistogram(ToneTable::Histogram& histogram, const uint8_t* bgraTexels, int rowTexels,
                        int coveredWidth, int coveredHeight) {
    // Unusable arguments leave the counts as they were. Otherwise the tile is added to them, so
    // the caller starts from a zeroed histogram.
    if (!bgraTexels || coveredWidth <= 0 || coveredHeight <= 0 || rowTexels < coveredWidth) return;
    for (int y = 0; y < coveredHeight; ++y) {
        const uint8_t* texel = bgraTexels + size_t(y) * size_t(rowTexels) * 4;
        for (int x = 0; x < coveredWidth; ++x, texel += 4)
            ++histogram[size_t(toneLuminance(texel[2], texel[1], texel[0]))];
    }
}

}  // namespace tesuvo::display
