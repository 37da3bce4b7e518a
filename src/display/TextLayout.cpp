/*
 * Places text using only the caller's character advances: a shared greedy loop finds how much
 * fits, and measuring, cutting and wrapping are built on it.
 */
#include "display/TextLayout.h"

namespace tesuvo::display {

namespace {

struct Fit {
    size_t count = 0;
    int width = 0;
};

// Reaching the limit exactly still fits. From x = 10 to limit 30 with advances of 8, two
// characters fit (26) and the third (34) does not.
Fit fit(std::u16string_view text, int x, int limit, const AdvanceOf& advanceOf) {
    Fit result;
    for (const char16_t ch : text) {
        const int advance = advanceOf(ch);
        if (x + result.width + advance > limit) break;
        result.width += advance;
        ++result.count;
    }
    return result;
}

}  // namespace

// Text wider than the client yields the width of the part that fits.
int measureText(std::u16string_view text, int clientWidth, const AdvanceOf& advanceOf) {
    return fit(text, 0, clientWidth, advanceOf).width;
}

int fittingPrefix(std::u16string_view text, int x, int limit, const AdvanceOf& advanceOf) {
    return int(fit(text, x, limit, advanceOf).count);
}

std::vector<PlacedLine> wrapInRect(std::u16string_view text, int left, int top, int right,
                                   int bottom, int alignment, int lineHeight,
                                   const AdvanceOf& advanceOf) {
    std::vector<PlacedLine> lines;
    const int width = right - left;
    size_t start = 0;
    int y = top;
    // Only full lines are placed: a height of 50 holds two lines of 20, and the remaining text is
    // left out.
    while (start < text.size() && y + lineHeight <= bottom) {
        const Fit line = fit(text.substr(start), left, right, advanceOf);
        // Not even one character fits, so stopping here prevents an endless loop.
        if (line.count == 0) break;
        int x = left;
        // Centring wins if both flags are set.
        if (alignment & kAlignCenter)
            x = left + (width - line.width) / 2;
        else if (alignment & kAlignRight)
            x = right - line.width;
        lines.push_back(PlacedLine{start, line.count, x, y, line.width});
        start += line.count;
        y += lineHeight;
    }
    return lines;
}

}  // namespace tesuvo::display
