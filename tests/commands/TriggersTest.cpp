/*
 * Checks how raw mouse and keyboard input is turned into the trigger codes that bindings are
 * stored under. Drag distances, wheel deltas with held buttons, and Qt keys each have a function
 * of their own, and all of them deliver codes from one shared number range. The name table gives
 * those codes their display text. The functions are called without any set-up or shared state, so
 * the tests can run in any order.
 */
#include "commands/Triggers.h"

#include <QtCore/qnamespace.h>

#include <gtest/gtest.h>

#include <set>

namespace tesuvo::commands {
namespace {

// Under 10 in both directions is still a click, exactly 10 is neither click nor gesture, and from
// 11 on the longer axis decides. On a tie the vertical axis wins: (12, -12) is up, while (-40,
// -39) is left. Positive dy points down.
TEST(Triggers, GestureThresholds) {
    struct Case {
        int dx, dy;
        std::optional<int> code;
    };
    const Case cases[] = {
        {0, 0, kRightClick},     {9, 9, kRightClick},    {-9, -9, kRightClick},
        {10, 0, std::nullopt},   {0, -10, std::nullopt}, {10, 10, std::nullopt},
        {11, 0, kRightGesture},  {-11, 3, kLeftGesture}, {12, -12, kUpGesture},
        {-11, 11, kDownGesture}, {3, 40, kDownGesture},  {-40, -39, kLeftGesture},
    };
    for (const Case& c : cases) EXPECT_EQ(gestureCode(c.dx, c.dy), c.code) << c.dx << "," << c.dy;
}

TEST(Triggers, WheelAndMiddleButtonChords) {
    struct Wheel {
        int delta;
        bool right, x1, x2;
        int code;
    };
    // An up code needs a delta of at least 120; 119 and even 0 give the down code, so the size of
    // a delta beyond that does not matter. With several buttons held, the right one comes before
    // X1 and X1 before X2.
    const Wheel wheels[] = {
        {120, false, false, false, kWheelUp},       {119, false, false, false, kWheelDown},
        {-120, false, false, false, kWheelDown},    {360, true, true, false, kRightWheelUp},
        {-240, true, false, true, kRightWheelDown}, {120, false, true, true, kX1WheelUp},
        {0, false, true, false, kX1WheelDown},      {240, false, false, true, kX2WheelUp},
        {-1, false, false, true, kX2WheelDown},
    };
    for (const Wheel& w : wheels)
        EXPECT_EQ(wheelCode(w.delta, w.right, w.x1, w.x2), w.code) << w.delta << w.right << w.x1;

    EXPECT_EQ(middleUpCode(false, false, false), kWheelClick);
    // The same precedence as for the wheel: right, then X1, then X2.
    EXPECT_EQ(middleUpCode(true, true, true), kRightWheelClick);
    EXPECT_EQ(middleUpCode(false, true, true), kX1WheelClick);
    EXPECT_EQ(middleUpCode(false, false, true), kX2WheelClick);
}

TEST(Triggers, MouseTriggersForImageSteps) {
    for (int code : {2, 4, 136, 137, 138, 151, 152, 153, 154, 155, 156})
        EXPECT_TRUE(IsMouseTrigger(code)) << code;
    // The int cast keeps the list to one type; mixed with a plain char it would not compile. Codes
    // next to the accepted ranges, such as 139 and 157, are included to pin their ends.
    for (int code : {5, 6, 139, 140, 141, 142, 157, 158, 159, int('A'), 13})
        EXPECT_FALSE(IsMouseTrigger(code)) << code;
}

TEST(Triggers, NameTable) {
    const std::span<const TriggerName> names = triggerNames();
    EXPECT_EQ(names.front().name, "R click");
    // The table's order is part of what is checked, not only its content.
    EXPECT_EQ(names[2].code, kWheelUp);
    EXPECT_EQ(names.back().name, "Pause");
    std::set<int> codes;
    for (const TriggerName& entry : names) {
        // A code listed twice would have two names, and a lookup by code could return just one of
        // them.
        EXPECT_TRUE(codes.insert(entry.code).second) << entry.code;
        EXPECT_TRUE(entry.code >= 0 && entry.code <= 255) << entry.code;
    }
    // Code 226 is named by its hexadecimal value, 0xe2.
    const std::pair<int, const char*> named[] = {
        {220, "\\"},
        {222, "^"},
        {186, ":"},
        {226, "0xe2"},
        {'A', "A"},
        {'0', "0"},
        {96, "NUM(0)"},
        {106, "NUM(*)"},
        {123, "F12"},
        {240, "Caps Lock"},
        {28, "Convert"},
        {29, "Non Convert"},
        {157, "Screen saver startup"},
        {27, "ESC"},
    };
    for (const auto& [code, name] : named) EXPECT_EQ(triggerName(code), name) << code;
    // Codes without an entry give an empty name, even when they lie within 0 to 255.
    for (int code : {0, 1, 108, 255}) EXPECT_TRUE(triggerName(code).isEmpty()) << code;
}

TEST(Triggers, VirtualKeysFromQtKeys) {
    struct Case {
        int key;
        bool keypad;
        int code;
    };
    // The keypad flag separates keys with the same symbol: Key_7 is 55 ('7') in the main block and
    // 103 on the keypad. Enter and Home do not depend on it for their code. Keys without a virtual
    // key, such as Shift, F13 or a plus outside the keypad, give 0.
    const Case cases[] = {
        {Qt::Key_H, false, 'H'},
        {Qt::Key_7, false, '7'},
        {Qt::Key_7, true, 103},
        {Qt::Key_Plus, true, 107},
        {Qt::Key_Minus, true, 109},
        {Qt::Key_Minus, false, 189},
        {Qt::Key_Period, true, 110},
        {Qt::Key_Period, false, 190},
        {Qt::Key_Slash, true, 111},
        {Qt::Key_Asterisk, true, 106},
        {Qt::Key_Enter, true, 13},
        {Qt::Key_Return, false, 13},
        {Qt::Key_Home, true, 36},
        {Qt::Key_F1, false, 112},
        {Qt::Key_F12, false, 123},
        {Qt::Key_PageDown, false, 34},
        {Qt::Key_Down, false, 40},
        {Qt::Key_Backspace, false, 8},
        {Qt::Key_yen, false, 220},
        {Qt::Key_Backslash, false, 220},
        {Qt::Key_AsciiCircum, false, 222},
        {Qt::Key_At, false, 192},
        {Qt::Key_Colon, false, 186},
        {Qt::Key_Underscore, false, 226},
        {Qt::Key_Henkan, false, 28},
        {Qt::Key_Muhenkan, false, 29},
        {Qt::Key_CapsLock, false, 240},
        {Qt::Key_Pause, false, 19},
        {Qt::Key_Shift, false, 0},
        {Qt::Key_F13, false, 0},
        {Qt::Key_Plus, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(virtualKeyFromQt(c.key, c.keypad), c.code) << std::hex << c.key << c.keypad;
}

}  // namespace
}  // namespace tesuvo::commands
