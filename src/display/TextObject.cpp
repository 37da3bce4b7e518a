/*
 * Draws and measures text by fetching each character's glyph from a cache of cells on texture
 * pages. Measuring, wrapping and drawing all reach a glyph through cellFor, which renders and
 * uploads a missing one, so measuring a text already fills the cache for drawing it. InitText has
 * to run first: without a cache, sizes come out as 0 and nothing is drawn. After detach, measuring
 * still works from the font alone, while drawing does nothing until InitText supplies a device
 * again.
 */
#include "display/TextObject.h"

#include "display/TextLayout.h"
#include "platform/Random.h"

#include <algorithm>
#include <cmath>

namespace tesuvo::display {

namespace {

std::u16string_view viewOf(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())};
}

int randomCell(int count) {
    return std::min(count - 1, int(std::floor(platform::TransitionRandom::uniform(0, count))));
}

}  // namespace

void TextObject::InitText(gpu::Device* device, const QString& family, int height, int pageCount) {
    pages_.clear();
    device_ = device;
    // The pages start out null; cellFor creates a texture when the first glyph lands on a page.
    pages_.resize(size_t(std::max(0, pageCount)));
    rasterizer_ = std::make_unique<GlyphRasterizer>(family, height);
    cache_ = std::make_unique<GlyphCache>(height, pageCount, &randomCell);
}

void TextObject::detach() {
    pages_.assign(pages_.size(), nullptr);
    device_ = nullptr;
    // The cells point into pages that are gone.
    if (cache_)
        cache_ = std::make_unique<GlyphCache>(cache_->cellSize(), cache_->pageCount(), &randomCell);
}

// Null means the glyph cannot be drawn now; advanceOf then asks the rasterizer, and drawLine ends
// the line.
const GlyphCache::CellRecord* TextObject::cellFor(char16_t character) {
    if (!cache_) return nullptr;
    if (const GlyphCache::CellRecord* cell = cache_->find(character)) return cell;
    if (!device_) return nullptr;
    const std::optional<GlyphCache::Slot> slot = cache_->allocate(character);
    if (!slot) return nullptr;
    gpu::TextureRef& page = pages_[size_t(slot->page)];
    if (!page)
        page = device_->createTexture(GlyphCache::kPageSize, GlyphCache::kPageSize,
                                      gpu::TextureFormat::ARGB4444, 1);
    if (!page) return nullptr;
    const GlyphRasterizer::Glyph glyph = rasterizer_->render(character);
    const int size = cache_->cellSize();
    page->upload(0, slot->x, slot->y, size, size, glyph.texels.data(), size);
    // The commit comes after the upload, so a failed page creation leaves by the return above
    // without recording a cell that has no texels.
    return &cache_->commit(*slot, character, glyph.advance);
}

int TextObject::advanceOf(char16_t character) {
    if (const GlyphCache::CellRecord* cell = cellFor(character)) return cell->advance;
    return rasterizer_ ? rasterizer_->advance(character) : 0;
}

QSize TextObject::MeasureText(const QString& text) {
    if (text.isEmpty() || !cache_) return {0, 0};
    const int width =
        measureText(viewOf(text), clientWidth_, [this](char16_t c) { return advanceOf(c); });
    return {width, cache_->cellSize()};
}

void TextObject::DrawTextAt(const QString& text, int x, int y, uint32_t argb) {
    // The limit is a screen position, not a length: at x 100 with a client width of 640, 540
    // pixels remain for the text.
    drawLine(viewOf(text), x, y, clientWidth_, argb);
}

void TextObject::DrawTextInRect(const QString& text, const QRect& rect, uint32_t argb,
                                int alignment) {
    if (!cache_) return;
    const std::u16string_view all = viewOf(text);
    // Left plus width gives the exclusive edge that wrapInRect expects. QRect::right() is one
    // less: for left 10 and width 100 it returns 109, not 110, and would cost each line a pixel.
    const auto lines = wrapInRect(all, rect.left(), rect.top(), rect.left() + rect.width(),
                                  rect.top() + rect.height(), alignment, cache_->cellSize(),
                                  [this](char16_t c) { return advanceOf(c); });
    // The limit is where the last wrapped character ends, so drawLine's own test lets exactly the
    // characters of this line through.
    for (const PlacedLine& line : lines)
        drawLine(all.substr(line.start, line.length), line.x, line.y, line.x + line.width, argb);
}

void TextObject::drawLine(std::u16string_view text, int x, int y, int limit, uint32_t argb) {
    if (!device_ || !cache_ || text.empty()) return;
    const int size = cache_->cellSize();
    // Every glyph of the line as two triangles; glyphs of pages in one array draw in one call.
    struct Batch {
        const gpu::Texture* page;
        std::vector<gpu::Vertex> vertices;
    };
    std::vector<Batch> batches;
    for (const char16_t character : text) {
        const GlyphCache::CellRecord* cell = cellFor(character);
        if (!cell) break;
        // The first character that does not fit ends the line, even if a narrower one follows,
        // which is the rule fittingPrefix measures by.
        if (x + cell->advance > limit) break;
        // A space only moves x on and adds no vertices.
        if (character != u' ' && pages_[size_t(cell->page)]) {
            const gpu::Texture* page = pages_[size_t(cell->page)].get();
            // A glyph wider than its cell shows only the cell, never its neighbour.
            const int shown = std::min(cell->advance, size);
            // With 32-pixel cells, an advance of 20 shows 20/256 of the page's width; an advance
            // of 40 shows 32 pixels, yet x still moves on by 40.
            const float u1 = cell->u0 + float(shown) / float(GlyphCache::kPageSize);
            const float left = float(x) - 0.5f, right = float(x + shown) - 0.5f;
            const float top = float(y) - 0.5f, bottom = float(y + size) - 0.5f;
            const float layer = float(page->layer());
            const gpu::Vertex quad[6] = {
                {left, top, 0, 1, argb, cell->u0, cell->v0, layer},
                {right, top, 0, 1, argb, u1, cell->v0, layer},
                {left, bottom, 0, 1, argb, cell->u0, cell->v1, layer},
                {right, top, 0, 1, argb, u1, cell->v0, layer},
                {right, bottom, 0, 1, argb, u1, cell->v1, layer},
                {left, bottom, 0, 1, argb, cell->u0, cell->v1, layer},
            };
            // The layer travels in each vertex, so glyphs from different pages can share a batch
            // as long as their pages belong to the same array.
            auto batch = std::find_if(batches.begin(), batches.end(), [page](const Batch& b) {
                return b.page->array() == page->array();
            });
            if (batch == batches.end()) batch = batches.insert(batches.end(), Batch{page, {}});
            batch->vertices.insert(batch->vertices.end(), std::begin(quad), std::end(quad));
        }
        x += cell->advance;
    }
    // A line of spaces leaves here, before any device state is touched.
    if (batches.empty()) return;

    device_->setStage(0, gpu::StageState::modulate());
    const gpu::SamplerState previousSampler = device_->sampler(0);
    gpu::SamplerState point;
    point.addressU = point.addressV = gpu::Address::Clamp;
    device_->setSampler(0, point);
    for (const Batch& batch : batches) {
        device_->setTexture(0, batch.page);
        device_->drawTriangleBatch(batch.vertices.data(), int(batch.vertices.size()), true);
    }
    device_->setTexture(0, nullptr);
    device_->setSampler(0, previousSampler);
}

}  // namespace tesuvo::display
