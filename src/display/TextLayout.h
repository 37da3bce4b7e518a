#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace tesuvo::display {

// Line fitting for the glyph-cache text: how much of a UTF-16 text fits between two x positions,
// and how a text is wrapped into a rectangle. Every code unit is one character (a surrogate pair
// counts as two), and a line may break between any two of them; there is no word wrapping.
// `advanceOf` gives a character's advance width in pixels.
using AdvanceOf = std::function<int(char16_t)>;

// The width of the leading characters of `text` that fit into [0, clientWidth): the sum of the
// advances up to the first character that would pass the client width. The line height (the cell
// size, or 0 for an empty text) is left to the caller.
int measureText(std::u16string_view text, int clientWidth, const AdvanceOf& advanceOf);

// How many characters are drawn starting at `x` before one would end beyond `limit`
// (x + advance > limit ends the line).
int fittingPrefix(std::u16string_view text, int x, int limit, const AdvanceOf& advanceOf);

// Alignment bits for wrapInRect; 0 is left-aligned. Centring wins when both bits are set.
inline constexpr int kAlignCenter = 1;
inline constexpr int kAlignRight = 2;

// One wrapped line: the characters text[start, start + length), drawn with their top-left at
// (x, y); `width` is the sum of their advances.
struct PlacedLine {
    size_t start;
    size_t length;
    int x;
    int y;
    int width;

    bool operator==(const PlacedLine&) const = default;
};

// Wraps `text` into the rectangle: each line, `lineHeight` below the previous one starting at
// `top`, takes as many characters as fit into the rectangle's width and is placed according to
// `alignment`. Wrapping stops when the next line would end below `bottom` or takes no character.
std::vector<PlacedLine> wrapInRect(std::u16string_view text, int left, int top, int right,
                                   int bottom, int alignment, int lineHeight,
                                   const AdvanceOf& advanceOf);

}  // namespace tesuvo::display
