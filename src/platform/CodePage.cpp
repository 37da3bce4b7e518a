/*
 * Converts between QString and bytes that may be UTF-8 or CP932. Pure ASCII is the same in both,
 * so it bypasses iconv; everything else goes through a descriptor that each thread opens on first
 * use and keeps. The strict UTF-8 check decides how legacy text is read, and the callers that must
 * not fail fall back to UTF-8 when the CP932 conversion gives nothing.
 */
#include "platform/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <utility>

namespace tesuvo::platform {

namespace {

// One iconv conversion descriptor, closed with its owner.
class IconvHandle {
public:
    // A failed iconv_open is not reported here; it shows as valid() being false, and each
    // conversion then gives nullopt.
    IconvHandle(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (valid()) iconv_close(handle_);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole input; nullopt on any invalid or unconvertible sequence.
    std::optional<QByteArray> convert(QByteArrayView input) {
        if (!valid()) return std::nullopt;
        // The descriptor is reused, so state left by an input that failed midway must not reach
        // the next one.
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        QByteArray output(input.size() * 4 + 16, Qt::Uninitialized);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = static_cast<size_t>(input.size());
        char* out = output.data();
        size_t outLeft = static_cast<size_t>(output.size());
        while (inLeft > 0) {
            if (iconv(handle_, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1)) continue;
            // E2BIG only means the output is full: iconv has already moved both pointers past what
            // it converted, so the loop can go on with more room. Other errors, a sequence cut off
            // at the end included, fail the whole input.
            if (errno != E2BIG) return std::nullopt;
            const qsizetype used = out - output.data();
            output.resize(output.size() * 2);
            // Resizing may move the buffer, so the write pointer is rebuilt from its offset.
            out = output.data() + used;
            outLeft = static_cast<size_t>(output.size() - used);
        }
        output.resize(out - output.data());
        return output;
    }

private:
    iconv_t handle_;
};

bool isAscii(QByteArrayView bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

bool isValidUtf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        uint32_t minimum;
        uint32_t code;
        if ((c & 0xE0) == 0xC0) {
            extra = 1, minimum = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, minimum = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, minimum = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // The sequence is cut off: E3 81 at the end of the text lacks its third byte.
        if (i + extra >= n) return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80 and belongs
        // in one byte. Surrogates and codes above 0x10FFFF are no characters in UTF-8 either.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

std::optional<QString> decodeCp932(QByteArrayView bytes) {
    if (isAscii(bytes)) return QString::fromLatin1(bytes);
    // One descriptor per thread: iconv descriptors keep state and are not shared.
    thread_local IconvHandle converter("UTF-8", "CP932");
    std::optional<QByteArray> utf8 = converter.convert(bytes);
    if (!utf8) return std::nullopt;
    return QString::fromUtf8(*utf8);
}

std::optional<QByteArray> encodeCp932(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    if (isAscii(utf8)) return utf8;
    thread_local IconvHandle converter("CP932", "UTF-8");
    return converter.convert(utf8);
}

QString decodeLegacyText(QByteArrayView bytes) {
    // UTF-8 has to be tried first, as its multi-byte sequences can often be read as CP932 too. The
    // CP932 bytes 82 A0 fail this test, because 82 cannot start a UTF-8 sequence.
    if (isValidUtf8(bytes)) return QString::fromUtf8(bytes);
    if (std::optional<QString> text = decodeCp932(bytes)) return *std::move(text);
    return QString::fromUtf8(bytes);
}

QByteArray sortKeyBytes(const QString& text) {
    if (std::optional<QByteArray> bytes = encodeCp932(text)) return *std::move(bytes);
    return text.toUtf8();
}

}  // namespace tesuvo::platform
