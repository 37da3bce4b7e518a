// Conversions between the string forms the Susie exports receive.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexlor {

// A zero-terminated UTF-16 string as UTF-8; nothing when it holds an unpaired surrogate, which no
// file name on this system can be spelt with.
std::optional<std::string> utf16ToUtf8(const char16_t* text);

// The characters of a name, for rules that count characters rather than bytes. Malformed input
// still gets an answer: an invalid UTF-8 byte or an unpaired surrogate counts as one character.
std::u32string codePointsOfUtf8(std::string_view text);
std::u32string codePointsOfUtf16(const char16_t* text);

}  // namespace vexlor
