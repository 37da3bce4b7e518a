#include "widgets/SeekBarGeometry.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace tesuvo::widgets;

TEST(SeekBarGeometry, LayoutOverTheRightHalf) {
    const SeekBarLayout layout = seekBarLayout(0, 801, 600, 12);
    EXPECT_EQ(layout.bar, (WidgetRect{408, 560, 793, 596}));
    EXPECT_EQ(layout.track, (WidgetRect{412, 572, 789, 592}));
    EXPECT_EQ(layout.titleTop, 560);
}

TEST(SeekBarGeometry, PointsMapToViewableImagesOnly) {
    // Positions 0 and 1 are folders, 5 an archive: they take no room on the bar.
    const std::vector<int> viewable{2, 3, 4, 6};
    struct Case {
        int x;
        std::optional<int> expected;
    } cases[] = {
        {100, 2}, {124, 2}, {125, 3}, {199, 6}, {200, 6},  // the right edge: the last image
        {50, 2},                                           // left of the track: the first
        {900, 6},
    };
    for (const Case& c : cases) EXPECT_EQ(SeekBarEntryAt(c.x, 100, 200, viewable), c.expected);
    EXPECT_EQ(SeekBarEntryAt(150, 100, 200, {}), std::nullopt);            // nothing viewable
    EXPECT_EQ(SeekBarEntryAt(150, 100, 100, viewable), std::nullopt);      // track of no width
    EXPECT_EQ(SeekBarEntryAt(1 << 30, -(1 << 30), 1 << 30, viewable), 6);  // no overflow
}

TEST(SeekBarGeometry, MarksCoverTheirShareAndAreAtLeastEightPixels) {
    EXPECT_EQ(seekBarMark(7, {7}, 100, 500).left, 100);  // one image: the whole track
    EXPECT_EQ(seekBarMark(7, {7}, 100, 500).right, 500);
    EXPECT_EQ(seekBarMark(9, {7}, 100, 500).right, 500);  // not viewable: the whole track

    std::vector<int> thousand(1000);
    std::iota(thousand.begin(), thousand.end(), 0);
    for (int position : {0, 500, 999}) {
        const MarkSpan mark = seekBarMark(position, thousand, 100, 500);
        EXPECT_EQ(mark.right - mark.left, 8) << position;
    }
    const MarkSpan wide = seekBarMark(3, {1, 3}, 100, 500);
    EXPECT_EQ(wide.left, 300);
    EXPECT_EQ(wide.right, 500);
}

TEST(SeekBarGeometry, TrackUnfoldsFromItsCentre) {
    const WidgetRect track{100, 50, 300, 70};  // 200 x 20
    EXPECT_EQ(unfoldedTrack(track, 0), (WidgetRect{190, 59, 210, 60}));
    EXPECT_EQ(unfoldedTrack(track, 127).width(), 200);
    EXPECT_EQ(unfoldedTrack(track, 127).height(), 2);
    EXPECT_EQ(unfoldedTrack(track, 255), (WidgetRect{100, 50, 300, 70}));
}
