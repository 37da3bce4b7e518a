// The built-in JPEG decoder and encoder on pictures made in the test (and by the oracles djpeg,
// ImageMagick and exiftool).
#include "DecodeFixtures.h"
#include "decode/JpegCodec.h"

#include <QColor>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tesuvo::decode {
namespace {

using namespace decode_fixtures;

// GoogleTest makes a new fixture object for each test, so each gets its own empty directory,
// removed with the object; the same file name in two tests cannot clash.
class JpegTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(JpegTest, ScalingFollowsTheThresholdQuotients) {
    writePatternJpeg(path("large.jpg"), 3200, 2400, 75);
    struct Case {
        int threshold;
        int width, height;
    };
    // The smaller of width / threshold and height / threshold decides, taken down to 1, 2, 4 or 8.
    // At 400 the quotients are 8 and 6, so 6 gives 1/4 and 800 x 600; at 800 they are 4 and 3, so
    // 3 gives 1/2. A threshold of 0 keeps full size.
    const Case cases[] = {{0, 3200, 2400}, {800, 1600, 1200}, {1200, 1600, 1200},
                          {400, 800, 600}, {300, 400, 300},   {1600, 3200, 2400}};
    for (const Case& c : cases) {
        ImageInfo info;
        JpegPixels pixels;
        ASSERT_EQ(DecodeJpegFile(path("large.jpg"), info, &pixels, false, c.threshold, c.threshold),
                  0);
        EXPECT_EQ(info.width, c.width) << c.threshold;
        EXPECT_EQ(info.height, c.height) << c.threshold;
        // The source size stays that of the file however far the picture was scaled down.
        EXPECT_EQ(info.sourceWidth, 3200);
        EXPECT_EQ(info.sourceHeight, 2400);
        EXPECT_EQ(info.colorDepth, 24);
        EXPECT_EQ(pixels.rows.size(), size_t(bitmapStride(c.width, 24) * c.height));
    }
    EXPECT_EQ(jpegScaleDenominator(3200, 2400, 800, 800), 2);
    EXPECT_EQ(jpegScaleDenominator(8000, 8000, 1000, 1000), 8);
}

TEST_F(JpegTest, PixelsEqualDjpegFastDctAtEachScale) {
    writePatternJpeg(path("photo.jpg"), 203, 149);
    for (int denominator : {1, 2, 4, 8}) {
        const QString ppm = path("reference.ppm");
        // Exact equality only holds if both sides use the same inverse DCT, so djpeg is told to
        // use the fast one; its default method would round some samples differently.
        ASSERT_TRUE(
            runTool("djpeg", {"-dct", "fast", "-scale", QStringLiteral("1/%1").arg(denominator),
                              "-outfile", ppm, path("photo.jpg")}));
        const QByteArray reference = readFile(ppm);
        // "P6\n<w> <h>\n255\n" then top-down RGB rows.
        const QList<QByteArray> header = reference.left(32).split('\n');
        const QList<QByteArray> size = header[1].split(' ');
        const int width = size[0].toInt(), height = size[1].toInt();
        // Measured back from the end, so the length of the text header need not be known. At full
        // size the pixels take 203 * 149 * 3 = 90741 bytes after a 15-byte header.
        const qsizetype body = reference.size() - qsizetype(width) * height * 3;

        ImageInfo info;
        JpegPixels pixels;
        // Limits whose smaller quotient (the height's, 149 / limit) picks this denominator.
        const int limit = denominator == 1 ? 0 : 149 / denominator;
        // Halving gives a limit of 74 and 149 / 74 = 2; a quarter gives 37 and 149 / 37 = 4; an
        // eighth gives 18 and 149 / 18 = 8. The limit 0 asks for full size.
        ASSERT_EQ(DecodeJpegFile(path("photo.jpg"), info, &pixels, false, limit, limit), 0);
        ASSERT_EQ(info.width, width) << denominator;
        ASSERT_EQ(info.height, height) << denominator;
        const int64_t stride = bitmapStride(width, 24);
        int mismatches = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const char* rgb = reference.constData() + body + (int64_t(y) * width + x) * 3;
                // The decoder's rows run bottom-up in BGR order and are padded to four bytes,
                // while the reference is top-down, RGB and unpadded. Row 0 of the reference is
                // therefore compared with the last stored row.
                const uint8_t* bgr = pixels.rows.data() + stride * (height - 1 - y) + 3 * x;
                // The reference bytes are plain char, which may be signed; without the casts a
                // sample of 128 or more could compare as negative.
                if (bgr[2] != uint8_t(rgb[0]) || bgr[1] != uint8_t(rgb[1]) ||
                    bgr[0] != uint8_t(rgb[2]))
                    ++mismatches;
            }
        EXPECT_EQ(mismatches, 0) << "scale 1/" << denominator;
    }
}

