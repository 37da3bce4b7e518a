#include "widgets/ToneCurveStroke.h"

#include <gtest/gtest.h>

namespace tesuvo::widgets {
namespace {

// The plot of a view 800 x 600: left 640, bottom 520.
constexpr TonePlot kPlot{640, 520};

TEST(ToneCurveStroke, AClickSetsTheEntriesUnderThePixel) {
    display::ToneTable table;
    // x 10 pixels in is entry 20; y 32 pixels up is output 64.
    EXPECT_TRUE(applyToneStroke(table, kPlot, 650, 488, 650, 488));
    EXPECT_EQ(table[20].red, 64);
    EXPECT_EQ(table[20].blue, 64);
    EXPECT_EQ(table[21].red, 21);  // the neighbour untouched
}

TEST(ToneCurveStroke, DragsAboveAndBelowThePlotClampTheOutput) {
    display::ToneTable table;
    applyToneStroke(table, kPlot, 640, 300, 660, 300);  // far above
    for (int i = 0; i <= 40; ++i) EXPECT_EQ(table[i].red, 255) << i;
    applyToneStroke(table, kPlot, 700, 700, 720, 700);  // far below
    for (int i = 120; i <= 160; ++i) EXPECT_EQ(table[i].green, 0) << i;
}

TEST(ToneCurveStroke, AFastDragIsInterpolatedEitherWay) {
    for (const bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft);
        display::ToneTable table;
        // From entry 0 at output 0 to entry 254 at output 254.
        if (rightToLeft)
            applyToneStroke(table, kPlot, 767, 393, 640, 520);
        else
            applyToneStroke(table, kPlot, 640, 520, 767, 393);
        table.Nega();  // every entry was written: the identity turned over
        for (int i = 0; i <= 254; ++i) EXPECT_EQ(table[i].red, 255 - i) << i;
    }
}

TEST(ToneCurveStroke, StrokesBesideThePlotChangeNothingAndEdgesAreCut) {
    display::ToneTable table;
    EXPECT_FALSE(applyToneStroke(table, kPlot, 600, 400, 630, 450));  // left of it
    EXPECT_FALSE(applyToneStroke(table, kPlot, 900, 400, 800, 450));  // right of it
    for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i].red, i);
    // From outside into the plot: entries from 0 up to the pointer.
    EXPECT_TRUE(applyToneStroke(table, kPlot, 600, 520, 650, 520));
    for (int i = 0; i <= 20; ++i) EXPECT_EQ(table[i].red, 0) << i;
    EXPECT_EQ(table[21].red, 21);
}

}  // namespace
}  // namespace tesuvo::widgets
