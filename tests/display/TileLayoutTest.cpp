#include "display/TileLayout.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tesuvo::display {
namespace {

// Texel (x, y) of a texture of the given width, as 0xAARRGGBB.
uint32_t texel(const std::vector<uint8_t>& texels, int texWidth, int x, int y) {
    uint32_t value;
    std::memcpy(&value, texels.data() + (size_t(y) * size_t(texWidth) + size_t(x)) * 4, 4);
    return value;
}

TEST(TileLayout, GridCoversTheImageBottomRowFirst) {
    const std::vector<TileRect> tiles = tileGrid(100, 70, 64, 64);
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ((std::array{tiles[1].x0, tiles[1].y0, tiles[1].x1, tiles[1].y1}),
              (std::array{64, 0, 100, 64}));
    EXPECT_EQ((std::array{tiles[2].x0, tiles[2].y0, tiles[2].x1, tiles[2].y1}),
              (std::array{0, 64, 64, 70}));
    EXPECT_EQ(tiles[3].texWidth, 64);  // edge tiles keep the full texture size
    EXPECT_TRUE(tileGrid(0, 10, 64, 64).empty());
}

TEST(TileLayout, OnePixelImageGetsBorderColumnAndRow) {
    const uint8_t pixel[4] = {10, 20, 30, 0};  // one 24-bit pixel, row padded to 4
    const SourcePixels source{pixel, 1, 1, 24, false, nullptr, nullptr};
    const std::vector<TileRect> tiles = tileGrid(1, 1, 4, 4);
    std::vector<uint8_t> texels(4 * 4 * 4, 0xEE);
    ASSERT_TRUE(convertTile(source, tiles[0], texels.data()));
    const uint32_t expected = 0xFF1E140Au;
    EXPECT_EQ(texel(texels, 4, 0, 0), expected);
    EXPECT_EQ(texel(texels, 4, 1, 0), expected);     // border column
    EXPECT_EQ(texel(texels, 4, 0, 1), expected);     // border row
    EXPECT_EQ(texel(texels, 4, 1, 1), expected);     // the border row's border texel
    EXPECT_EQ(texel(texels, 4, 2, 0), 0xEEEEEEEEu);  // never sampled, left alone
}

TEST(TileLayout, FullWidthTileHasNoBorderColumnAndRowsFollowTheStoredOrder) {
    // 4 x 2 grey image, stored top-down: stored row 0 (values 1..4) is the picture's top row.
    const uint8_t rows[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const SourcePixels source{rows, 4, 2, 8, true, nullptr, nullptr};
    std::vector<uint8_t> texels(4 * 4 * 4, 0xEE);
    ASSERT_TRUE(convertTile(source, tileGrid(4, 2, 4, 4)[0], texels.data()));
    EXPECT_EQ(texel(texels, 4, 0, 0), 0xFF050505u);  // texture row 0 is the bottom row
    EXPECT_EQ(texel(texels, 4, 3, 1), 0xFF040404u);
    EXPECT_EQ(texel(texels, 4, 3, 2), 0xFF040404u);  // the border row copies the top row
}

TEST(TileLayout, DepthsConvertToBlueGreenRedAlpha) {
    const std::vector<uint32_t> palette = {0x80102030u, 0xFF405060u};
    struct Case {
        const char* label;
        int bits;
        std::vector<uint8_t> row;
        uint32_t expected;
    };
    const Case cases[] = {
        {"32 keeps alpha", 32, {1, 2, 3, 4}, 0x04030201u},
        {"24 is opaque", 24, {1, 2, 3, 0}, 0xFF030201u},
        {"8 palette keeps the entry's alpha", 8, {0, 0, 0, 0}, 0x80102030u},
        {"1 is opaque", 1, {0x00, 0, 0, 0}, 0xFF102030u},
    };
    for (const Case& c : cases) {
        const SourcePixels source{c.row.data(), 1, 1, c.bits, false, &palette, nullptr};
        std::vector<uint8_t> texels(2 * 2 * 4, 0);
        ASSERT_TRUE(convertTile(source, tileGrid(1, 1, 2, 2)[0], texels.data())) << c.label;
        EXPECT_EQ(texel(texels, 2, 0, 0), c.expected) << c.label;
    }
}

TEST(TileLayout, PackedDepthsStartAtTheTilesOwnColumn) {
    // 1 bit: a tile starting at column 9 reads bit 1 (the second most significant) of byte 1.
    const std::vector<uint32_t> twoColours = {0xFF000000u, 0xFFFFFFFFu};
    const uint8_t bits[4] = {0x00, 0x40, 0x00, 0x00};  // only column 9 is set
    const SourcePixels mono{bits, 16, 1, 1, false, &twoColours, nullptr};
    const std::vector<TileRect> monoTiles = tileGrid(16, 1, 9, 1);
    std::vector<uint8_t> texels(9 * 1 * 4, 0);
    ASSERT_TRUE(convertTile(mono, monoTiles[1], texels.data()));
    EXPECT_EQ(texel(texels, 9, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(texel(texels, 9, 1, 0), 0xFF000000u);

    // 4 bits: a tile starting at an odd column begins with the low nibble.
    std::vector<uint32_t> sixteen(16);
    for (uint32_t i = 0; i < 16; ++i) sixteen[i] = 0xFF000000u | i;
    std::vector<std::array<uint32_t, 2>> nibbles(256);
    for (uint32_t n = 0; n < 256; ++n) nibbles[n] = {sixteen[n >> 4], sixteen[n & 0x0F]};
    const uint8_t packed[4] = {0x12, 0x34, 0, 0};  // columns 0..3 hold 1, 2, 3, 4
    const SourcePixels four{packed, 4, 1, 4, false, &sixteen, &nibbles};
    const std::vector<TileRect> fourTiles = tileGrid(4, 1, 3, 1);
    std::vector<uint8_t> fourTexels(3 * 4, 0);
    ASSERT_TRUE(convertTile(four, fourTiles[1], fourTexels.data()));  // covers column 3 only
    EXPECT_EQ(texel(fourTexels, 3, 0, 0), 0xFF000004u);
    std::vector<TileRect> oddStart = tileGrid(4, 1, 4, 1);
    oddStart[0].x0 = 1;  // a tile whose first column is odd
    std::vector<uint8_t> oddTexels(4 * 4, 0);
    ASSERT_TRUE(convertTile(four, oddStart[0], oddTexels.data()));
    EXPECT_EQ(texel(oddTexels, 4, 0, 0), 0xFF000002u);
    EXPECT_EQ(texel(oddTexels, 4, 1, 0), 0xFF000003u);
    EXPECT_EQ(texel(oddTexels, 4, 3, 0), 0xFF000004u);  // the border texel
}

TEST(TileLayout, CellsAndMovieCoordinates) {
    const std::vector<TileRect> tiles = tileGrid(130, 70, 128, 128);
    const std::vector<Cell> cells = cellsOf(tiles, false);
    ASSERT_EQ(cells.size(), 2u * 2u + 2u);  // 2 x 2 cells in tile 0, 1 x 2 in tile 1
    EXPECT_EQ((std::array{cells[1].x0, cells[1].y0, cells[1].x1, cells[1].y1}),
              (std::array{0, 64, 64, 70}));  // the column goes bottom to top
    EXPECT_FLOAT_EQ(cells[1].v0, 0.5f);
    EXPECT_FLOAT_EQ(cells[1].v1, 70.0f / 128);
    EXPECT_EQ(cells[4].tileIndex, 1);
    EXPECT_FLOAT_EQ(cells[4].u1, 2.0f / 128);
    const std::vector<Cell> movie = cellsOf(tiles, true);
    EXPECT_FLOAT_EQ(movie[0].v0, 70.0f / 128);  // mirrored within the tile's covered height
    EXPECT_FLOAT_EQ(movie[1].v1, 0.0f);
}

TEST(TileLayout, HandMadeMipRegionsHalveToEvenSizes) {
    EXPECT_EQ(mipRegionSizes(65, 9), (std::vector<int>{66, 34, 18, 10, 6, 4, 2, 2, 2}));
    EXPECT_EQ(mipRegionSizes(64, 3), (std::vector<int>{64, 32, 16}));
    EXPECT_EQ(mipRegionSizes(1, 2), (std::vector<int>{2, 2}));
}

}  // namespace
}  // namespace tesuvo::display
