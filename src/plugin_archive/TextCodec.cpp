/*
 * Converts names between UTF-8 and UTF-16 and turns stored member names into UTF-8. decodeUtf8 is
 * the one strict check: the UTF-8 loops here advance by the length it returns and treat 0 as
 * malformed. When utf16ToUtf8 or utf8ToUtf16 returns false, out holds what was converted up to the
 * bad spot, so callers must go by the result.
 */
#include "plugin_archive/TextCodec.h"

#include <iconv.h>

namespace tesuvo::archive {

namespace {

// Does not check its input; utf16ToUtf8 has already joined or refused surrogates. U+3042 becomes
// E3 81 82.
void appendUtf8(char32_t code, std::string& out) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The code point starting at bytes[pos] and its length; length 0 when the sequence is not
// well-formed (overlong forms, surrogates and values past U+10FFFF included).
size_t decodeUtf8(std::string_view bytes, size_t pos, char32_t& code) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // pos must lie inside bytes, as the lead byte is read without a test; the callers' loop
    // conditions see to that.
    const unsigned char lead = byte(pos);
    size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // Refuses a sequence cut off by the end of the text before its missing bytes would be read.
    if (bytes.size() - pos < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(pos + i) & 0x3F);
    }
    // The minimum catches overlong forms: C0 AF decodes to 0x2F, below the 0x80 a two-byte form
    // must reach.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

bool cp932ToUtf8(std::string_view raw, std::string& out) {
    iconv_t converter = iconv_open("UTF-8", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    std::string result(raw.size() * 3 + 4, '\0');  // a CP932 character never takes more
    // iconv takes a non-const pointer but does not change the input bytes.
    char* in = const_cast<char*>(raw.data());
    size_t inLeft = raw.size();
    char* output = result.data();
    size_t outLeft = result.size();
    const bool ok = iconv(converter, &in, &inLeft, &output, &outLeft) != static_cast<size_t>(-1);
    iconv_close(converter);
    if (!ok) return false;
    // outLeft counts the unused bytes, so this trims the buffer to the text written.
    result.resize(result.size() - outLeft);
    out = std::move(result);
    return true;
}

}  // namespace

bool utf16ToUtf8(std::u16string_view in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        char32_t code = in[i];
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (i + 1 == in.size() || in[i + 1] < 0xDC00 || in[i + 1] > 0xDFFF) return false;
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The ++i consumes the low
            // half, which the loop would otherwise refuse as a lone surrogate.
            code = 0x10000 + ((code - 0xD800) << 10) + (in[++i] - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return false;
        }
        appendUtf8(code, out);
    }
    return true;
}

bool utf8ToUtf16(std::string_view in, std::u16string& out) {
    out.clear();
    for (size_t pos = 0; pos < in.size();) {
        char32_t code = 0;
        const size_t length = decodeUtf8(in, pos, code);
        if (length == 0) return false;
        pos += length;
        if (code >= 0x10000) {
            // The reverse split: U+1F600 less 0x10000 is 0xF600, giving D83D and DE00.
            out += char16_t(0xD800 + ((code - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += char16_t(code);
        }
    }
    return true;
}

bool isWellFormedUtf8(std::string_view bytes) {
    for (size_t pos = 0; pos < bytes.size();) {
        char32_t code = 0;
        const size_t length = decodeUtf8(bytes, pos, code);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

std::string decodeMemberName(std::string_view raw) {
    // UTF-8 is tried first because its bytes can also pass as CP932 and would then turn into other
    // characters.
    if (isWellFormedUtf8(raw)) return std::string(raw);
    std::string converted;
    if (cp932ToUtf8(raw, converted) && isWellFormedUtf8(converted)) return converted;
    std::string repaired;
    for (size_t pos = 0; pos < raw.size();) {
        char32_t code = 0;
        const size_t length = decodeUtf8(raw, pos, code);
        if (length == 0) {
            repaired += "\xEF\xBF\xBD";
            // Moves on by a single byte, so well-formed characters right after a bad byte are
            // kept.
            ++pos;
        } else {
            repaired.append(raw.substr(pos, length));
            pos += length;
        }
    }
    return repaired;
}

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    // Bytes of multi-byte UTF-8 characters are all 0x80 or above, so they are never altered and
    // the text stays well-formed.
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return lower;
}

}  // namespace tesuvo::archive