TEST_F(JpegTest, GreyPictureHasOneBytePerPixelAndPaddedRows) {
    ASSERT_TRUE(runTool("convert", {"-size", "5x3", "gradient:white-black", "-colorspace", "Gray",
                                    "-type", "Grayscale", path("grey.jpg")}));
    ImageInfo info;
    JpegPixels pixels;
    ASSERT_EQ(DecodeJpegFile(path("grey.jpg"), info, &pixels, false), 0);
    EXPECT_EQ(info.colorDepth, 8);
    EXPECT_EQ(pixels.bitsPerPixel, 8);
    EXPECT_EQ(pixels.rows.size(), 8u * 3u);  // 5 bytes padded to 8, three rows
    // Bottom-up: the first stored row is the bottom (dark) one.
    EXPECT_LT(pixels.rows[0], 64);
    // Byte 16 starts the third stored row (2 * 8), the top of the picture, where the gradient is
    // white.
    EXPECT_GT(pixels.rows[16], 192);
}

TEST_F(JpegTest, CmykPicturesDecodeToTheirColours) {
    for (const char* colour : {"red", "blue", "yellow"}) {
        ASSERT_TRUE(runTool("convert", {"-size", "16x16", QStringLiteral("xc:%1").arg(colour),
                                        "-colorspace", "CMYK", path("cmyk.jpg")}));
        ImageInfo info;
        JpegPixels pixels;
        ASSERT_EQ(DecodeJpegFile(path("cmyk.jpg"), info, &pixels, false), 0) << colour;
        // The reported depth describes the file's four 8-bit components, while the decoded rows
        // are already converted to 24-bit BGR.
        EXPECT_EQ(info.colorDepth, 32);
        EXPECT_EQ(pixels.bitsPerPixel, 24);
        // Samples the pixel at column 8, row 8: 48 * 8 + 24 = byte 408. The fill is uniform, so
        // row order does not matter, and the tolerance of 12 absorbs JPEG loss and the trip
        // through CMYK.
        const uint8_t* bgr = pixels.rows.data() + bitmapStride(16, 24) * 8 + 3 * 8;
        const QColor expected(colour);
        EXPECT_NEAR(bgr[2], expected.red(), 12) << colour;
        EXPECT_NEAR(bgr[1], expected.green(), 12) << colour;
        EXPECT_NEAR(bgr[0], expected.blue(), 12) << colour;
    }
}

TEST_F(JpegTest, TruncatedDataFailsInMemoryButDecodesFromFile) {
    const QByteArray whole = writePatternJpeg(path("whole.jpg"), 64, 64);
    const QByteArray truncated = whole.left(whole.size() * 2 / 3);
    writeFile(path("truncated.jpg"), truncated);
    ImageInfo info;
    JpegPixels pixels;
    EXPECT_EQ(DecodeJpegMemory(whole, info, &pixels, false), 0);
    // The two entry points treat missing data differently: in memory it is an error, while the
    // same bytes read from a file count as a success.
    EXPECT_EQ(DecodeJpegMemory(truncated, info, &pixels, false), 1);
    EXPECT_EQ(DecodeJpegFile(path("truncated.jpg"), info, &pixels, false), 0);
    EXPECT_EQ(info.width, 64);
}

