#include "display/GlyphRasterizer.h"

#include <QFontMetrics>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <algorithm>

namespace tesuvo::display {
namespace {

constexpr int kHeight = 16;

// The texel rows (bottom-up) holding any coverage, as the lowest and highest; {-1, -1} if none.
std::pair<int, int> coveredRows(const GlyphRasterizer::Glyph& glyph, int cellSize) {
    int low = -1, high = -1;
    for (int row = 0; row < cellSize; ++row) {
        const auto begin = glyph.texels.begin() + row * cellSize;
        if (std::any_of(begin, begin + cellSize, [](uint16_t t) { return t != 0; })) {
            if (low < 0) low = row;
            high = row;
        }
    }
    return {low, high};
}

TEST(GlyphRasterizer, CoverageIsOneBit) {
    const GlyphRasterizer rasterizer("DejaVu Sans", kHeight);
    for (const char16_t ch : std::u16string_view(u"AgW@&\u00e9\u3042")) {
        SCOPED_TRACE(int(ch));
        const GlyphRasterizer::Glyph glyph = rasterizer.render(ch);
        ASSERT_EQ(glyph.texels.size(), size_t(kHeight * kHeight));
        EXPECT_TRUE(std::all_of(glyph.texels.begin(), glyph.texels.end(),
                                [](uint16_t t) { return t == 0x0000 || t == 0xFFFF; }));
        EXPECT_NE(coveredRows(glyph, kHeight).first, -1);  // '&' too: no mnemonic processing
    }
}

TEST(GlyphRasterizer, SpaceAdvancesWithoutCoverage) {
    const GlyphRasterizer::Glyph glyph = GlyphRasterizer("DejaVu Sans", kHeight).render(u' ');
    EXPECT_EQ(coveredRows(glyph, kHeight).first, -1);
    EXPECT_GT(glyph.advance, 0);
}

TEST(GlyphRasterizer, AdvanceIsTheFonts) {
    const GlyphRasterizer rasterizer("DejaVu Sans", kHeight);
    EXPECT_GT(rasterizer.render(u'W').advance, rasterizer.render(u'i').advance);
    EXPECT_EQ(rasterizer.render(u'm').advance,
              QFontMetrics(rasterizer.font()).horizontalAdvance(QChar(u'm')));
}

TEST(GlyphRasterizer, RowsAreBottomUpAndDescendersFit) {
    for (const int height : {8, kHeight, 24}) {
        SCOPED_TRACE(height);
        const GlyphRasterizer rasterizer("DejaVu Sans", height);
        const QFontMetrics metrics(rasterizer.font());
        ASSERT_LE(metrics.ascent() + metrics.descent(), height);
        // The picture's row `ascent` (counted from the top) is the first below the baseline; in
        // bottom-up texel rows that is row height - 1 - ascent.
        const int belowBaseline = height - 1 - metrics.ascent();
        const auto underscore = coveredRows(rasterizer.render(u'_'), height);
        ASSERT_NE(underscore.first, -1);
        EXPECT_LE(underscore.second, belowBaseline);

        const auto caret = coveredRows(rasterizer.render(u'^'), height);
        ASSERT_NE(caret.first, -1);
        EXPECT_GE(caret.first, height / 2);

        // 'p' stands on the baseline and its descender reaches below it.
        const auto p = coveredRows(rasterizer.render(u'p'), height);
        EXPECT_LE(p.first, belowBaseline);
        EXPECT_GT(p.second, belowBaseline);
    }
}

// The panels' default family ("MS UI Gothic") is not on a Linux system: fontconfig's fallback
// must still draw Japanese names with real glyphs, each its own and none the missing-glyph box
// that an unassigned code point gets. Skipped where no Japanese font is installed.
TEST(GlyphRasterizer, JapaneseNamesDrawRealGlyphsThroughTheDefaultFamily) {
    const GlyphRasterizer rasterizer(GlyphRasterizer::kFallbackFamily, kHeight);
    if (!QFontMetrics(QFont("IPAGothic")).inFont(QChar(u'\u3042')) &&
        !QFontMetrics(rasterizer.font()).inFont(QChar(u'\u3042')))
        GTEST_SKIP() << "no Japanese font installed";
    const std::vector<uint16_t> missing = rasterizer.render(u'\u0378').texels;
    std::vector<std::vector<uint16_t>> seen;
    for (const char16_t ch : std::u16string_view(u"\u3042\u3044\u6f22\u5b57\u30ab\u30ca")) {
        SCOPED_TRACE(int(ch));
        const std::vector<uint16_t> texels = rasterizer.render(ch).texels;
        EXPECT_NE(texels, missing);
        EXPECT_EQ(std::find(seen.begin(), seen.end(), texels), seen.end());
        seen.push_back(texels);
    }
}

// Whatever fonts there are (CTest also runs this with a font configuration that holds only
// DejaVu), Latin names draw and a Japanese one draws something rather than nothing.
TEST(GlyphRasterizer, TextDrawsWithoutTheJapaneseFonts) {
    const GlyphRasterizer rasterizer(GlyphRasterizer::kFallbackFamily, kHeight);
    for (const char16_t ch : std::u16string_view(u"Aa9_\u3042")) {
        SCOPED_TRACE(int(ch));
        const GlyphRasterizer::Glyph glyph = rasterizer.render(ch);
        EXPECT_NE(coveredRows(glyph, kHeight).first, -1);
        EXPECT_GT(glyph.advance, 0);
    }
}

}  // namespace
}  // namespace tesuvo::display

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
