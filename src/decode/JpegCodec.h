#pragma once

#include "decode/ImageInfo.h"
#include "decode/ViewBound.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

namespace tesuvo::decode {

// Pixels of a decoded JPEG: bottom-up rows, blue-green-red for colour (24 bits per pixel) or one
// byte per pixel for grey (8), each row padded to a multiple of 4 bytes.
struct JpegPixels {
    PixelBuffer rows;
    int bitsPerPixel = 0;
};

// Why a decode failed: libjpeg's own message, or the decoder's (a size limit, a refused
// allocation, data that ends early in memory, a file that cannot be opened). notJpeg is set when
// the data does not begin like a JPEG at all.
struct JpegError {
    QString message;
    bool notJpeg = false;
};

// The built-in JPEG decoder on libjpeg-turbo. Results: 0 success, -1 the file could not be
// opened, 1 the library reported an error (including data that ends early in memory, and a size
// whose pixels could not be allocated). With headerOnly only the header and markers are read:
// the EXIF information and the source size are filled, no pixels are made.
//
// With both limits above 0 the picture is reduced while decoding by libjpeg's DCT scaling:
// q = min(width / maxWidth, height / maxHeight); 1/1 for q < 2, 1/2 for q < 4, 1/4 for q < 8,
// else 1/8. The fast integer DCT is used. CMYK and YCCK pictures are converted to blue-green-red
// here (inverted CMYK when an Adobe marker says so).
//
// With a view bound the picture is decoded further down by DCT scaling, as far as it still covers
// the view (ViewBound::reductionFor, the total denominator at most 8); info.fullWidth and
// fullHeight then give the size the decode would have had without it.
//
// When `error` is given, a failure says why there.
//
// Any thread: every call has a decoder state of its own, so decodes run in parallel.
int DecodeJpegFile(const QString& path, ImageInfo& info, JpegPixels* pixels, bool headerOnly,
                   int maxWidth = 0, int maxHeight = 0, JpegError* error = nullptr,
                   const ViewBound& view = {});
int DecodeJpegMemory(QByteArrayView data, ImageInfo& info, JpegPixels* pixels, bool headerOnly,
                     int maxWidth = 0, int maxHeight = 0, JpegError* error = nullptr,
                     const ViewBound& view = {});

// A stored thumbnail from memory, as fast as it goes: no markers are read (the information is
// empty) and chroma is replicated rather than interpolated. Results as above.
int DecodeJpegThumbnail(QByteArrayView data, ImageInfo& info, JpegPixels* pixels);

// The DCT scale denominator (1, 2, 4 or 8) chosen for a picture and limits.
int jpegScaleDenominator(int width, int height, int maxWidth, int maxHeight);

// Compresses bottom-up 24-bit blue-green-red rows (stride padded to 4) into a JPEG with neither a
// JFIF nor an Adobe marker. Any thread. Result 0 on success.
int EncodeJpeg(int width, int height, const uint8_t* bottomUpRows, int quality, bool progressive,
               QByteArray& out);

// The banner of the JPEG library, for the decoder table.
QByteArray jpegLibraryBanner();

}  // namespace tesuvo::decode
