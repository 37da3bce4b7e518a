// A Susie image plug-in for the host's tests. Its "pictures" are one line of text:
//   TESTIMG <bits> <width> <height> [comment] [preview] [short|huge|nullinfo|garbage]
// Pixels are made up from their position; the words ask for a comment text, a preview, or for
// answers that lie in the ways the host must survive. Built twice: with and without the wide
// entry points (TESUVO_TEST_NARROW_ONLY).
#include <spi/spi.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The numbers start at zero, so a line that stops early, such as "TESTIMG 8", leaves width and
// height at 0 instead of undefined.
struct Request {
    int bits = 0, width = 0, height = 0;
    bool comment = false, preview = false;
    // Holds one word; when several unknown words are given, the last one wins.
    std::string lie;
};

bool readRequest(const char* buf, intptr_t len, unsigned flag, Request& request) {
    std::string text;
    // The low three bits of flag choose the input: memory means buf holds len bytes of the text,
    // anything else means buf is a file path and len is ignored.
    if ((flag & 7) == SPI_INPUT_MEMORY) {
        text.assign(buf, size_t(len));
    } else {
        FILE* file = std::fopen(buf, "rb");
        if (!file) return false;
        // At most 255 bytes are read, so words beyond that in a file are not seen.
        char line[256] = {};
        const size_t got = std::fread(line, 1, sizeof(line) - 1, file);
        std::fclose(file);
        text.assign(line, got);
    }
    // Extraction splits on any whitespace, so words on later lines count too. A number that fails
    // to parse stops the stream: the loop then finds no words, but the request is still accepted.
    std::istringstream in(text);
    std::string magic, word;
    in >> magic >> request.bits >> request.width >> request.height;
    if (magic != "TESTIMG") return false;
    while (in >> word) {
        if (word == "comment")
            request.comment = true;
        else if (word == "preview")
            request.preview = true;
        else
            request.lie = word;
    }
    return true;
}

// Allocates the header with its colour table and the pixel block, and hands both handles to the
// caller. It reports SPI_OK even when the answer lies, as the host has to notice the lie itself.
int makePicture(const Request& request, SpiHandle* hInfo, SpiHandle* hBits, bool topDown) {
    const int width = request.width, height = request.height, bits = request.bits;
    // Depths up to 8 bits get a full table, so 4 bits give 16 entries; 24 and 32 bits give none.
    const int colours = bits <= 8 ? (1 << bits) : 0;
    // Rows are padded to four bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 is 4 words,
    // so 16 bytes.
    const size_t stride = size_t(((width * bits + 31) / 32) * 4);
    *hInfo = SpiMemoryAlloc(sizeof(SpiBitmapInfoHeader) + size_t(colours) * 4);
    size_t bitsSize = stride * size_t(height);
    // The header keeps the full size while the block has half of it. The pixel loop below is
    // skipped for this word, since it would write past the end.
    if (request.lie == "short") bitsSize /= 2;
    *hBits = SpiMemoryAlloc(bitsSize);
    auto* header = static_cast<SpiBitmapInfoHeader*>(SpiMemoryLock(*hInfo));
    header->size = 40;
    // Just the header claims 2^30 pixels a side; the allocation and the loops keep the requested
    // size.
    header->width = request.lie == "huge" ? 1 << 30 : width;
    header->height = request.lie == "huge" ? 1 << 30 : height;
    header->planes = 1;
    header->bitCount = uint16_t(request.lie == "garbage" ? 7 : bits);
    auto* table = reinterpret_cast<SpiRgbQuad*>(header + 1);
    // The third value wraps at 256: entry 200 becomes 200, 55, 144.
    for (int i = 0; i < colours; ++i) table[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 2), 0};
    SpiMemoryUnlock(*hInfo);
    // Freed after the unlock and then cleared, so the host gets pixels and a success code but no
    // header.
    if (request.lie == "nullinfo") {
        SpiMemoryFree(*hInfo);
        *hInfo = nullptr;
    }
    auto* rows = static_cast<uint8_t*>(SpiMemoryLock(*hBits));
    for (int y = 0; y < height && request.lie != "short"; ++y) {
        // Stored row r holds picture row y: the top row first when topDown.
        uint8_t* row = rows + stride * size_t(topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            // Indices run along diagonals. At 1 bit this makes a checkerboard: (1, 0) gives 1 and
            // (1, 1) gives 0.
            const int index = (x + y) % (colours ? colours : 256);
            switch (bits) {
                case 1:
                    // The leftmost pixel takes the top bit: x = 10 sets 0x20 in byte 1.
                    if (index) row[x / 8] |= uint8_t(0x80 >> (x % 8));
                    break;
                case 4:
                    // Even x takes the high half of the byte and odd x the low half, hence the OR:
                    // two pixels share it.
                    row[x / 2] |= uint8_t(x % 2 ? index : index << 4);
                    break;
                case 8:
                    row[x] = uint8_t(index);
                    break;
                case 24:
                    row[3 * x] = uint8_t(x);
                    row[3 * x + 1] = uint8_t(y);
                    // The third byte repeats the depth, 24 here and 32 below, so a test can tell
                    // from a pixel which layout was decoded.
                    row[3 * x + 2] = 24;
                    break;
                case 32:
                    row[4 * x] = uint8_t(x);
                    row[4 * x + 1] = uint8_t(y);
                    row[4 * x + 2] = 32;
                    row[4 * x + 3] = 128;
                    break;
                default:
                    break;
            }
        }
    }
    SpiMemoryUnlock(*hBits);
    return SPI_OK;
}

