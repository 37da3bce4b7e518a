/*
 * Hands out fixed-size cells of the glyph pages and remembers which character each holds. A caller
 * asks find() first; on a miss it draws into the slot from allocate() and then calls commit(),
 * which makes the character findable. Free cells are chained by index through nextFree, and cells
 * leave that chain without returning to it. The cell vector is sized once in the constructor, so
 * record pointers stay valid while the contents change on reuse.
 */
#include "display/GlyphCache.h"

#include <utility>

namespace tesuvo::display {

GlyphCache::GlyphCache(int cellSize, int pageCount, std::function<int(int count)> pickRandomCell)
    : cellSize_(cellSize), pageCount_(pageCount), pickRandomCell_(std::move(pickRandomCell)) {
    if (cellSize_ > 0 && cellSize_ <= kPageSize && pageCount_ > 0) {
        // Leftover pixels at the right and top of a page stay unused: cells of 24 give 10 per row
        // and 100 per page.
        cellsPerRow_ = kPageSize / cellSize_;
        cellsPerPage_ = cellsPerRow_ * cellsPerRow_;
        cells_.resize(size_t(cellsPerPage_) * size_t(pageCount_));
    }
    for (size_t i = 0; i < cells_.size(); ++i)
        cells_[i].nextFree = i + 1 < cells_.size() ? int(i + 1) : -1;
    freeHead_ = cells_.empty() ? -1 : 0;
}

const GlyphCache::CellRecord* GlyphCache::find(char16_t character) const {
    const auto it = cellOf_.find(character);
    return it == cellOf_.end() ? nullptr : &cells_[size_t(it->second)];
}

std::optional<GlyphCache::Slot> GlyphCache::allocate(char16_t character) {
    if (cells_.empty()) return std::nullopt;
    if (const auto it = cellOf_.find(character); it != cellOf_.end()) return slotOf(it->second);

    int cell = freeHead_;
    if (cell >= 0) {
        freeHead_ = cells_[size_t(cell)].nextFree;
        cells_[size_t(cell)].nextFree = -1;
    } else {
        const int count = cellCount();
        // The remainder keeps any picked number in range; a negative one is shifted up, so -3 of
        // 100 cells becomes 97.
        cell = pickRandomCell_ ? pickRandomCell_(count) % count : 0;
        if (cell < 0) cell += count;
        forget(cell);
    }
    return slotOf(cell);
}

const GlyphCache::CellRecord& GlyphCache::commit(const Slot& slot, char16_t character,
                                                 int advance) {
    CellRecord& record = cells_[size_t(slot.cell)];
    // Covers a slot whose cell was committed for another character since it was handed out.
    if (record.used && record.character != character) forget(slot.cell);
    // A character keeps exactly one cell; a stale one it may still hold is simply left unused
    // until eviction picks it.
    if (const auto it = cellOf_.find(character); it != cellOf_.end() && it->second != slot.cell)
        cells_[size_t(it->second)].used = false;

    const float scale = 1.0f / float(kPageSize);
    record.used = true;
    record.character = character;
    record.page = slot.page;
    record.u0 = float(slot.x) * scale;
    record.u1 = float(slot.x + advance) * scale;
    record.v0 = float(slot.y + cellSize_) * scale;
    record.v1 = float(slot.y) * scale;
    record.advance = advance;
    cellOf_[character] = slot.cell;
    return record;
}

GlyphCache::Slot GlyphCache::slotOf(int cell) const {
    // With 24-pixel cells, cell 137 is number 37 of page 1: column 7, row 3, origin (168, 72).
    const int inPage = cell % cellsPerPage_;
    return Slot{cell, cell / cellsPerPage_, (inPage % cellsPerRow_) * cellSize_,
                (inPage / cellsPerRow_) * cellSize_};
}

// Drops the character a cell holds from the map, leaving the cell unused.
void GlyphCache::forget(int cell) {
    CellRecord& record = cells_[size_t(cell)];
    if (record.used) {
        const auto it = cellOf_.find(record.character);
        // The character may have moved to another cell meanwhile; that newer entry must survive.
        if (it != cellOf_.end() && it->second == cell) cellOf_.erase(it);
    }
    record.used = false;
}

}  // namespace tesuvo::display
