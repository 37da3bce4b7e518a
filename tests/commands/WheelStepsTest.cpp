// Wheel deltas become whole steps: notches at once, fractions once they add up, and never a step
// against the direction the wheel turned.
#include "commands/WheelSteps.h"

#include <gtest/gtest.h>

#include <vector>

namespace tesuvo::commands {
namespace {

TEST(WheelSteps, DeltasToSteps) {
    struct Case {
        const char* name;
        std::vector<int> deltas;
        std::vector<int> steps;  // what each delta fires
    };
    const Case cases[] = {
        {"notch up", {120}, {1}},
        {"notch down", {-120}, {-1}},
        {"two notches in one event", {240}, {2}},
        {"no movement", {0}, {0}},
        {"small up is never down", {30}, {0}},
        {"small down", {-30}, {0}},
        {"quarters add up", {30, 30, 30, 30, 30}, {0, 0, 0, 1, 0}},
        {"remainder carries", {100, 100, 100}, {0, 1, 1}},
        {"reverse drops the remainder", {100, -30, -100}, {0, 0, -1}},
        {"reverse after a step", {150, -20, 20, 110}, {1, 0, 0, 1}},
        {"zero keeps the remainder", {60, 0, 60}, {0, 0, 1}},
        {"large notch and rest", {-300, -60}, {-2, -1}},
        {"touchpad flick", {8, 16, 24, 32, 40, 48}, {0, 0, 0, 0, 1, 0}},
        {"huge delta is bounded", {1 << 30}, {(1 << 20) / 120}},
    };
    for (const Case& c : cases) {
        WheelSteps wheel;
        std::vector<int> fired;
        for (int delta : c.deltas) fired.push_back(wheel.add(delta));
        EXPECT_EQ(fired, c.steps) << c.name;
    }
}

TEST(WheelSteps, ResetDropsTheRemainder) {
    WheelSteps wheel;
    EXPECT_EQ(wheel.add(100), 0);
    wheel.reset();
    EXPECT_EQ(wheel.add(100), 0);
    EXPECT_EQ(wheel.add(20), 1);
}

}  // namespace
}  // namespace tesuvo::commands
