#include "Completeness.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vexlor {
namespace {

using Bytes = std::span<const unsigned char>;

uint32_t be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
uint16_t le16(const unsigned char* p) {
    return uint16_t(p[1] << 8 | p[0]);
}

// Chunks follow each other up to IEND.
bool pngComplete(Bytes d) {
    uint64_t pos = 8;
    while (pos + 12 <= d.size()) {
        const uint64_t end = pos + 12 + be32(&d[pos]);
        if (end > d.size()) return false;
        if (std::memcmp(&d[pos + 4], "IEND", 4) == 0) return true;
        pos = end;
    }
    return false;
}

// Segments, and the entropy-coded data after each start of scan, run up to the end-of-image
// marker. Stray bytes between segments are skipped the way libjpeg skips them.
bool jpegComplete(Bytes d) {
    size_t pos = 2;
    while (pos < d.size()) {
        while (pos < d.size() && d[pos] != 0xFF) ++pos;
        while (pos < d.size() && d[pos] == 0xFF) ++pos;
        if (pos >= d.size()) return false;
        const unsigned char marker = d[pos++];
        if (marker == 0xD9) return true;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (pos + 2 > d.size()) return false;
        const size_t length = size_t(d[pos]) << 8 | d[pos + 1];
        if (length < 2) return false;
        pos += length;
        if (pos > d.size()) return false;
        if (marker != 0xDA) continue;
        // Inside scan data 0xFF is followed by 0x00 (a stuffed byte), a restart marker or more
        // 0xFF fill; anything else begins the next segment.
        for (;; ++pos) {
            if (pos + 1 >= d.size()) return false;
            if (d[pos] != 0xFF) continue;
            const unsigned char next = d[pos + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                ++pos;
                continue;
            }
            if (next != 0xFF) break;
        }
    }
    return false;
}

// The RIFF header gives the size of everything after its first eight bytes.
bool webpComplete(Bytes d) {
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0) return true;  // loader decides
    return uint64_t(le32(&d[4])) + 8 <= d.size();
}

// Uncompressed pixel rows start at the offset the file header gives; compressed rows have no
// length known in advance and are left to the loader.
bool bmpComplete(Bytes d) {
    if (d.size() < 26) return false;
    const uint32_t offset = le32(&d[10]);
    const uint32_t headerSize = le32(&d[14]);
    int64_t width = 0, height = 0;
    uint32_t bitCount = 0, compression = 0;
    if (headerSize == 12) {
        width = le16(&d[18]);
        height = le16(&d[20]);
        bitCount = le16(&d[24]);
    } else if (headerSize >= 40 && d.size() >= 34) {
        width = int32_t(le32(&d[18]));
        height = int32_t(le32(&d[22]));
        bitCount = le16(&d[28]);
        compression = le32(&d[30]);
    } else {
        return true;
    }
    constexpr uint32_t kRgb = 0, kBitfields = 3, kAlphaBitfields = 6;
    if (compression != kRgb && compression != kBitfields && compression != kAlphaBitfields)
        return true;
    if (width <= 0 || bitCount == 0 || bitCount > 64) return true;  // loader refuses these
    const uint64_t stride = (uint64_t(width) * bitCount + 31) / 32 * 4;
    const uint64_t rows = uint64_t(std::llabs(height));
    if (rows != 0 && stride > (UINT64_MAX - offset) / rows) return false;
    return uint64_t(offset) + stride * rows <= d.size();
}

// Every entry of the icon directory points at an image inside the file.
bool icoComplete(Bytes d) {
    if (d.size() < 6) return false;
    const uint16_t count = le16(&d[4]);
    if (uint64_t(6) + uint64_t(count) * 16 > d.size()) return false;
    for (uint16_t i = 0; i < count; ++i) {
        const unsigned char* entry = &d[6 + size_t(i) * 16];
        if (uint64_t(le32(entry + 12)) + le32(entry + 8) > d.size()) return false;
    }
    return true;
}

}  // namespace

bool dataIsComplete(std::string_view loaderName, std::span<const unsigned char> data) {
    if (loaderName == "png") return pngComplete(data);
    if (loaderName == "jpeg") return jpegComplete(data);
    if (loaderName == "webp") return webpComplete(data);
    if (loaderName == "bmp") return bmpComplete(data);
    if (loaderName == "ico") return icoComplete(data);
    return true;
}

}  // namespace vexlor