TEST_F(JpegTest, BadInputFailsWithoutCrashing) {
    QByteArray random(4096, '\0');
    // Unsigned multiplication wraps, and the top byte of each product gives scattered but
    // repeatable values: 0x00, then 0x9E. Each run tests the same bytes.
    for (int i = 0; i < random.size(); ++i) random[i] = char((i * 2654435761u) >> 24);
    QByteArray hugeHeader = writePatternJpeg(path("small.jpg"), 16, 16);
    // Patch the frame header to declare 65000 x 65000 pixels.
    const qsizetype sof = hugeHeader.indexOf("\xff\xc0");
    ASSERT_GT(sof, 0);
    // After the two marker bytes come a two-byte length and the precision, so height lies at
    // offsets 5 and 6 and width at 7 and 8, high byte first; 0xFDE8 is 65000.
    hugeHeader[sof + 5] = char(0xFD);
    hugeHeader[sof + 6] = char(0xE8);
    hugeHeader[sof + 7] = char(0xFD);
    hugeHeader[sof + 8] = char(0xE8);

    // A progressive picture declaring 65312 x 64544 pixels: its coefficients alone would need
    // gigabytes, even when it is to be shown at 1/8.
    std::vector<uint8_t> rows = patternRows(16, 16);
    QByteArray hugeProgressive;
    ASSERT_EQ(EncodeJpeg(16, 16, rows.data(), 80, true, hugeProgressive), 0);
    const qsizetype sof2 = hugeProgressive.indexOf("\xff\xc2");
    ASSERT_GT(sof2, 0);
    // The same offsets as in a baseline frame: height 0xFC20 is 64544 and width 0xFF20 is 65312.
    hugeProgressive[sof2 + 5] = char(0xFC);
    hugeProgressive[sof2 + 6] = char(0x20);
    hugeProgressive[sof2 + 7] = char(0xFF);
    hugeProgressive[sof2 + 8] = char(0x20);
    {
        ImageInfo info;
        JpegPixels pixels;
        EXPECT_EQ(DecodeJpegMemory(hugeProgressive, info, &pixels, false, 64, 64), 1);
    }

    // Four ways to be unreadable: no bytes, no JPEG signature, a signature with nothing useful
    // after it, and a small picture that claims an enormous size.
    const QByteArray inputs[] = {QByteArray(), random, QByteArray("\xff\xd8\xff"), hugeHeader};
    for (const QByteArray& input : inputs) {
        ImageInfo info;
        JpegPixels pixels;
        EXPECT_EQ(DecodeJpegMemory(input, info, &pixels, false), 1) << input.size();
    }
    ImageInfo info;
    // A file that cannot be opened gives -1, unlike the 1 for bad data. Passing null for the
    // pixels asks for the information alone.
    EXPECT_EQ(DecodeJpegFile(path("missing.jpg"), info, nullptr, false), -1);
}

TEST_F(JpegTest, ExifIsReadFromWholeFiles) {
    writePatternJpeg(path("tagged.jpg"), 32, 32);
    // The # after Flash makes exiftool store the raw number 16 instead of looking it up as a
    // description.
    ASSERT_TRUE(runTool(
        "exiftool", {"-overwrite_original", "-Model=Camera Model", "-DateTime=2020:01:02 03:04:05",
                     "-DateTimeOriginal=2021:05:06 07:08:09", "-EXIF:Flash#=16", "-FNumber=5.6",
                     "-GPSLatitude=35.5", "-GPSLatitudeRef=N", "-GPSLongitude=139.75",
                     "-GPSLongitudeRef=W", path("tagged.jpg")}));
    for (const char* order : {"II", "MM"}) {
        ASSERT_TRUE(
            runTool("exiftool", {"-overwrite_original",
                                 QStringLiteral("-ExifByteOrder=%1")
                                     .arg(order == QByteArray("II") ? "Little-endian (Intel, II)"
                                                                    : "Big-endian (Motorola, MM)"),
                                 path("tagged.jpg")}));
        ImageInfo info;
        ASSERT_EQ(DecodeJpegFile(path("tagged.jpg"), info, nullptr, true), 0);
        const ExifInfo& exif = info.exif;
        EXPECT_TRUE(exif.valid) << order;
        EXPECT_EQ(exif.model, "Camera Model") << order;
        EXPECT_EQ(exif.dateTime, "2021:05:06 07:08:09") << order;  // the original time wins
        EXPECT_EQ(exif.flash, "Unknown") << order;                 // 16 is not in the table
        EXPECT_EQ(exif.fNumber, (Rational{28, 5})) << order;
        // The key tells that a hemisphere was recorded, and the flag tells which one. West
        // therefore has the bGpsE key present with gpsEast false.
        EXPECT_TRUE(exif.has("bGpsN") && exif.gpsNorth) << order;
        EXPECT_TRUE(exif.has("bGpsE") && !exif.gpsEast) << order;
        // The coordinate is split into degrees and minutes: 35.5 becomes 35 and 0.5 * 60 = 30.
        EXPECT_EQ(exif.gpsLatitude[0], (Rational{35, 1})) << order;
        EXPECT_EQ(exif.gpsLatitude[1], (Rational{30, 1})) << order;
    }
}

