#pragma once

#include <cstdint>

namespace tesuvo::commands {

// Windows virtual-key codes of the punctuation keys, named after the characters of a US layout.
namespace vk {
inline constexpr int kOem1 = 0xBA;       // ; :
inline constexpr int kOemPlus = 0xBB;    // = +
inline constexpr int kOemComma = 0xBC;   // , <
inline constexpr int kOemMinus = 0xBD;   // - _
inline constexpr int kOemPeriod = 0xBE;  // . >
inline constexpr int kOem2 = 0xBF;       // / ?
inline constexpr int kOem3 = 0xC0;       // ` ~
inline constexpr int kOem4 = 0xDB;       // [ {
inline constexpr int kOem5 = 0xDC;       // \ |
inline constexpr int kOem6 = 0xDD;       // ] }
inline constexpr int kOem7 = 0xDE;       // ' "
inline constexpr int kOem102 = 0xE2;     // the extra key beside the left Shift
}  // namespace vk

// The virtual-key code of the key at an X key code (the Linux input code + 8), as a US layout
// names the keys; 0 for a key code this table leaves to the key's symbol (the keypad, modifier and
// input-method keys) or none at all. The key, not the character it typed, so Shift+1 is "1".
int virtualKeyFromX11Keycode(uint32_t keycode);

// Whether an X key code is a key of the numeric keypad.
bool isKeypadX11Keycode(uint32_t keycode);

// The virtual-key code of a key press: letters by the layout's symbol (as Windows names them);
// the other keys of the main block by their place (virtualKeyFromX11Keycode) when the platform
// reports the X key code (`nativeScanCode`, 0 when it does not); the keypad and everything else by
// the Qt key (virtualKeyFromQt).
int virtualKeyFromKeyPress(int qtKey, bool keypad, uint32_t nativeScanCode);

}  // namespace tesuvo::commands
