/*
 * Converts between UTF-16, UTF-8 and code points. Both UTF-16 functions share one walker, whose
 * strict flag decides whether an unpaired surrogate ends the conversion or becomes a replacement
 * character. File names need the strict form, while the code point functions always give a result.
 */
#include "TextConvert.h"

namespace vexlor {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Each continuation byte carries six bits, the lead byte the rest. U+20AC takes the three-byte
// branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Walks UTF-16 code points; `strict` reports unpaired surrogates instead of replacing them.
template <typename Visit>
bool forEachUtf16(const char16_t* text, bool strict, Visit visit) {
    for (const char16_t* p = text; *p; ++p) {
        char32_t cp = *p;
        // Reading p[1] stays within the string: *p is not zero here, so p[1] is at worst the
        // terminator, which is no low surrogate.
        if (isHighSurrogate(*p) && isLowSurrogate(p[1])) {
            // For D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((static_cast<char32_t>(*p) - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (isHighSurrogate(*p) || isLowSurrogate(*p)) {
            if (strict) return false;
            cp = kReplacement;
        }
        visit(cp);
    }
    return true;
}

}  // namespace

// A null pointer gives nothing, but an empty string gives an empty string.
std::optional<std::string> utf16ToUtf8(const char16_t* text) {
    if (!text) return std::nullopt;
    std::string out;
    if (!forEachUtf16(text, true, [&](char32_t cp) { appendUtf8(out, cp); })) return std::nullopt;
    return out;
}

std::u32string codePointsOfUtf16(const char16_t* text) {
    std::u32string out;
    if (text) forEachUtf16(text, false, [&](char32_t cp) { out += cp; });
    return out;
}

std::u32string codePointsOfUtf8(std::string_view text) {
    std::u32string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            cp = lead & 0x07;
        } else {
            // Reached by stray continuation bytes (80 to BF) and by C0, C1 and F5 to FF, which
            // cannot start a valid sequence.
            out += kReplacement;
            ++i;
            continue;
        }
        bool valid = true;
        for (size_t k = 1; valid && k <= extra; ++k) {
            if (i + k >= text.size()) {
                valid = false;
                break;
            }
            const auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (cont & 0x3F);
        }
        // Overlong forms and surrogates are malformed too; one byte is consumed as one character.
        static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        // kMinimum is indexed by the number of continuation bytes. E0 80 80 decodes to 0, below
        // 0x800, so it is refused and ends up as three replacement characters.
        if (!valid || cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += kReplacement;
            // Only the lead byte is skipped, so a valid character after it survives: E2 41 gives a
            // replacement character and then "A".
            ++i;
            continue;
        }
        out += cp;
        i += extra + 1;
    }
    return out;
}

}  // namespace vexlor
