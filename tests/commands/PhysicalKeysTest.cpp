// Key presses become the virtual key of the key pressed, whatever character Shift made of it.
#include "commands/PhysicalKeys.h"

#include <QtCore/qnamespace.h>

#include <gtest/gtest.h>

namespace tesuvo::commands {
namespace {

// X key codes of a PC keyboard (Linux input code + 8).
constexpr uint32_t kX1 = 10, kX2 = 11, kX0 = 19, kXMinus = 20, kXEqual = 21, kXBracketLeft = 34,
                   kXBracketRight = 35, kXSemicolon = 47, kXApostrophe = 48, kXGrave = 49,
                   kXBackslash = 51, kXComma = 59, kXPeriod = 60, kXSlash = 61, kXLess = 94,
                   kXA = 38, kXQ = 24, kXKeypad7 = 79, kXKeypad1 = 87, kXKeypadPlus = 86,
                   kXKeypadEnter = 104, kXHome = 110, kXF1 = 67, kXF12 = 96, kXSpace = 65;

// Shift changes the symbol Qt reports but not the scan code, so the scan code has to decide for
// digits and punctuation. Both "Shift+," and the 102nd key report Key_Less; only their scan codes,
// 59 and 94, tell them apart.
TEST(PhysicalKeys, ShiftedKeysReachTheirOwnKey) {
    struct Case {
        const char* name;
        // The symbol after the layout and the modifiers were applied.
        int qtKey;
        bool keypad;
        // The X key code, or 0 when the event carries none.
        uint32_t scanCode;
        // The expected virtual key; 0 means that the press has no usable key.
        int virtualKey;
    };
    // The symbol wins in some rows: letters ignore the position, and keypad code 79 gives 103 for
    // Key_7 but 36 for Key_Home, which is how Num Lock is respected. A scan code of 0 or an
    // unlisted one such as 250 falls back to the symbol. "Shift+1" without a scan code then yields
    // 0, since an exclamation mark alone does not say which key made it.
    const Case cases[] = {
        {"1", Qt::Key_1, false, kX1, '1'},
        {"Shift+1", Qt::Key_Exclam, false, kX1, '1'},
        {"Shift+2", Qt::Key_At, false, kX2, '2'},
        {"Shift+0", Qt::Key_ParenRight, false, kX0, '0'},
        {"-", Qt::Key_Minus, false, kXMinus, vk::kOemMinus},
        {"Shift+-", Qt::Key_Underscore, false, kXMinus, vk::kOemMinus},
        {"=", Qt::Key_Equal, false, kXEqual, vk::kOemPlus},
        {"Shift+=", Qt::Key_Plus, false, kXEqual, vk::kOemPlus},
        {"[", Qt::Key_BracketLeft, false, kXBracketLeft, vk::kOem4},
        {"Shift+[", Qt::Key_BraceLeft, false, kXBracketLeft, vk::kOem4},
        {"]", Qt::Key_BracketRight, false, kXBracketRight, vk::kOem6},
        {";", Qt::Key_Semicolon, false, kXSemicolon, vk::kOem1},
        {"Shift+;", Qt::Key_Colon, false, kXSemicolon, vk::kOem1},
        {"'", Qt::Key_Apostrophe, false, kXApostrophe, vk::kOem7},
        {"Shift+'", Qt::Key_QuoteDbl, false, kXApostrophe, vk::kOem7},
        {"`", Qt::Key_QuoteLeft, false, kXGrave, vk::kOem3},
        {"Shift+`", Qt::Key_AsciiTilde, false, kXGrave, vk::kOem3},
        {"\\", Qt::Key_Backslash, false, kXBackslash, vk::kOem5},
        {"Shift+\\", Qt::Key_Bar, false, kXBackslash, vk::kOem5},
        {",", Qt::Key_Comma, false, kXComma, vk::kOemComma},
        {"Shift+,", Qt::Key_Less, false, kXComma, vk::kOemComma},
        {".", Qt::Key_Period, false, kXPeriod, vk::kOemPeriod},
        {"Shift+.", Qt::Key_Greater, false, kXPeriod, vk::kOemPeriod},
        {"/", Qt::Key_Slash, false, kXSlash, vk::kOem2},
        {"Shift+/", Qt::Key_Question, false, kXSlash, vk::kOem2},
        {"102nd key", Qt::Key_Less, false, kXLess, vk::kOem102},
        {"Space", Qt::Key_Space, false, kXSpace, 32},
        {"Home", Qt::Key_Home, false, kXHome, 36},
        {"F1", Qt::Key_F1, false, kXF1, 112},
        {"F12", Qt::Key_F12, false, kXF12, 123},
        // Letters go by the layout's symbol, as Windows names them: AZERTY's A sits at QWERTY's Q.
        {"A on QWERTY", Qt::Key_A, false, kXA, 'A'},
        {"A on AZERTY", Qt::Key_A, false, kXQ, 'A'},
        {"Shift+A", Qt::Key_A, false, kXA, 'A'},
        // The keypad stays apart from the main block, with and without Num Lock.
        {"keypad 7", Qt::Key_7, true, kXKeypad7, 103},
        {"keypad 1", Qt::Key_1, true, kXKeypad1, 97},
        {"keypad Home (no Num Lock)", Qt::Key_Home, true, kXKeypad7, 36},
        {"keypad +", Qt::Key_Plus, true, kXKeypadPlus, 107},
        {"keypad + without the keypad flag", Qt::Key_Plus, false, kXKeypadPlus, 107},
        {"keypad Enter", Qt::Key_Enter, true, kXKeypadEnter, 13},
        // Without a native scan code (synthesised events, offscreen) the symbol decides.
        {"no scan code: 1", Qt::Key_1, false, 0, '1'},
        {"no scan code: =", Qt::Key_Equal, false, 0, vk::kOemPlus},
        {"no scan code: '", Qt::Key_Apostrophe, false, 0, vk::kOem7},
        {"no scan code: `", Qt::Key_QuoteLeft, false, 0, vk::kOem3},
        {"no scan code: keypad 5", Qt::Key_5, true, 0, 101},
        {"no scan code: Shift+1", Qt::Key_Exclam, false, 0, 0},
        {"unknown scan code", Qt::Key_F1, false, 250, 112},
        {"modifier key", Qt::Key_Shift, false, 50, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(virtualKeyFromKeyPress(c.qtKey, c.keypad, c.scanCode), c.virtualKey) << c.name;
}

// X key codes are Linux input codes plus 8. Codes 0 and 7 lie below that offset, and subtracting
// it from an unsigned value would wrap round to a huge index, so they have to be turned away
// first.
TEST(PhysicalKeys, KeycodeTableEdges) {
    EXPECT_EQ(virtualKeyFromX11Keycode(0), 0);
    EXPECT_EQ(virtualKeyFromX11Keycode(7), 0);
    EXPECT_EQ(virtualKeyFromX11Keycode(9), 27);  // Escape
    // Input code 128 is past the keys that the table translates and must give 0, not read beyond
    // its end.
    EXPECT_EQ(virtualKeyFromX11Keycode(8 + 128), 0);
    // The largest 32-bit value shows that the upper bound is checked without overflow: adding to
    // it would wrap, and as a signed number it would be -1.
    EXPECT_EQ(virtualKeyFromX11Keycode(0xFFFFFFFF), 0);
    EXPECT_FALSE(isKeypadX11Keycode(0));
    // The same digit row and keypad codes as above: 79 is on the keypad, 10 is the "1" of the main
    // block.
    EXPECT_TRUE(isKeypadX11Keycode(kXKeypad7));
    EXPECT_FALSE(isKeypadX11Keycode(kX1));
}

}  // namespace
}  // namespace tesuvo::commands
