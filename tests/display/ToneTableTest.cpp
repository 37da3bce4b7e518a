/*
 * Exercises a 256-entry table holding a red, green and blue value per entry. A new table is the
 * identity, entry n holding n, so the tests apply operations to fresh tables and read entries back
 * as floating-point values. toBytes is where those values become bytes, three per entry and
 * clamped to 0..255. Automatic levels work from a 256-bin luminance histogram, which
 * addTileToHistogram fills from a picture's texels.
 */
#include "display/ToneTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tesuvo::display {
namespace {

// Posterizing to 4 levels makes bands of 64 entries and gives each the middle of its band, so
// entry 63 becomes 32 and entry 64 becomes 96. Solarizing inverts from 127 upwards: 126 stays, 127
// becomes 255 - 127 = 128.
TEST(ToneTable, OperationsOnTheIdentity) {
    const struct {
        const char* name;
        std::function<void(ToneTable&)> apply;
        std::array<int, 4> at;        // entries looked at
        std::array<double, 4> value;  // their red value after the operation
    } cases[] = {
        {"posterize 1",
         [](ToneTable& t) { t.Posterize(1); },
         {0, 100, 200, 255},
         {128, 128, 128, 128}},
        {"posterize 256",
         [](ToneTable& t) { t.Posterize(256); },
         {0, 100, 200, 255},
         {0, 100, 200, 255}},
        {"posterize 4", [](ToneTable& t) { t.Posterize(4); }, {0, 63, 64, 255}, {32, 32, 96, 224}},
        {"posterize 0 is ignored",
         [](ToneTable& t) { t.Posterize(0); },
         {0, 1, 2, 255},
         {0, 1, 2, 255}},
        {"nega", [](ToneTable& t) { t.Nega(); }, {0, 1, 128, 255}, {255, 254, 127, 0}},
        {"nega twice",
         [](ToneTable& t) {
             t.Nega();
             t.Nega();
         },
         {0, 1, 128, 255},
         {0, 1, 128, 255}},
        {"solarize", [](ToneTable& t) { t.Solarize(); }, {0, 126, 127, 255}, {0, 126, 128, 0}},
        {"brighten 0", [](ToneTable& t) { t.Brighten(0); }, {0, 64, 128, 255}, {0, 64, 128, 255}},
        {"high contrast 0",
         [](ToneTable& t) { t.HighContrast(0); },
         {0, 64, 128, 255},
         {0, 64, 128, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToneTable table;
        c.apply(table);
        for (size_t k = 0; k < c.at.size(); ++k)
            EXPECT_NEAR(table[c.at[k]].red, c.value[k], 1e-9) << "entry " << c.at[k];
    }
}

TEST(ToneTable, BrightenLiftsTheMiddleAndDarkenLowersIt) {
    ToneTable brighter, darker;
    brighter.Brighten(0.1);
    darker.Brighten(-0.1);
    EXPECT_GT(brighter[128].green, 128);
    EXPECT_LT(darker[128].blue, 128);
    // Brightening either way bends the curve between its ends, so white stays at 255 and black at
    // 0.
    EXPECT_DOUBLE_EQ(brighter[255].red, 255);
    EXPECT_DOUBLE_EQ(darker[0].red, 0);
}

TEST(ToneTable, RepeatedHighContrastThenBrightenStaysFinite) {
    ToneTable table;
    for (int i = 0; i < 30; ++i) table.HighContrast(0.1);
    table.LowContrast(0.1);
    table.Brighten(0.1);
    for (int i = 0; i < 256; ++i) {
        EXPECT_TRUE(std::isfinite(table[i].red)) << i;
        EXPECT_GE(table[i].red, 0) << i;
    }
    const auto bytes = table.toBytes();
    EXPECT_EQ(bytes[0], 0);
    // Entry n starts at byte 3 * n, so the white entry's first byte is 255 * 3 = 765.
    EXPECT_EQ(bytes[255 * 3], 255);
    // A value that is not a number uploads as 0.
    table.set(7, std::nan(""));
    EXPECT_EQ(table.toBytes()[7 * 3], 0);
    table.set(8, 1e9);
    EXPECT_EQ(table.toBytes()[8 * 3 + 2], 255);
}

TEST(ToneTable, AutoLevelsStretchesBetweenTheClippedEnds) {
    ToneTable::Histogram single{};
    single[100] = 1000;
    ToneTable table;
    table.AutoLevels(single, 0.001, 0.001);
    EXPECT_EQ(table[99].red, 0);
    EXPECT_EQ(table[100].red, 255);  // one grey: black and white point meet there
    EXPECT_EQ(table[255].red, 255);

    ToneTable::Histogram spread{};
    spread[50] = 10;
    spread[150] = 10;
    ToneTable stretched;
    // The only filled bins become black and white, so entry 100 lands at (100 - 50) / (150 - 50) *
    // 255 = 127.5.
    stretched.AutoLevels(spread, 0, 0);
    EXPECT_EQ(stretched[50].red, 0);
    EXPECT_EQ(stretched[150].red, 255);
    EXPECT_NEAR(stretched[100].red, 127.5, 1e-9);

    ToneTable untouched;
    // An empty histogram has no ends to stretch between, so the table has to stay as it was.
    untouched.AutoLevels(ToneTable::Histogram{}, 0.001, 0.001);
    EXPECT_EQ(untouched[42].red, 42);
}

TEST(ToneTable, HistogramCountsOnlyThePicturesPartOfAnEdgeTile) {
    // A 4 x 2 texture of which the picture covers 3 x 1; the padding is white.
    std::array<uint8_t, 4 * 2 * 4> texels;
    texels.fill(255);
    for (int x = 0; x < 3; ++x) {
        texels[size_t(x) * 4] = 0;        // blue
        texels[size_t(x) * 4 + 1] = 0;    // green
        texels[size_t(x) * 4 + 2] = 100;  // red: luminance 29
    }
    ToneTable::Histogram histogram{};
    // The arguments after the texels are the row length of 4 and the covered size of 3 x 1.
    // Counting any padding would put white texels in bin 255.
    addTileToHistogram(histogram, texels.data(), 4, 3, 1);
    EXPECT_EQ(histogram[29], 3u);
    EXPECT_EQ(histogram[255], 0u);
    addTileToHistogram(histogram, texels.data(), 4, 5, 1);  // wider than its rows: ignored
    addTileToHistogram(histogram, nullptr, 4, 3, 1);
    uint64_t total = 0;
    for (uint64_t bin : histogram) total += bin;
    EXPECT_EQ(total, 3u);
}

TEST(ToneTable, LuminanceWeights) {
    // The three primaries add up to 76 + 149 + 29 = 254 while white gives 255, so fractions may
    // only be dropped after the weighted channels are summed.
    EXPECT_EQ(toneLuminance(255, 255, 255), 255);
    EXPECT_EQ(toneLuminance(255, 0, 0), 76);
    EXPECT_EQ(toneLuminance(0, 255, 0), 149);
    EXPECT_EQ(toneLuminance(0, 0, 255), 29);
}

}  // namespace
}  // namespace tesuvo::display
