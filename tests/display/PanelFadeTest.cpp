/*
 * Drives the panel fade with made-up millisecond clock values, so nothing waits and every step is
 * exact. pointerMoved gets the position, whether it is over the panels, whether Shift or Ctrl is
 * held, whether auto display is on, and the time; it starts a fade or brings the panels back.
 * advance then works out the level for a given time, from 255 for fully shown down to 0, so a test
 * calls it before reading a faded level.
 */
#include "display/PanelFade.h"

#include <gtest/gtest.h>

using tesuvo::display::PanelFade;

namespace {

// A fade that has begun: the first move only starts the clock.
PanelFade startedOver(uint32_t now) {
    PanelFade fade;
    fade.pointerMoved({10, 10}, true, false, true, now);
    return fade;
}

}  // namespace

TEST(PanelFade, FadesOutOverHalfASecondAfterThePointerLeaves) {
    PanelFade fade = startedOver(1000);
    fade.pointerMoved({900, 500}, false, false, true, 2000);  // leaves at 2000
    ASSERT_TRUE(fade.fading());
    // The drop is truncated before it is subtracted: at 2250 it is 250 * 255 / 500 = 127, which
    // leaves 128, and at 2499 it is 254, which leaves 1.
    struct Step {
        uint32_t now;
        int level;
    } steps[] = {{2000, 255}, {2100, 204}, {2250, 128}, {2499, 1}, {2500, 0}};
    for (const Step& step : steps) {
        fade.advance(step.now);
        EXPECT_EQ(fade.level(), step.level) << step.now;
    }
    EXPECT_FALSE(fade.fading());  // the timer stops drawing frames
}

TEST(PanelFade, ReturningPointerShowsThePanelsAtOnceUnlessShiftOrCtrl) {
    PanelFade fade = startedOver(1000);
    fade.pointerMoved({900, 500}, false, false, true, 2000);
    fade.advance(2600);
    ASSERT_EQ(fade.level(), 0);
    fade.setListHidden(true);

    EXPECT_FALSE(fade.pointerMoved({20, 20}, true, true, true, 2700));  // Ctrl held
    EXPECT_EQ(fade.level(), 0);
    // The pointer has to shift by a pixel here, because a repeated position is ignored.
    EXPECT_TRUE(fade.pointerMoved({21, 20}, true, false, true, 2710));
    EXPECT_EQ(fade.level(), 255);
    EXPECT_FALSE(fade.listHidden());
    fade.advance(5000);  // still over the panels: no fade
    EXPECT_EQ(fade.level(), 255);
}

TEST(PanelFade, SamePositionAgainChangesNothingAndWrappedClockStillCounts) {
    PanelFade fade = startedOver(0xFFFFFF00u);
    fade.pointerMoved({10, 10}, false, false, true, 0xFFFFFF10u);  // same position: ignored
    EXPECT_FALSE(fade.fading());
    fade.pointerMoved({11, 10}, false, false, true, 0xFFFFFFF0u);
    fade.advance(0x100u);  // 0x110 ms later across the wrap
    EXPECT_EQ(fade.level(), 255 - 0x110 * 255 / 500);
}

TEST(PanelFade, CommandsKeepThePanelsUntilThePointerMovesAway) {
    PanelFade fade = startedOver(1000);
    fade.pointerMoved({900, 500}, false, false, true, 2000);
    fade.advance(2600);
    fade.showFully();
    fade.commandExecuted();
    fade.advance(9000);
    EXPECT_EQ(fade.level(), 255);
    fade.pointerMoved({901, 500}, false, false, true, 9000);  // leaves the panels again
    fade.advance(9600);
    EXPECT_EQ(fade.level(), 0);
}

TEST(PanelFade, WithoutAutoDisplayAnyMoveBringsThePanelsBackAndTheyFadeAgain) {
    PanelFade fade;
    fade.hide();
    EXPECT_TRUE(fade.pointerMoved({5, 5}, false, false, false, 100));
    EXPECT_EQ(fade.level(), 255);
    EXPECT_FALSE(fade.pointerMoved({6, 5}, true, false, false, 200));  // shown: nothing to do
    // At 700 at least 500 ms have passed since either move, so the fade is over whichever one it
    // counts from.
    fade.advance(700);
    EXPECT_EQ(fade.level(), 0);
}
