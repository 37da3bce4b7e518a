#pragma once

#include <string>
#include <string_view>

namespace tesuvo::archive {

// UTF-16 to UTF-8; false for a lone surrogate.
bool utf16ToUtf8(std::u16string_view in, std::string& out);

// UTF-8 to UTF-16; false for bytes that are not well-formed UTF-8.
bool utf8ToUtf16(std::string_view in, std::u16string& out);

bool isWellFormedUtf8(std::string_view bytes);

// A member name as stored, made into UTF-8: well-formed UTF-8 stays as it is; anything else is
// taken as CP932, the code page of old Japanese LZH, RAR and tar archives; bytes that are not
// CP932 either become U+FFFD. Listing, lookup by name and extraction all name members through
// this, so one member always has one name.
std::string decodeMemberName(std::string_view raw);

// ASCII letters folded to lower case, every other byte kept.
std::string asciiLower(std::string_view text);

}  // namespace tesuvo::archive
