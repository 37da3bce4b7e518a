#include "filelist/SlideshowTimer.h"

#include <gtest/gtest.h>

using tesuvo::filelist::SlideshowTimer;

TEST(SlideshowTimer, StepsAfterTheIntervalCountedFromTheLastChange) {
    SlideshowTimer timer;
    EXPECT_FALSE(timer.due(100000, 3000));  // not running
    timer.start(1000);
    struct Step {
        uint32_t now;
        bool due;
    } steps[] = {{1000, false}, {4000, false}, {4001, true}};
    for (const Step& s : steps) EXPECT_EQ(timer.due(s.now, 3000), s.due) << s.now;
    timer.restart(4500);  // a page shown (its transition ended) at 4500
    EXPECT_FALSE(timer.due(7400, 3000));
    EXPECT_TRUE(timer.due(7501, 3000));
    EXPECT_TRUE(timer.due(4501, -5));  // a negative interval counts as 0
    timer.stop();
    EXPECT_FALSE(timer.due(90000, 3000));

    timer.start(0xFFFFFF00u);  // across the clock's wrap
    EXPECT_FALSE(timer.due(0x100u, 3000));
    EXPECT_TRUE(timer.due(0xFFFFFF00u + 3001u, 3000));
}
