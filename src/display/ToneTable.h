#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tesuvo::display {

// The tone curve the tone-curve filters read: for each input level 0..255 the output of red,
// green and blue, kept as doubles so that several operations in a row lose nothing; converted to
// bytes only when uploaded. Pure: the view owns one and uploads it when it changed.
class ToneTable {
public:
    struct Entry {
        double red = 0, green = 0, blue = 0;
    };
    using Histogram = std::array<uint64_t, 256>;

    ToneTable() { Reset(); }

    const Entry& operator[](int index) const { return entries_[std::size_t(index)]; }
    // Sets one entry on all three channels (the tone curve controller's strokes).
    void set(int index, double value);

    // The identity: entry i is (i, i, i).
    void Reset();
    // n gradations (ignored unless 1 <= n <= 256), each at the middle of its band.
    void Posterize(int gradations);
    void Nega();
    // The upper half (127..255) turned over.
    void Solarize();
    // An S curve by `rate` (0.1 for the menu), or its inverse.
    void HighContrast(double rate);
    void LowContrast(double rate);
    // Each channel raised to 1 / (1 + rate) (negative rates darken).
    void Brighten(double rate);
    // Black and white points where `blackFraction` and `whiteFraction` of the pixels lie below
    // and above; a straight line between. Nothing for an empty histogram.
    void AutoLevels(const Histogram& luminance, double blackFraction, double whiteFraction);

    // The 256 x 1 texture's texels: red, green, blue bytes per entry. Values are clamped to
    // 0..255 and truncated; a value that is not a number gives 0.
    std::array<uint8_t, 256 * 3> toBytes() const;

private:
    std::array<Entry, 256> entries_;
};

// The luminance (0.299 red + 0.587 green + 0.114 blue, truncated) of one pixel.
int toneLuminance(int red, int green, int blue);

// Counts the luminance of the picture's own pixels in one tile read back from its texture:
// blue-green-red-alpha texels, rows `rowTexels` apart, of which only the first `coveredWidth` x
// `coveredHeight` hold the picture (an edge tile's texture is larger than its part).
void addTileToHistogram(ToneTable::Histogram& histogram, const uint8_t* bgraTexels, int rowTexels,
                        int coveredWidth, int coveredHeight);

}  // namespace tesuvo::display