TEST_F(JpegTest, XmpBeforeExifHidesTheExifValues) {
    writePatternJpeg(path("tagged.jpg"), 16, 16);
    ASSERT_TRUE(runTool("exiftool", {"-overwrite_original", "-Model=Hidden", path("tagged.jpg")}));
    QByteArray bytes = readFile(path("tagged.jpg"));
    const QByteArray xmpBody = "http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>";
    QByteArray xmp = "\xff\xe1";
    // A segment's length counts its own two bytes but not the marker, and is stored high byte
    // first.
    xmp.append(char((xmpBody.size() + 2) >> 8)).append(char((xmpBody.size() + 2) & 0xFF));
    xmp += xmpBody;
    bytes.insert(2, xmp);  // right after SOI, before the EXIF segment
    ImageInfo info;
    ASSERT_EQ(DecodeJpegMemory(bytes, info, nullptr, true), 0);
    // The call above still returns 0: finding no usable EXIF is not a decoding failure, it only
    // leaves the record invalid and without keys.
    EXPECT_FALSE(info.exif.valid);
    EXPECT_TRUE(info.exif.presentKeys.isEmpty());
}

TEST_F(JpegTest, EncoderWritesNeitherJfifNorAdobeMarkers) {
    const std::vector<uint8_t> rows = patternRows(40, 30);
    QByteArray jpeg;
    ASSERT_EQ(EncodeJpeg(40, 30, rows.data(), 50, false, jpeg), 0);
    EXPECT_TRUE(jpeg.startsWith("\xff\xd8"));
    // Searching the whole stream works because compressed picture data follows an FF byte with 00
    // or a restart marker, so it cannot imitate these markers.
    EXPECT_EQ(jpeg.indexOf("\xff\xe0"), -1);  // APP0 (JFIF)
    EXPECT_EQ(jpeg.indexOf("\xff\xee"), -1);  // APP14 (Adobe)
    QByteArray progressive;
    ASSERT_EQ(EncodeJpeg(40, 30, rows.data(), 50, true, progressive), 0);
    EXPECT_GE(progressive.indexOf("\xff\xc2"), 0);  // progressive frame

    ImageInfo info;
    JpegPixels decoded;
    ASSERT_EQ(DecodeJpegMemory(jpeg, info, &decoded, false), 0);
    // Must hold before the samples below are indexed. A row is 40 * 3 = 120 bytes, so 30 rows make
    // 3600.
    ASSERT_EQ(decoded.rows.size(), rows.size());
    // The bottom-up input comes back bottom-up: the first stored row is the same row.
    EXPECT_NEAR(decoded.rows[3 * 20], rows[3 * 20], 20);
    // Sixty bytes before the end is 3540, the blue byte of pixel 20 in the last stored row,
    // matching the column checked in the first. Quality 50 loses detail, hence the wide tolerance.
    EXPECT_NEAR(decoded.rows[decoded.rows.size() - 60], rows[rows.size() - 60], 20);
}

}  // namespace
}  // namespace tesuvo::decode
