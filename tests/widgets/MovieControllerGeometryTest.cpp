/*
 * Checks the arithmetic behind the movie controller: where its parts lie, how a pointer position
 * becomes a time or volume, and how times, rates and volumes are written. Functions are called
 * with plain numbers, so no window or movie is needed. Times are multiples of kSecond, independent
 * of the unit.
 */
#include "widgets/MovieControllerGeometry.h"

#include <gtest/gtest.h>

namespace tesuvo::widgets {
namespace {

constexpr decode::MovieTime kSecond = decode::kMovieTimePerSecond;

TEST(MovieControllerGeometry, LayoutHangsFromTheBottomLeftHalf) {
    // Stacked up from 596, 4 above the bottom: a margin of 4, buttons of 16, a gap of 4, the bar
    // of 16 and the text line of 12 make 52, hence the top at 544.
    const MovieControllerLayout l = movieControllerLayout(801, 600, 12);
    EXPECT_EQ(l.controller, (WidgetRect{2, 544, 400, 596}));
    EXPECT_EQ(l.textLine, (WidgetRect{2, 544, 400, 556}));
    EXPECT_EQ(l.positionBar, (WidgetRect{6, 556, 396, 572}));
    EXPECT_EQ(l.playPause, (WidgetRect{6, 576, 22, 592}));
    EXPECT_EQ(l.rewind, (WidgetRect{26, 576, 42, 592}));
    EXPECT_EQ(l.fastForward, (WidgetRect{46, 576, 62, 592}));
    EXPECT_EQ(l.mute, (WidgetRect{312, 576, 328, 592}));
    EXPECT_EQ(l.volume, (WidgetRect{332, 576, 396, 592}));
    EXPECT_EQ(l.rateX, 78);
    EXPECT_EQ(l.rateY, 576);
}

TEST(MovieControllerGeometry, BarPositionsAreClampedAndSafeOnNarrowWindows) {
    const decode::MovieTime end = 60 * kSecond;
    EXPECT_EQ(positionAtBar(4 + 50, 0, 108, 0, end), 30 * kSecond);  // the middle of 100 pixels
    EXPECT_EQ(positionAtBar(-20, 0, 108, 0, end), 0);
    EXPECT_EQ(positionAtBar(500, 0, 108, 0, end), end);
    // A bar narrower than its margins, or an empty range: the start, never a division by 0.
    for (const int right : {8, 4, 0, -30}) EXPECT_EQ(positionAtBar(3, 0, right, 5, end), 5);
    EXPECT_EQ(positionAtBar(50, 0, 108, 7, 7), 7);

    EXPECT_DOUBLE_EQ(volumeAtBar(-5, 10, 74), 0.0);
    EXPECT_DOUBLE_EQ(volumeAtBar(42, 10, 74), 0.5);
    EXPECT_DOUBLE_EQ(volumeAtBar(100, 10, 74), 1.0);
    EXPECT_DOUBLE_EQ(volumeAtBar(5, 10, 10), 0.0);

    EXPECT_EQ(knobCentre(800, 0, 0, 0), 10);  // an empty range counts as 1
    // In a window 800 wide the bar runs from 6 to 396; less 4 at each end that leaves 382 pixels
    // from 10, the same margins positionAtBar uses.
    EXPECT_EQ(knobCentre(800, 30 * kSecond, 0, end), 10 + 382 / 2);
}

TEST(MovieControllerGeometry, TimeTextTakesTheFormatOfTheLength) {
    const struct {
        decode::MovieTime current, latest;
        const char* text;
    } cases[] = {
        {3 * kSecond + kSecond / 4, 59 * kSecond, "0:03 / 0:59"},
        {kSecond / 2, 3 * kSecond + kSecond * 96 / 100, "0:00 / 0:03"},
        {90 * kSecond, 3600 * kSecond, "0:01:30 / 1:00:00"},
        {5 * kSecond, 61 * kSecond + kSecond / 2, "0:05 / 1:01"},
        // Hours go on counting.
        {0, 61 * 3600 * kSecond, "0:00:00 / 61:00:00"},
    };
    // The length alone decides whether hours are written, from 3600 seconds on, so both times
    // match in form. Fractions are cut: 3.96 seconds reads 0:03.
    for (const auto& c : cases) EXPECT_EQ(movieTimeText(c.current, c.latest), c.text);
    EXPECT_EQ(movieClockText(75 * kSecond), "1:15");
    EXPECT_EQ(movieClockText(kSecond / 100 * 7), "0:00");
}

TEST(MovieControllerGeometry, RateAndVolumeLabels) {
    EXPECT_EQ(movieRateText(100), "x 1");
    EXPECT_EQ(movieRateText(-200), "x -2");
    EXPECT_EQ(movieRateText(150), "x 1.5");
    EXPECT_EQ(movieVolumeLabel(0.805, true), "Volume (80%)");
    // 0.29 * 100 falls just below 29 in doubles, so a plain cut would give 28; yet 80.5 above must
    // not round up to 81.
    EXPECT_EQ(movieVolumeLabel(0.29, true), "Volume (29%)");
    EXPECT_EQ(movieVolumeLabel(0.805, false), "Volume");
}

}  // namespace
}  // namespace tesuvo::widgets
