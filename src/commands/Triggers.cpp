/*
 * Puts keys, mouse buttons, wheel movement and gestures into one range of trigger codes. One part
 * names the codes from a table built on first use; the other turns raw input (pixel distances,
 * wheel deltas, held buttons, Qt keys) into codes. Apart from that table nothing is kept between
 * calls, so each result depends on the arguments alone. A code that a mapping newly returns also
 * needs a row in the table, or triggerName gives an empty text for it.
 */
#include "commands/Triggers.h"

#include "commands/PhysicalKeys.h"

#include <QtCore/qnamespace.h>

#include <cstdlib>
#include <vector>

namespace tesuvo::commands {

namespace {

// Appends the rows block by block, because their position is the order the dialog shows: a row put
// in the middle moves all later ones. Each code occurs once, so triggerName can stop at its first
// match.
std::vector<TriggerName> buildTriggerNames() {
    std::vector<TriggerName> names = {
        {kRightClick, "R click"},
        {kWheelClick, "Wheel click"},
        {kWheelUp, "Wheel up"},
        {kWheelDown, "Wheel down"},
        {kXButton1, "X button1"},
        {kXButton2, "X button2"},
        {kRightWheelClick, "R button + Wheel click"},
        {kRightWheelUp, "R button + Wheel up"},
        {kRightWheelDown, "R button + Wheel down"},
        {kX1WheelClick, "X button1 + Wheel click"},
        {kX1WheelUp, "X button1 + Wheel up"},
        {kX1WheelDown, "X button1 + Wheel down"},
        {kX2WheelClick, "X button2 + Wheel click"},
        {kX2WheelUp, "X button2 + Wheel up"},
        {kX2WheelDown, "X button2 + Wheel down"},
        {kLeftGesture, "Left gesture"},
        {kRightGesture, "Right gesture"},
        {kUpGesture, "Up gesture"},
        {kDownGesture, "Down gesture"},
        {kScreenSaverStartup, "Screen saver startup"},
    };
    for (int code = 'A'; code <= 'Z'; ++code) names.push_back({code, QString(QChar(code))});
    // The 0 follows the 9, as on the number row, so it is added after the loop.
    for (int code = '1'; code <= '9'; ++code) names.push_back({code, QString(QChar(code))});
    names.push_back({'0', "0"});
    // The punctuation has the names of a Japanese layout: 187 is ";" and 222 is "^", where a US
    // layout has "=" and the apostrophe.
    const std::vector<TriggerName> keys = {
        {45, "Insert"},   {46, "Delete"}, {36, "Home"},  {35, "End"},      {33, "PageUp"},
        {34, "PageDown"}, {37, "Left"},   {38, "Up"},    {39, "Right"},    {40, "Down"},
        {13, "Enter"},    {27, "ESC"},    {32, "Space"}, {8, "BackSpace"}, {9, "Tab"},
        {189, "-"},       {222, "^"},     {220, "\\"},   {192, "@"},       {219, "["},
        {221, "]"},       {187, ";"},     {186, ":"},    {188, ","},       {190, "."},
        {191, "/"},       {226, "0xe2"},
    };
    names.insert(names.end(), keys.begin(), keys.end());
    // Keypad digits have codes of their own, apart from the number row: 7 there is 96 + 7 = 103,
    // against 55 in the main block.
    for (int digit = 0; digit <= 9; ++digit)
        names.push_back({96 + digit, QStringLiteral("NUM(%1)").arg(digit)});
    const std::vector<TriggerName> keypad = {
        {106, "NUM(*)"}, {107, "NUM(+)"}, {109, "NUM(-)"}, {110, "NUM(.)"}, {111, "NUM(/)"},
    };
    names.insert(names.end(), keypad.begin(), keypad.end());
    for (int n = 1; n <= 12; ++n) names.push_back({111 + n, QStringLiteral("F%1").arg(n)});
    const std::vector<TriggerName> rest = {
        {240, "Caps Lock"},  {242, "0xf2"},       {244, "0xf4"}, {28, "Convert"},
        {29, "Non Convert"}, {145, "ScrollLock"}, {19, "Pause"},
    };
    names.insert(names.end(), rest.begin(), rest.end());
    return names;
}

}  // namespace

std::span<const TriggerName> triggerNames() {
    // Built once and not changed afterwards, so the returned span stays valid until the program
    // ends.
    static const std::vector<TriggerName> names = buildTriggerNames();
    return names;
}

QString triggerName(int code) {
    for (const TriggerName& entry : triggerNames())
        if (entry.code == code) return entry.name;
    return {};
}

// Key codes and numbers without a trigger reach the default and give false.
bool IsMouseTrigger(int code) {
    switch (code) {
        case kRightClick:
        case kWheelClick:
        case kRightWheelDown:
        case kX1WheelClick:
        case kX1WheelUp:
        case kLeftGesture:
        case kRightGesture:
        case kUpGesture:
        case kDownGesture:
        case kWheelUp:
        case kWheelDown:
            return true;
        default:
            return false;
    }
}

std::optional<int> gestureCode(int dx, int dy) {
    const int ax = std::abs(dx);
    const int ay = std::abs(dy);
    // Both axes must stay below 10 for a click. For example (9, -9) is a click, (10, 3) gives
    // nothing, (11, 3) is a right gesture, and (-15, 15) skips the horizontal branch as a tie and
    // becomes a down gesture.
    if (ax < 10 && ay < 10) return kRightClick;
    if (ax > ay) {
        if (dx < -10) return kLeftGesture;
        if (dx > 10) return kRightGesture;
        return std::nullopt;
    }
    if (dy < -10) return kUpGesture;
    if (dy > 10) return kDownGesture;
    return std::nullopt;
}

// Only the sign of the whole notches matters: 360 gives one up trigger, not three, while 119
// truncates to 0 and comes out as down. With several buttons held, the right button wins over X
// button1, and that over X button2.
int wheelCode(int delta, bool rightHeld, bool x1Held, bool x2Held) {
    const int notches = delta / 120;  // truncated toward zero
    if (notches > 0) {
        if (rightHeld) return kRightWheelUp;
        if (x1Held) return kX1WheelUp;
        if (x2Held) return kX2WheelUp;
        return kWheelUp;
    }
    if (rightHeld) return kRightWheelDown;
    if (x1Held) return kX1WheelDown;
    if (x2Held) return kX2WheelDown;
    return kWheelDown;
}

// Uses the same order of precedence among held buttons as wheelCode.
int middleUpCode(bool rightHeld, bool x1Held, bool x2Held) {
    if (rightHeld) return kRightWheelClick;
    if (x1Held) return kX1WheelClick;
    if (x2Held) return kX2WheelClick;
    return kWheelClick;
}

int virtualKeyFromQt(int qtKey, bool keypad) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey;  // the same ASCII codes
    // Keypad 5 becomes 96 + 5 = 101, while the main 5 keeps its ASCII code 53.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return keypad ? 96 + (qtKey - Qt::Key_0) : qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return 112 + (qtKey - Qt::Key_F1);
    // These symbols must be tested before the main switch, which would otherwise give the main
    // block's code: a keypad minus would be 189 instead of 109.
    if (keypad) {
        switch (qtKey) {
            case Qt::Key_Asterisk:
                return 106;
            case Qt::Key_Plus:
                return 107;
            case Qt::Key_Minus:
                return 109;
            case Qt::Key_Period:
            case Qt::Key_Comma:  // the decimal key of some layouts
                return 110;
            case Qt::Key_Slash:
                return 111;
            default:
                break;  // the keypad's navigation keys and Enter map like the main ones
        }
    }
    switch (qtKey) {
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return 46;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_End:
            return 35;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Down:
            return 40;
        // Qt reports the main key as Return and the keypad's as Enter; both share 13, so a binding
        // cannot tell them apart.
        case Qt::Key_Enter:
        case Qt::Key_Return:
            return 13;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Space:
            return 32;
        case Qt::Key_Backspace:
            return 8;
        // Qt reports Shift+Tab as Backtab, which is still the same key.
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return 9;
        case Qt::Key_Minus:
            return 189;
        case Qt::Key_AsciiCircum:
            return 222;
        case Qt::Key_Backslash:
        case Qt::Key_yen:
            return 220;
        case Qt::Key_At:
            return 192;
        case Qt::Key_BracketLeft:
            return 219;
        case Qt::Key_BracketRight:
            return 221;
        case Qt::Key_Semicolon:
            return 187;
        case Qt::Key_Colon:
            return 186;
        case Qt::Key_Comma:
            return 188;
        case Qt::Key_Period:
            return 190;
        case Qt::Key_Slash:
            return 191;
        // The Japanese "ro" key types a backslash, or an underscore with Shift. The backslash
        // already leads to 220, so only the underscore leads to 226.
        case Qt::Key_Underscore:
            return 226;
        // These three share codes with symbols above: 187 with the semicolon, 222 with the caret
        // and 192 with the at sign.
        case Qt::Key_Equal:  // keys a US layout has and the Japanese names above lack
            return vk::kOemPlus;
        case Qt::Key_Apostrophe:
            return vk::kOem7;
        case Qt::Key_QuoteLeft:
            return vk::kOem3;
        case Qt::Key_CapsLock:
            return 240;
        case Qt::Key_Hiragana_Katakana:
            return 242;
        case Qt::Key_Zenkaku_Hankaku:
            return 244;
        case Qt::Key_Henkan:
            return 28;
        case Qt::Key_Muhenkan:
            return 29;
        case Qt::Key_ScrollLock:
            return 145;
        case Qt::Key_Pause:
            return 19;
        default:
            return 0;
    }
}

}  // namespace tesuvo::commands
