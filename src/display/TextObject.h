#pragma once

#include "display/GlyphCache.h"
#include "display/GlyphRasterizer.h"
#include "display/gpu/Device.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

namespace tesuvo::display {

// One text object of the view: a font, a glyph cache of 256 x 256 pages of 1-bit coverage, and
// the drawing of lines in screen pixels. Characters are rendered once and served from the cache;
// when it is full a random cell is reused. GUI thread, with the device's context current.
class TextObject {
public:
    // Drops the pages and starts over with a font of this family and height (the cell size).
    void InitText(gpu::Device* device, const QString& family, int height, int pageCount);
    // Lets go of the device's textures (the device is going away).
    void detach();
    bool attached() const { return device_ != nullptr; }

    // The width every line is cut at: the view's client width.
    void setClientWidth(int width) { clientWidth_ = width; }
    int cellSize() const { return cache_ ? cache_->cellSize() : 0; }

    // One line with its top-left at (x, y), in ARGB.
    void DrawTextAt(const QString& text, int x, int y, uint32_t argb);
    // Width of the characters that fit into the client width; height the cell size (0 for "").
    QSize MeasureText(const QString& text);
    // Wrapped into the rectangle between any two characters; alignment 0 left, 1 centred,
    // 2 right.
    void DrawTextInRect(const QString& text, const QRect& rect, uint32_t argb, int alignment);

    const GlyphCache* cache() const { return cache_.get(); }

private:
    const GlyphCache::CellRecord* cellFor(char16_t character);
    int advanceOf(char16_t character);
    void drawLine(std::u16string_view text, int x, int y, int limit, uint32_t argb);

    gpu::Device* device_ = nullptr;
    std::unique_ptr<GlyphRasterizer> rasterizer_;
    std::unique_ptr<GlyphCache> cache_;
    std::vector<gpu::TextureRef> pages_;
    int clientWidth_ = 0;
};

}  // namespace tesuvo::display
