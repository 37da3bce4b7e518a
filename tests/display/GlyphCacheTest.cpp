#include "display/GlyphCache.h"
#include "display/TextLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <string>

namespace tesuvo::display {
namespace {

// A random source that hands out scripted cells and remembers the range it was asked for.
struct ScriptedPicks {
    std::deque<int> picks;
    int lastCount = -1;

    std::function<int(int)> fn() {
        return [this](int count) {
            lastCount = count;
            const int cell = picks.front();
            picks.pop_front();
            return cell;
        };
    }
};

// What a text object does for each character it draws: serve it from the cache or render it into
// a fresh cell. Rendered characters are appended to `rendered`.
const GlyphCache::CellRecord* cellFor(GlyphCache& cache, char16_t ch, std::u16string& rendered) {
    if (const auto* record = cache.find(ch)) return record;
    const auto slot = cache.allocate(ch);
    if (!slot) return nullptr;
    rendered += ch;
    return &cache.commit(*slot, ch, 5);
}

TEST(GlyphCache, GridFollowsTheCellSize) {
    struct Case {
        int cellSize, pages, perRow, cells;
    };
    for (const Case c : {Case{16, 4, 16, 1024}, Case{24, 2, 10, 200}, Case{256, 1, 1, 1},
                         Case{257, 4, 0, 0}, Case{0, 4, 0, 0}}) {
        SCOPED_TRACE(c.cellSize);
        GlyphCache cache(c.cellSize, c.pages, [](int) { return 0; });
        EXPECT_EQ(cache.cellsPerRow(), c.perRow);
        EXPECT_EQ(cache.cellCount(), c.cells);
        EXPECT_EQ(cache.allocate(u'A').has_value(), c.cells > 0);
    }
}

TEST(GlyphCache, FreeCellsAreHandedOutInIndexOrderAcrossPages) {
    // 100-pixel cells: 2 per row, 4 per page, 8 over two pages.
    ScriptedPicks random{{6}};
    GlyphCache cache(100, 2, random.fn());
    const std::array<std::array<int, 3>, 8> expected{{{0, 0, 0},
                                                      {0, 100, 0},
                                                      {0, 0, 100},
                                                      {0, 100, 100},
                                                      {1, 0, 0},
                                                      {1, 100, 0},
                                                      {1, 0, 100},
                                                      {1, 100, 100}}};
    for (int i = 0; i < 8; ++i) {
        const char16_t ch = char16_t(u'a' + i);
        const auto slot = cache.allocate(ch);
        ASSERT_TRUE(slot);
        EXPECT_EQ(slot->cell, i);
        EXPECT_EQ((std::array{slot->page, slot->x, slot->y}), expected[size_t(i)]);
        cache.commit(*slot, ch, 50);
    }
    // Full: the victim is drawn uniformly from all cells and keeps its place in the grid.
    const auto slot = cache.allocate(u'z');
    ASSERT_TRUE(slot);
    EXPECT_EQ(random.lastCount, 8);
    EXPECT_EQ((std::array{slot->cell, slot->page, slot->x, slot->y}), (std::array{6, 1, 0, 100}));
}

TEST(GlyphCache, CommittedCellHasUpsideDownTextureCoordinates) {
    GlyphCache cache(16, 4, [](int) { return 0; });
    std::optional<GlyphCache::Slot> slot;
    for (char16_t ch = 0; ch <= 17; ++ch) slot = cache.allocate(ch);  // cell 17: column 1, row 1
    const GlyphCache::CellRecord& record = cache.commit(*slot, u'g', 9);
    EXPECT_EQ(cache.find(u'g'), &record);
    EXPECT_TRUE(record.used);
    EXPECT_EQ(record.character, u'g');
    EXPECT_EQ(record.page, 0);
    EXPECT_FLOAT_EQ(record.u0, 16.0f / 256);
    EXPECT_FLOAT_EQ(record.u1, 25.0f / 256);
    EXPECT_FLOAT_EQ(record.v0, 32.0f / 256);
    EXPECT_FLOAT_EQ(record.v1, 16.0f / 256);
    EXPECT_EQ(record.advance, 9);
}

TEST(GlyphCache, MoreCharactersThanCellsEvictsRandomCells) {
    // 128-pixel cells on one page: 4 cells.
    ScriptedPicks random{{2, 0}};
    GlyphCache cache(128, 1, random.fn());
    std::u16string rendered;
    for (const char16_t ch : std::u16string_view(u"abcd")) cellFor(cache, ch, rendered);
    const auto* e = cellFor(cache, u'e', rendered);  // evicts cell 2, 'c'
    EXPECT_EQ(cache.find(u'c'), nullptr);
    EXPECT_EQ(e->character, u'e');
    EXPECT_FLOAT_EQ(e->v1, 128.0f / 256);  // cell 2: column 0, row 1
    for (const char16_t ch : std::u16string_view(u"abd"))
        EXPECT_NE(cache.find(ch), nullptr) << char(ch);

    cellFor(cache, u'c', rendered);  // rendered again, into cell 0 of 'a'
    cellFor(cache, u'b', rendered);  // still cached
    EXPECT_EQ(rendered, u"abcdec");
    EXPECT_EQ(cache.find(u'a'), nullptr);
    for (const char16_t ch : std::u16string_view(u"bcde"))
        EXPECT_NE(cache.find(ch), nullptr) << char(ch);
}

TEST(GlyphCache, RenderingACachedCharacterAgainReusesItsCell) {
    GlyphCache cache(64, 1, [](int) { return 0; });
    const auto first = cache.allocate(u'x');
    cache.commit(*first, u'x', 7);
    const auto again = cache.allocate(u'x');
    ASSERT_TRUE(again);
    EXPECT_EQ(again->cell, first->cell);
    EXPECT_EQ(cache.allocate(u'y')->cell, first->cell + 1);
}

// Digits advance by their value; everything else by 6.
int digitAdvance(char16_t ch) {
    return ch >= u'0' && ch <= u'9' ? int(ch - u'0') : 6;
}

TEST(TextLayout, MeasureCutsAtTheLastCharacterThatFits) {
    struct Case {
        std::u16string_view text;
        int clientWidth, width;
    };
    for (const Case c : {Case{u"", 100, 0}, Case{u"44", 100, 8}, Case{u"4444", 10, 8},
                         Case{u"4444", 16, 16}, Case{u"4444", 3, 0},
                         // stops at the first misfit, though a narrower one follows
                         Case{u"4914", 10, 4}}) {
        SCOPED_TRACE(c.clientWidth);
        EXPECT_EQ(measureText(c.text, c.clientWidth, digitAdvance), c.width);
    }
}

TEST(TextLayout, FittingPrefixCountsFromTheStartPosition) {
    struct Case {
        int x, limit, count;
    };
    for (const Case c : {Case{5, 11, 2}, Case{5, 14, 3}, Case{12, 14, 0}, Case{-3, 3, 2}}) {
        EXPECT_EQ(fittingPrefix(u"333", c.x, c.limit, digitAdvance), c.count)
            << c.x << " " << c.limit;
    }
}

TEST(TextLayout, WrapPlacesLinesByAlignment) {
    // Width 7 takes three 2-pixel characters, then the remaining two.
    struct Case {
        int alignment, x0, x1;
    };
    for (const Case c : {Case{0, 10, 10}, Case{kAlignCenter, 10, 11}, Case{kAlignRight, 11, 13}}) {
        SCOPED_TRACE(c.alignment);
        EXPECT_EQ(wrapInRect(u"22222", 10, 20, 17, 100, c.alignment, 8, digitAdvance),
                  (std::vector<PlacedLine>{{0, 3, c.x0, 20, 6}, {3, 2, c.x1, 28, 4}}));
    }
}

TEST(TextLayout, WrapStopsAtTheBottomOrWhenNothingFits) {
    struct Case {
        int right, bottom;
        size_t lines;
    };
    // Two characters per line at width 4, 8-pixel lines from y = 0.
    for (const Case c :
         {Case{4, 17, 2}, Case{4, 24, 3}, Case{4, 7, 0}, Case{4, 1000, 5}, Case{1, 1000, 0}}) {
        SCOPED_TRACE(testing::Message() << c.right << " " << c.bottom);
        const auto lines = wrapInRect(u"2222222222", 0, 0, c.right, c.bottom, 0, 8, digitAdvance);
        EXPECT_EQ(lines.size(), c.lines);
    }
    // A character wider than the rectangle ends the wrap even with text left over.
    EXPECT_EQ(wrapInRect(u"229", 0, 0, 5, 100, 0, 8, digitAdvance),
              (std::vector<PlacedLine>{{0, 2, 0, 0, 4}}));
}

}  // namespace
}  // namespace tesuvo::display
