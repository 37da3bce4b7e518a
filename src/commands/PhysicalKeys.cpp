#include "commands/PhysicalKeys.h"

#include "commands/Triggers.h"

#include <QtCore/qnamespace.h>

#include <array>

namespace tesuvo::commands {

namespace {

// The Linux input codes are the X key codes minus this offset.
constexpr uint32_t kX11Offset = 8;

// Virtual-key codes by Linux input code (KEY_ESC = 1 ...); 0 where the symbol decides.
constexpr std::array<int, 128> buildInputCodeTable() {
    std::array<int, 128> table{};
    table[1] = 27;  // Escape
    for (int digit = 1; digit <= 9; ++digit) table[size_t(1 + digit)] = '0' + digit;
    table[11] = '0';
    table[12] = vk::kOemMinus;
    table[13] = vk::kOemPlus;
    table[14] = 8;  // BackSpace
    table[15] = 9;  // Tab
    const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const int rowStarts[] = {16, 30, 44};
    for (int row = 0; row < 3; ++row)
        for (int i = 0; rows[row][i]; ++i) table[size_t(rowStarts[row] + i)] = rows[row][i];
    table[26] = vk::kOem4;
    table[27] = vk::kOem6;
    table[28] = 13;  // Enter
    table[39] = vk::kOem1;
    table[40] = vk::kOem7;
    table[41] = vk::kOem3;
    table[43] = vk::kOem5;
    table[51] = vk::kOemComma;
    table[52] = vk::kOemPeriod;
    table[53] = vk::kOem2;
    table[57] = 32;                                                // Space
    for (int n = 0; n < 10; ++n) table[size_t(59 + n)] = 112 + n;  // F1 to F10
    table[70] = 145;                                               // Scroll Lock
    table[86] = vk::kOem102;
    table[87] = 122;          // F11
    table[88] = 123;          // F12
    table[89] = vk::kOem102;  // the Japanese "ro" key, the same virtual key on Windows
    table[102] = 36;          // Home
    table[103] = 38;          // Up
    table[104] = 33;          // Page Up
    table[105] = 37;          // Left
    table[106] = 39;          // Right
    table[107] = 35;          // End
    table[108] = 40;          // Down
    table[109] = 34;          // Page Down
    table[110] = 45;          // Insert
    table[111] = 46;          // Delete
    table[119] = 19;          // Pause
    table[124] = vk::kOem5;   // the Japanese yen key
    return table;
}

constexpr std::array<int, 128> kInputCodes = buildInputCodeTable();

}  // namespace

int virtualKeyFromX11Keycode(uint32_t keycode) {
    if (keycode < kX11Offset || keycode - kX11Offset >= kInputCodes.size()) return 0;
    return kInputCodes[keycode - kX11Offset];
}

bool isKeypadX11Keycode(uint32_t keycode) {
    if (keycode < kX11Offset) return false;
    const uint32_t code = keycode - kX11Offset;
    // KEY_KPASTERISK, KEY_KP7 to KEY_KPDOT, KEY_KPENTER, KEY_KPSLASH
    return code == 55 || (code >= 71 && code <= 83) || code == 96 || code == 98;
}

int virtualKeyFromKeyPress(int qtKey, bool keypad, uint32_t nativeScanCode) {
    if (keypad || isKeypadX11Keycode(nativeScanCode)) return virtualKeyFromQt(qtKey, true);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey;
    if (const int code = virtualKeyFromX11Keycode(nativeScanCode)) return code;
    return virtualKeyFromQt(qtKey, false);
}

}  // namespace tesuvo::commands