// Unused in the narrow build, which has no wide entry points. Code units from 128 up become '?',
// so a path reaches the file system intact only if it is ASCII.
[[maybe_unused]] std::string narrowOf(const char16_t* text) {
    std::string out;
    for (; *text; ++text) out += char(*text < 128 ? *text : '?');
    return out;
}

}  // namespace

extern "C" {

SPI_EXPORT int GetPluginInfo(int infono, char* buf, int buflen) {
    static const char* const answers[] = {"00IN", "Tesuvo test pictures", "*.tst", "Test pictures"};
    if (infono < 0 || infono >= 4) return 0;
    // A short buffer cuts the answer and the cut length is returned: buflen 3 gives "00" and 2.
    // buflen must be at least 1, because strlen needs the terminator.
    std::snprintf(buf, size_t(buflen), "%s", answers[infono]);
    return int(std::strlen(buf));
}

SPI_EXPORT int IsSupported(const char*, const void* header) {
    // The header must hold at least 7 bytes. This is a prefix test, so "TESTIMGX" passes here but
    // readRequest, which compares the whole word, refuses it.
    return std::memcmp(header, "TESTIMG", 7) == 0;
}

SPI_EXPORT int GetPictureInfo(const char* buf, intptr_t len, unsigned flag, SpiPictureInfo* info) {
    Request request;
    if (!readRequest(buf, len, flag, request)) return SPI_UNKNOWN_FORMAT;
    // Clearing first leaves hInfo null when no comment was asked for.
    std::memset(info, 0, sizeof(*info));
    info->width = uint32_t(request.width);
    info->height = uint32_t(request.height);
    info->colorDepth = int16_t(request.bits);
    if (request.comment) {
        // Mixes CRLF, an empty line, bare LF and a trailing line break, and sizeof includes the
        // terminator in the block.
        const char text[] = "first line\r\n\r\nsecond line\nthird\n";
        info->hInfo = SpiMemoryAlloc(sizeof(text));
        std::memcpy(SpiMemoryLock(info->hInfo), text, sizeof(text));
        SpiMemoryUnlock(info->hInfo);
    }
    return SPI_OK;
}

SPI_EXPORT int GetPicture(const char* buf, intptr_t len, unsigned flag, SpiHandle* hInfo,
                          SpiHandle* hBits, SpiProgress, intptr_t) {
    Request request;
    if (!readRequest(buf, len, flag, request)) return SPI_UNKNOWN_FORMAT;
    return makePicture(request, hInfo, hBits, false);
}

SPI_EXPORT int GetPictureRev(const char* buf, intptr_t len, unsigned flag, SpiHandle* hInfo,
                             SpiHandle* hBits, SpiProgress, intptr_t) {
    Request request;
    if (!readRequest(buf, len, flag, request)) return SPI_UNKNOWN_FORMAT;
    return makePicture(request, hInfo, hBits, true);
}

SPI_EXPORT int GetPreview(const char* buf, intptr_t len, unsigned flag, SpiHandle* hInfo,
                          SpiHandle* hBits, SpiProgress, intptr_t) {
    Request request;
    // Unreadable input and a picture without the preview word give the same answer.
    if (!readRequest(buf, len, flag, request) || !request.preview) return SPI_NOT_IMPLEMENTED;
    request.width = request.height = 1;  // a preview is recognisable by its size
    return makePicture(request, hInfo, hBits, false);
}

#ifndef TESUVO_TEST_NARROW_ONLY
SPI_EXPORT int IsSupportedW(const char16_t*, const void* header) {
    return std::memcmp(header, "TESTIMG", 7) == 0;
}
SPI_EXPORT int GetPictureInfoW(const char16_t* buf, intptr_t len, unsigned flag,
                               SpiPictureInfo* info) {
    // The temporary string lives until the call returns, so its pointer must not be kept beyond
    // that.
    return GetPictureInfo(narrowOf(buf).c_str(), len, flag, info);
}
SPI_EXPORT int GetPictureW(const char16_t* buf, intptr_t len, unsigned flag, SpiHandle* hInfo,
                           SpiHandle* hBits, SpiProgress progress, intptr_t data) {
    return GetPicture(narrowOf(buf).c_str(), len, flag, hInfo, hBits, progress, data);
}
#endif
}
