// A small reader and writer for the Windows-style .ini text of vexlor.ini. It works on text
// already read (with a size limit) and accepts anything: lines it cannot make sense of are skipped
// when reading and kept as they are when writing.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexlor {

// The most of a settings file that is read; the rest of a larger file is ignored.
inline constexpr std::size_t kIniSizeLimit = 256 * 1024;

// The "key=value" lines of one section, keys lower-cased and values trimmed. Section and key
// names compare without regard to case, and the first of repeated keys wins, as with the profile
// functions of Windows.
std::map<std::string, std::string> readIniSection(std::string_view text, std::string_view section);

// `text` with the given keys of `section` set: an existing line is rewritten in place, a missing
// key is added at the end of the section, a missing section at the end of the text. Everything
// else is kept.
std::string writeIniSection(std::string_view text, std::string_view section,
                            const std::vector<std::pair<std::string, std::string>>& values);

// A decimal number at the start of a value ("  -12abc" is -12); nothing without digits. Values
// beyond the range of int are clamped to it.
std::optional<int> parseIniInteger(std::string_view value);

}  // namespace vexlor
