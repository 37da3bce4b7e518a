#pragma once

#include <QFont>
#include <QString>

#include <cstdint>
#include <vector>

namespace tesuvo::display {

// Renders single characters of a system font as 1-bit coverage for the glyph pages. The font is
// not antialiased, so every texel is either fully covered or empty. Needs a QGuiApplication.
class GlyphRasterizer {
public:
    // The family used when none is given.
    static constexpr const char* kFallbackFamily = "MS UI Gothic";

    // `height` is the cell height in pixels. Like a font requested by its cell height, the pixel
    // size is the largest whose ascent plus descent still fits into the cell, so descenders are
    // not cut off; an unknown family resolves to a substitute through the font database.
    GlyphRasterizer(const QString& family, int height);

    int cellSize() const { return cellSize_; }
    const QFont& font() const { return font_; }

    struct Glyph {
        // cellSize x cellSize texels, 0xFFFF where the glyph covers the pixel and 0x0000
        // elsewhere, row by row in bottom-up order: texel row 0 is the bottom row of the cell
        // picture. Copied row r to page row (cell origin y + r), the glyph lies upside down in
        // the page, which is what the cell's texture coordinates (v0 at the top edge of the quad
        // = origin y + cellSize) expect.
        std::vector<uint16_t> texels;
        int advance = 0;  // the font's advance width in pixels
    };

    // Renders one UTF-16 code unit left- and top-aligned into the cell; '&' is drawn as it is.
    // A lone surrogate is rendered as whatever the font shows for it.
    Glyph render(char16_t character) const;
    // The font's advance width of a character, without drawing it.
    int advance(char16_t character) const;

private:
    int cellSize_;
    QFont font_;
};

}  // namespace tesuvo::display
