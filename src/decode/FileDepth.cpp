#include "decode/FileDepth.h"

namespace tesuvo::decode {

namespace {

int pngBits(const QByteArray& h) {
    // Signature (8), IHDR length (4) and type (4), width and height (8), bit depth, colour type.
    static const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);
    if (h.size() < 26 || !h.startsWith(kSignature) || h.mid(12, 4) != "IHDR") return 0;
    const int depth = uchar(h[24]);
    if (depth == 0 || depth > 16) return 0;
    switch (uchar(h[25])) {  // samples per pixel by colour type
        case 0:              // grey
        case 3:              // palette
            return depth;
        case 2:  // RGB
            return 3 * depth;
        case 4:  // grey and alpha
            return 2 * depth;
        case 6:  // RGB and alpha
            return 4 * depth;
        default:
            return 0;
    }
}

int bmpBits(const QByteArray& h) {
    // File header (14), then the info header: its size (4), width and height (8), planes (2),
    // bits per pixel (2).
    if (h.size() < 30 || !h.startsWith("BM")) return 0;
    const int bits = uchar(h[28]) | uchar(h[29]) << 8;
    return bits > 0 && bits <= 32 ? bits : 0;
}

}  // namespace

int fileBitsPerPixel(const QByteArray& header) {
    if (const int png = pngBits(header)) return png;
    return bmpBits(header);
}

}  // namespace tesuvo::decode
