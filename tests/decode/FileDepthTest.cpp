// The depth a picture file's own header gives, reported the same way for every decoder.
#include "decode/FileDepth.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace tesuvo::decode {
namespace {

// The result of save() is dropped, so a format Qt has no writer for comes back as an empty array,
// which the loop below reports for cases that expect a depth.
QByteArray written(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

TEST(FileDepth, ComesFromThePngOrBmpHeader) {
    QImage palette(4, 4, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0)});
    palette.fill(1);
    // The cut PNG keeps 25 bytes: 8 of signature, 8 of chunk length and type, 4 each for width and
    // height, and 1 for the bit depth. The colour type would come next, and without it the
    // expected answer is 0 rather than a guess from the depth alone.
    const struct {
        const char* name;
        QByteArray bytes;
        int bits;
    } cases[] = {
        {"GreyPng", written(QImage(4, 4, QImage::Format_Grayscale8), "PNG"), 8},
        {"RgbPng", written(QImage(4, 4, QImage::Format_RGB32), "PNG"), 24},
        {"RgbaPng", written(QImage(4, 4, QImage::Format_ARGB32), "PNG"), 32},
        {"DeepGreyPng", written(QImage(4, 4, QImage::Format_Grayscale16), "PNG"), 16},
        {"PalettePng", written(palette, "PNG"), 8},
        {"RgbBmp", written(QImage(4, 4, QImage::Format_RGB888), "BMP"), 24},
        {"PngCutInItsHeader", written(QImage(4, 4, QImage::Format_RGB32), "PNG").left(25), 0},
        {"Jpeg", written(QImage(4, 4, QImage::Format_RGB32), "JPEG"), 0},
        {"Nothing", QByteArray(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.bytes.isEmpty() && c.bits) << c.name << ": fixture not made";
        EXPECT_EQ(fileBitsPerPixel(c.bytes), c.bits) << c.name;
    }
}

}  // namespace
}  // namespace tesuvo::decode
