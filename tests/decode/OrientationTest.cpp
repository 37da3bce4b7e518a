// Pictures stand upright by their EXIF orientation (AutoRotate): the pixel turns themselves, and
// JPEGs with an orientation tag through the whole decode, for display and for thumbnails.
#include "DecodeFixtures.h"
#include "decode/DecodeSettings.h"
#include "decode/DecoderTables.h"
#include "decode/ImageSlot.h"
#include "decode/JpegCodec.h"
#include "decode/Orientation.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tesuvo::decode {
namespace {

using namespace decode_fixtures;

// The picture "abc / def" (top row first) turned by each orientation, rows top first.
struct TurnCase {
    int orientation;
    std::vector<const char*> rows;
};
// Orientations 5 to 8 swap the sides, so 3 x 2 becomes 2 x 3. The values 0 and 9 lie outside 1 to
// 8 and must leave the picture as it was.
const TurnCase kTurns[] = {
    {1, {"abc", "def"}},     {2, {"cba", "fed"}},     {3, {"fed", "cba"}},
    {4, {"def", "abc"}},     {5, {"ad", "be", "cf"}}, {6, {"da", "eb", "fc"}},
    {7, {"fc", "eb", "da"}}, {8, {"cf", "be", "ad"}}, {0, {"abc", "def"}},
    {9, {"abc", "def"}},
};

// A 3 x 2 store whose pixels carry the letters (every byte of a pixel holds it; 4 bits per pixel
// hold the letter's index into a palette of letters).
PixelStore letterStore(int bitsPerPixel, bool topDown) {
    const char* rows[] = {"abc", "def"};
    PixelStore store;
    store.bitsPerPixel = uint32_t(bitsPerPixel);
    store.topDown = topDown;
    const int64_t stride = bitmapStride(3, bitsPerPixel);
    store.pixels.assign(size_t(stride * 2), 0);
    for (int y = 0; y < 2; ++y) {
        // A bottom-up store keeps picture row 0 last, so row y goes to slot 1 - y. Rows are a
        // stride apart, which can be more than the bytes of their pixels.
        uint8_t* row = store.pixels.data() + stride * (topDown ? y : 1 - y);
        for (int x = 0; x < 3; ++x) {
            const uint8_t letter = uint8_t(rows[y][x]);
            if (bitsPerPixel == 4) {
                const uint8_t index = uint8_t(letter - 'a');
                // The left pixel of a pair takes the high half of the byte: "abc" has the indices
                // 0, 1, 2 and becomes 0x01, 0x20. The OR relies on the buffer having been zeroed.
                row[x / 2] |= uint8_t(x % 2 == 0 ? index << 4 : index);
            } else {
                std::memset(row + x * (bitsPerPixel / 8), letter, size_t(bitsPerPixel / 8));
            }
        }
    }
    if (bitsPerPixel == 4) {
        store.palette.assign(16, 0xFF000000u);
        // Each letter is a grey with the letter in all three colour bytes, so 'a' (0x61) is
        // 0xFF616161. Once 4-bit pixels are expanded to 24 bits, lettersOf can therefore read the
        // letter from the first byte, whatever the colour order.
        for (uint32_t i = 0; i < 6; ++i) store.palette[i] = 0xFF000000u | ((u'a' + i) * 0x010101u);
    }
    store.byteCount = uint32_t(store.pixels.size());
    return store;
}

// The letters of a store, rows top first (the first byte of each pixel).
std::vector<std::string> lettersOf(const PixelStore& store, int width, int height) {
    // Whole bytes only: 4 bits would give 0 here and every x would read the same byte, so callers
    // must not pass a 4-bit store.
    const int bytes = int(store.bitsPerPixel) / 8;
    const int64_t stride = bitmapStride(width, int(store.bitsPerPixel));
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = store.rows() + stride * (store.topDown ? y : height - 1 - y);
        std::string text;
        for (int x = 0; x < width; ++x) text += char(row[x * bytes]);
        rows.push_back(text);
    }
    return rows;
}

