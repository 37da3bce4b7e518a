#pragma once

#include "decode/ExifInfo.h"

#include <QStringList>

#include <cstdint>

namespace tesuvo::decode {

// What a decoder reports about the picture it decoded.
struct ImageInfo {
    int32_t left = 0, top = 0;           // offset reported by a plug-in (0 for JPEG)
    int32_t width = 0, height = 0;       // the pixels held now, after any reduction
    int32_t sourceWidth = 0, sourceHeight = 0;  // the picture in the file
    uint16_t xDensity = 0, yDensity = 0;
    uint16_t colorDepth = 0;             // bits per pixel the decoder reported for the file
    QStringList commentLines;            // text reported with the picture (plug-ins)
    ExifInfo exif;
};

// Bytes per row of a bitmap: rows padded to a multiple of 4 bytes.
inline int64_t bitmapStride(int64_t width, int bitsPerPixel) {
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

}  // namespace tesuvo::decode
