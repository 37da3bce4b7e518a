/*
 * Checks how a hover fade turns clock readings into a level from 0 to 255, and how a title is
 * typed out at such a level. One fade object is asked repeatedly in time order, because a fade out
 * starts from the level its earlier calls reached.
 */
#include "widgets/ControllerFade.h"

#include <gtest/gtest.h>

using namespace tesuvo::widgets;

TEST(ControllerFade, FadesInThenOutFromWhereverItGot) {
    ControllerFade fade;
    struct Step {
        uint32_t now;
        bool hovered;
        int level;
        bool redraw;
    } steps[] = {
        {1000, true, 0, true},     // just entered at 1000
        {1250, true, 127, true},   // half way in
        {1600, true, 255, false},  // fully in
    };
    for (const Step& s : steps) {
        const auto got = fade.level(s.now, 1000, s.hovered);
        EXPECT_EQ(got.value, s.level) << s.now;
        EXPECT_EQ(got.redraw, s.redraw) << s.now;
    }
    // Left at 2000: out from 255.
    EXPECT_EQ(fade.level(2100, 2000, false).value, 204);
    EXPECT_EQ(fade.level(2600, 2000, false).value, 0);
    EXPECT_FALSE(fade.level(2600, 2000, false).redraw);

    // Entered at 3000 and left at 3100, half way in: out from the level reached.
    ControllerFade partial;
    EXPECT_EQ(partial.level(3100, 3000, true).value, 51);
    // A full fade takes 500 ms, so 50 ms take off 25.5 of the 51 reached, and the rest is cut to
    // 25; cutting the step first would give 26.
    EXPECT_EQ(partial.level(3150, 3100, false).value, 25);
    EXPECT_EQ(partial.level(3300, 3100, false).value, 0);          // never below 0
    EXPECT_EQ(partial.level(0x10u, 0xFFFFFFF0u, true).value, 16);  // a wrapped clock
}

TEST(ControllerFade, TypingRevealTypesThenBlinks) {
    const QString title = QStringLiteral("IMAGE SEEK BAR");  // 14 characters
    struct Case {
        int level;
        const char* expected;
    } cases[] = {
        {0, "_"},
        {63, "IMAGE _"},  // 63 * 14 / 127 = 6.9
        {126, "IMAGE SEEK BA_"},
        {127, "IMAGE SEEK BAR"},
        {159, "IMAGE SEEK BAR_"},  // (159 - 127) / 32 = 1
        {191, "IMAGE SEEK BAR"},
        {223, "IMAGE SEEK BAR_"},
        {255, "IMAGE SEEK BAR"},
    };
    // Above 127 the cursor changes every 32 levels and shows at odd counts: 223 gives (223 - 127)
    // / 32 = 3, so it is there.
    for (const Case& c : cases) EXPECT_EQ(typingReveal(title, c.level), QString(c.expected));
}