TEST(Orientation, TurnsEveryDepthAndRowOrder) {
    for (int bitsPerPixel : {4, 8, 24, 32}) {
        for (bool topDown : {false, true}) {
            for (const TurnCase& c : kTurns) {
                ImageInfo info;
                info.width = info.sourceWidth = 3;
                info.height = info.sourceHeight = 2;
                // The two densities differ so that a missing swap shows when the sides change
                // places.
                info.xDensity = 72;
                info.yDensity = 96;
                PixelStore store = letterStore(bitsPerPixel, topDown);
                applyOrientation(c.orientation, info, store);
                const int width = int(std::strlen(c.rows[0]));
                const int height = int(c.rows.size());
                const std::string label = std::to_string(bitsPerPixel) + " bits, " +
                                          (topDown ? "top-down" : "bottom-up") + ", orientation " +
                                          std::to_string(c.orientation);
                // The size checks stop the test, because lettersOf below walks the rows by the
                // expected width and height and would misread a store of another size.
                ASSERT_EQ(info.width, width) << label;
                ASSERT_EQ(info.height, height) << label;
                EXPECT_EQ(info.sourceWidth, width) << label;
                EXPECT_EQ(info.sourceHeight, height) << label;
                // Width 3 means the sides were kept, so 72 stays horizontal. Width 2 means they
                // were swapped, and the former vertical 96 must come with them.
                EXPECT_EQ(info.xDensity, width == 3 ? 72 : 96) << label;
                EXPECT_EQ(store.topDown, topDown) << label;
                // Only 2 to 8 change anything; 1 and the out-of-range values count as not turned,
                // so even the pixel format has to stay.
                const bool turned = c.orientation >= 2 && c.orientation <= 8;
                // 4 bits become 24 once turned; the other depths stay.
                EXPECT_EQ(int(store.bitsPerPixel), turned && bitsPerPixel == 4 ? 24 : bitsPerPixel)
                    << label;
                // An unturned 4-bit store still holds palette indices, which lettersOf cannot
                // read.
                if (bitsPerPixel == 4 && !turned) continue;
                EXPECT_EQ(store.byteCount,
                          uint32_t(bitmapStride(width, int(store.bitsPerPixel)) * height))
                    << label;
                EXPECT_EQ(lettersOf(store, width, height),
                          std::vector<std::string>(c.rows.begin(), c.rows.end()))
                    << label;
            }
        }
    }
}

// A 64 x 32 JPEG of four coloured quarters (red top left, green top right, blue bottom left,
// white bottom right) with an EXIF block holding only the orientation tag.
QByteArray quartersJpeg(int orientation) {
    constexpr int kWidth = 64, kHeight = 32;
    const int64_t stride = bitmapStride(kWidth, 24);
    std::vector<uint8_t> rows(size_t(stride * kHeight), 0);
    // Colours are in blue, green, red byte order, so {0, 0, 255} is red.
    const uint8_t colours[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The lower half adds 2 and the right half adds 1: the pixel x = 40, y = 20 picks
            // entry 3, white.
            const uint8_t* colour = colours[(y >= kHeight / 2 ? 2 : 0) + (x >= kWidth / 2 ? 1 : 0)];
            // The encoder is given its rows bottom-up, so picture row 0 is written to the last
            // stored row, 31.
            std::memcpy(rows.data() + stride * (kHeight - 1 - y) + 3 * x, colour, 3);
        }
    QByteArray jpeg;
    // If encoding fails the result is empty, and the tests then stop at the checks that load the
    // file.
    if (EncodeJpeg(kWidth, kHeight, rows.data(), 100, false, jpeg) != 0) return {};
    // "Exif\0\0", a little-endian TIFF header, IFD0 with the one SHORT entry 274, no next IFD.
    QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    // This is the low byte of the entry's value, so orientation must fit in one byte; 42 does,
    // although it is no valid orientation.
    exif += char(orientation);
    // Three zero bytes fill up the four-byte value field, and four more are the offset that says
    // no further IFD follows.
    exif += QByteArray(7, '\0');
    QByteArray app1("\xFF\xE1", 2);
    // The segment length is big-endian and counts its own two bytes but not the marker: 32 bytes
    // of EXIF give 34, written as 0x00 0x22.
    app1 += char((exif.size() + 2) >> 8);
    app1 += char((exif.size() + 2) & 0xFF);
    // The segment goes directly behind the two-byte start-of-image marker, ahead of everything
    // else the encoder wrote.
    return jpeg.left(2) + app1 + exif + jpeg.mid(2);
}

enum Colour { Red, Green, Blue, White, Other };

// Reads one pixel as blue, green, red and names its colour, with x and y counted from the top left
// in either row order. It assumes 24 bits per pixel. JPEG is lossy, so channels need only be above
// 200 or below 55; a blend of two quarters gives Other.
Colour colourAt(const ImageSlot& slot, int x, int y) {
    const PixelStore& store = slot.pixels();
    const int height = slot.info().height;
    const int64_t stride = bitmapStride(slot.info().width, 24);
    const uint8_t* p = store.rows() + stride * (store.topDown ? y : height - 1 - y) + 3 * x;
    const auto high = [](uint8_t v) { return v > 200; };
    const auto low = [](uint8_t v) { return v < 55; };
    if (low(p[0]) && low(p[1]) && high(p[2])) return Red;
    if (low(p[0]) && high(p[1]) && low(p[2])) return Green;
    if (high(p[0]) && low(p[1]) && low(p[2])) return Blue;
    if (high(p[0]) && high(p[1]) && high(p[2])) return White;
    return Other;
}

class UprightJpegTest : public ::testing::Test {
protected:
    void SetUp() override { useBuiltInJpegDecoder(); }
    // The settings belong to the whole process, so the value the tests change is put back for
    // those that run later.
    void TearDown() override { DecodeSettings::process().autoRotate = true; }

