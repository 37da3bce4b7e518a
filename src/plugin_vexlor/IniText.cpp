/*
 * Reads and edits one section of .ini text line by line. Reader and writer share splitLines,
 * sectionName and keyOf, so both recognise headers and keys by the same rules. The split lines are
 * views into the caller's text, which must outlive them; the results are strings of their own.
 * Names are compared trimmed and in lower case, but the writer puts out new lines with the
 * caller's spelling.
 */
#include "IniText.h"

#include <climits>

namespace vexlor {
namespace {

std::string_view trim(std::string_view s) {
    // The carriage return is included because splitLines cuts at the line feed alone and leaves it
    // at the end of a CRLF line.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\0'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Changes ASCII letters only, whatever the locale; the bytes of longer UTF-8 sequences pass
// unchanged.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A final line feed adds no empty line: "a\n\n" gives "a" and "", and "a\n" gives just "a".
std::vector<std::string_view> splitLines(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte order mark
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// "[name]" gives the lower-cased name; anything else nothing.
std::optional<std::string> sectionName(std::string_view line) {
    line = trim(line);
    if (line.size() < 2 || line.front() != '[') return std::nullopt;
    const size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // In "[ Main ] x" the bracket closes at 7, so the six characters from 1 are trimmed to "main";
    // text after the bracket is ignored.
    return lower(trim(line.substr(1, close - 1)));
}

// The lower-cased key of a "key=value" line; nothing for comments and other lines.
std::optional<std::string> keyOf(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '#') return std::nullopt;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) return std::nullopt;
    return lower(trim(line.substr(0, equals)));
}

}  // namespace

std::map<std::string, std::string> readIniSection(std::string_view text, std::string_view section) {
    const std::string wanted = lower(section);
    std::map<std::string, std::string> values;
    bool inside = false;
    for (std::string_view line : splitLines(text)) {
        if (auto name = sectionName(line)) {
            inside = *name == wanted;
            continue;
        }
        if (!inside) continue;
        if (auto key = keyOf(line)) {
            const std::string_view trimmed = trim(line);
            // The first equals sign splits the line, so "a=b=c" stores "b=c" under "a". emplace
            // leaves an existing entry alone, so the first of repeated keys wins, even across
            // repeated sections.
            values.emplace(*key, trim(trimmed.substr(trimmed.find('=') + 1)));
        }
    }
    return values;
}

std::string writeIniSection(std::string_view text, std::string_view section,
                            const std::vector<std::pair<std::string, std::string>>& values) {
    const std::string wanted = lower(section);
    // Marks the values already put out, so that each is written once. Later repeats of a key, or
    // of the whole section, keep their lines as they are; the reader takes the first.
    std::vector<bool> written(values.size(), false);
    std::string out;
    const auto addMissing = [&] {
        for (size_t i = 0; i < values.size(); ++i)
            if (!written[i]) {
                out.append(values[i].first).append("=").append(values[i].second).append("\n");
                written[i] = true;
            }
    };

    bool inside = false, seen = false;
    // Keys missing from the section go after its last non-blank line, not after trailing blanks.
    std::string pendingBlank;
    for (std::string_view line : splitLines(text)) {
        if (auto name = sectionName(line)) {
            // Missing keys go in before the held-back blank lines: adding b=2 to "[s]", "a=1", a
            // blank line and "[t]" puts it right under a=1.
            if (inside) addMissing();
            out += pendingBlank;
            pendingBlank.clear();
            inside = *name == wanted;
            seen = seen || inside;
            out.append(line).append("\n");
            continue;
        }
        if (inside && trim(line).empty()) {
            pendingBlank.append(line).append("\n");
            continue;
        }
        out += pendingBlank;
        pendingBlank.clear();
        if (inside) {
            if (auto key = keyOf(line)) {
                bool replaced = false;
                for (size_t i = 0; i < values.size(); ++i)
                    if (!written[i] && lower(values[i].first) == *key) {
                        out.append(values[i].first)
                            .append("=")
                            .append(values[i].second)
                            .append("\n");
                        written[i] = replaced = true;
                        break;
                    }
                if (replaced) continue;
            }
        }
        out.append(line).append("\n");
    }
    // A section that ends the text has no following header to trigger this.
    if (inside) addMissing();
    out += pendingBlank;
    if (!seen) {
        if (!out.empty() && out.back() != '\n') out += '\n';
        out.append("[").append(section).append("]\n");
        addMissing();
    }
    return out;
}

std::optional<int> parseIniInteger(std::string_view value) {
    value = trim(value);
    bool negative = false;
    if (!value.empty() && (value.front() == '-' || value.front() == '+')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    long long magnitude = 0;
    size_t digits = 0;
    for (char c : value) {
        if (c < '0' || c > '9') break;
        // Stops growing once past 2147483648, which is enough for the clamping below. From that
        // value one more digit gives at most 21474836489, well within long long.
        if (magnitude <= static_cast<long long>(INT_MAX) + 1)
            magnitude = magnitude * 10 + (c - '0');
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    const long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT_MAX) return INT_MAX;
    if (signedValue < INT_MIN) return INT_MIN;
    return static_cast<int>(signedValue);
}

}  // namespace vexlor
