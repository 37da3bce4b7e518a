#pragma once

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tesuvo::display {

// The cell bookkeeping of one text object: which character lives in which cell of the 256 x 256
// glyph pages, and where that cell is. The GL side renders a glyph into the slot handed out by
// allocate() and then records it with commit(). The cache never grows: once every cell is taken,
// a cell picked at random is evicted and its character is rendered again when next needed.
class GlyphCache {
public:
    static constexpr int kPageSize = 256;

    struct CellRecord {
        bool used = false;
        char16_t character = 0;
        int page = 0;
        // Texture coordinates of the glyph; v0 belongs to the top edge of the quad and is the
        // larger one, because glyphs are stored upside down like every bitmap.
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        int advance = 0;
        int nextFree = -1;  // -1 for the last free cell
    };

    // Where a glyph is to be rendered: the cell, its page and the pixel origin within the page.
    struct Slot {
        int cell;
        int page;
        int x;
        int y;
    };

    // `pickRandomCell(count)` returns a cell index in [0, count), uniform; it chooses the victim
    // when every cell is taken. A cell size outside 1 ... 256 leaves no cell at all, and then
    // every allocation fails.
    GlyphCache(int cellSize, int pageCount, std::function<int(int count)> pickRandomCell);

    // The cell holding `character`, or null when it has not been rendered (or was evicted).
    const CellRecord* find(char16_t character) const;

    // A cell to render `character` into: the head of the free list or, when the list is empty, a
    // random cell whose old character is forgotten. A character that already has a cell gets that
    // cell back, so rendering it again overwrites it in place. Empty when there are no cells.
    std::optional<Slot> allocate(char16_t character);

    // Records the rendered glyph in the slot's cell and maps the character to it.
    const CellRecord& commit(const Slot& slot, char16_t character, int advance);

    int cellSize() const { return cellSize_; }
    int pageCount() const { return pageCount_; }
    int cellCount() const { return int(cells_.size()); }
    int cellsPerRow() const { return cellsPerRow_; }

private:
    Slot slotOf(int cell) const;
    void forget(int cell);

    int cellSize_;
    int pageCount_;
    int cellsPerRow_ = 0;
    int cellsPerPage_ = 0;
    std::function<int(int)> pickRandomCell_;
    std::vector<CellRecord> cells_;
    int freeHead_ = -1;
    std::unordered_map<char16_t, int> cellOf_;
};

}  // namespace tesuvo::display