    QTemporaryDir dir_;
};

TEST_F(UprightJpegTest, EveryOrientationComesOutUprightUnlessAutoRotateIsOff) {
    struct Case {
        int orientation;
        bool portrait;
        Colour topLeft, topRight, bottomLeft, bottomRight;
    };
    // Corners are listed as they should look once upright. Orientation 6 turns the stored picture
    // a quarter clockwise, which brings its bottom left blue to the top left and its top left red
    // to the top right.
    const Case cases[] = {
        {1, false, Red, Green, Blue, White}, {2, false, Green, Red, White, Blue},
        {3, false, White, Blue, Green, Red}, {4, false, Blue, White, Red, Green},
        {5, true, Red, Blue, Green, White},  {6, true, Blue, Red, White, Green},
        {7, true, White, Green, Blue, Red},  {8, true, Green, White, Red, Blue},
        {0, false, Red, Green, Blue, White}, {42, false, Red, Green, Blue, White},
    };
    for (bool autoRotate : {true, false}) {
        DecodeSettings::process().autoRotate = autoRotate;
        for (bool thumbnail : {false, true}) {
            for (const Case& c : cases) {
                const QString name = QStringLiteral("orientation-%1.jpg").arg(c.orientation);
                // The name depends on the orientation alone, so later passes write the same file
                // again and decode it under other settings.
                writeFile(dir_.filePath(name), quartersJpeg(c.orientation));
                DecodeSource source;
                source.entry.folder = dir_.path() + "/";
                source.entry.setName(name);
                ImageSlot slot;
                const std::string label = name.toStdString() + (autoRotate ? " on" : " off") +
                                          (thumbnail ? " thumbnail" : "");
                ASSERT_TRUE(slot.Load(source, thumbnail)) << label;
                // The tag is reported whether or not the picture is turned, and a value outside 1
                // to 8, such as 42, reads as 0.
                EXPECT_EQ(slot.info().exif.orientation,
                          c.orientation >= 1 && c.orientation <= 8 ? c.orientation : 0)
                    << label;
                const bool turned = autoRotate;
                const bool portrait = turned && c.portrait;
                const int width = slot.info().width, height = slot.info().height;
                EXPECT_EQ(width, portrait ? 32 : 64) << label;
                EXPECT_EQ(height, portrait ? 64 : 32) << label;
                EXPECT_EQ(slot.info().sourceWidth, portrait ? 32 : 64) << label;
                // With autoRotate off, every file must show the stored layout, which is that of
                // orientation 1.
                const Case& expected = turned ? c : cases[0];
                // The samples lie one pixel in from the corners, far from the borders between
                // quarters, where compression can mix colours.
                EXPECT_EQ(colourAt(slot, 1, 1), expected.topLeft) << label;
                EXPECT_EQ(colourAt(slot, width - 2, 1), expected.topRight) << label;
                EXPECT_EQ(colourAt(slot, 1, height - 2), expected.bottomLeft) << label;
                EXPECT_EQ(colourAt(slot, width - 2, height - 2), expected.bottomRight) << label;
            }
        }
    }
}

// The tag as a real tool writes it reads the same as the block these tests make.
TEST_F(UprightJpegTest, OrientationWrittenByExiftoolIsRead) {
    const QString path = dir_.filePath("tool.jpg");
    writeFile(path, quartersJpeg(1));
    // The file starts with orientation 1, so a 6 read back can only come from the tool. The -n
    // option makes it take the number as it is.
    ASSERT_TRUE(runTool("exiftool", {"-overwrite_original", "-n", "-Orientation=6", path}));
    DecodeSource source;
    source.entry.folder = dir_.path() + "/";
    source.entry.setName("tool.jpg");
    ImageSlot slot;
    ASSERT_TRUE(slot.Load(source));
    EXPECT_EQ(slot.info().exif.orientation, 6);
    EXPECT_EQ(slot.info().width, 32);
    EXPECT_EQ(colourAt(slot, 1, 1), Blue);
}

TEST_F(UprightJpegTest, APictureDecodedForTheViewTurnsItsFullSizeToo) {
    writeFile(dir_.filePath("turned.jpg"), quartersJpeg(6));
    DecodeSource source;
    source.entry.folder = dir_.path() + "/";
    source.entry.setName("turned.jpg");
    // The stored 64 x 32 is decoded at a quarter of its size and turned, giving 8 x 16. The full
    // size must turn as well, to 32 x 64, or it would describe a landscape picture over portrait
    // pixels.
    source.view = {16, 8, ViewBound::Fit::Whole};
    ImageSlot slot;
    ASSERT_TRUE(slot.Load(source));
    EXPECT_EQ(slot.info().width, 8);
    EXPECT_EQ(slot.info().height, 16);
    EXPECT_EQ(slot.info().shownWidth(), 32);
    EXPECT_EQ(slot.info().shownHeight(), 64);
}

}  // namespace
}  // namespace tesuvo::decode
