// Decoding a JPEG no larger than the view will show it: the scale chosen for a view, the sizes
// reported, the pixels (against djpeg), and the loads that must always be in full.
#include "DecodeFixtures.h"
#include "decode/ImageSlot.h"
#include "decode/JpegCodec.h"
#include "decode/ViewBound.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tesuvo::decode {
namespace {

using namespace decode_fixtures;
using Fit = ViewBound::Fit;

// The expected divisor is the largest one, up to the limit, whose scale still reaches what the fit
// needs, taking the larger of the upright and the quarter-turned need. For a 1600 x 1200 client,
// upright needs min(1600/6000, 1200/4000) = 0.267 and turned min(1600/4000, 1200/6000) = 0.2. A
// quarter is below 0.267, so the answer is 2.
TEST(ViewBoundTest, ReductionStillCoversTheClientAtTheFittedZoom) {
    struct Case {
        ViewBound bound;
        int width, height, limit;
        // A divisor of both sides, so 1 means a decode in full. It is also the answer when there
        // is no client, no picture or no fit to derive a scale from.
        int expected;
    };
    const Case cases[] = {
        {{640, 460, Fit::Whole}, 6000, 4000, 8, 8},    // 750 x 500 still covers 640 x 460
        {{1600, 1200, Fit::Whole}, 6000, 4000, 8, 2},  // 0.267 needed: 1/4 would be coarser
        {{1500, 1000, Fit::Whole}, 6000, 4000, 8, 4},  // exactly a quarter
        {{1504, 1004, Fit::Whole}, 6000, 4000, 8, 2},  // a little more: no longer
        {{1000, 1500, Fit::Whole}, 6000, 4000, 8, 4},  // turned a quarter, the same need
        {{640, 460, Fit::Whole}, 6000, 4000, 2, 2},    // at most the limit
        {{640, 460, Fit::Width}, 6000, 4000, 8, 4},    // 640 / 4000 if turned: 0.16
        {{640, 460, Fit::Height}, 6000, 4000, 8, 8},   // 460 / 4000
        {{640, 460, Fit::None}, 6000, 4000, 8, 1},     // no promise about the zoom
        {{640, 460, Fit::Whole}, 600, 400, 8, 1},      // smaller than the client
        {{0, 0, Fit::Whole}, 6000, 4000, 8, 1},        // no client yet
        {{640, 460, Fit::Whole}, 0, 4000, 8, 1},       // nothing to scale
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bound.reductionFor(c.width, c.height, c.limit), c.expected)
            << c.bound.clientWidth << "x" << c.bound.clientHeight << " fit " << int(c.bound.fit)
            << " picture " << c.width << "x" << c.height;
}

// fitScale takes the better of the two orientations: upright min(640/40, 480/20) = 16, turned
// min(640/20, 480/40) = 12, so 16. neededScale caps the same value at 1, because decoding can only
// shrink a picture.
TEST(ViewBoundTest, TheFitScaleGoesAboveOneForSmallPictures) {
    EXPECT_DOUBLE_EQ((ViewBound{640, 480, Fit::Whole}).fitScale(40, 20), 16.0);
    EXPECT_DOUBLE_EQ((ViewBound{640, 480, Fit::Whole}).neededScale(40, 20), 1.0);
    // With Fit::Height only the client's height counts: 480 / 40 = 12 wins over 480 / 100 = 4.8
    // from the other side.
    EXPECT_DOUBLE_EQ((ViewBound{640, 480, Fit::Height}).fitScale(100, 40), 12.0);  // turned
    EXPECT_DOUBLE_EQ((ViewBound{640, 480, Fit::None}).fitScale(40, 20), 1.0);
}

class ViewReductionTest : public ::testing::Test {
protected:
    // Runs before each test body, so the decoder is chosen before any file is loaded.
    void SetUp() override { useBuiltInJpegDecoder(); }

    QString path(const char* name) const { return dir_.filePath(name); }
    // GoogleTest builds a new fixture object for each test, so several tests can write a photo.jpg
    // without meeting each other's. The folder is removed with the fixture.
    QTemporaryDir dir_;
};

// The threshold reduces first and its result counts as the full size; the view then divides what
// is left, and both together stop at an eighth. With threshold 800 the picture becomes 1600 x
// 1200, and the view takes the remaining quarter to hold 400 x 300.
TEST_F(ViewReductionTest, SizesFollowTheThresholdThenTheView) {
    writePatternJpeg(path("large.jpg"), 3200, 2400, 75);
    struct Case {
        // Passed as both the width and the height threshold; 0 sets none.
        int threshold;
        ViewBound view;
        int width, height;          // held
        int fullWidth, fullHeight;  // 0: the held pixels are the full decode
    };
    const Case cases[] = {
        {0, {}, 3200, 2400, 0, 0},
        {0, {800, 600, Fit::Whole}, 800, 600, 3200, 2400},
        {0, {804, 604, Fit::Whole}, 1600, 1200, 3200, 2400},
        {0, {100, 100, Fit::Whole}, 400, 300, 3200, 2400},  // 1/8 at most
        {800, {100, 100, Fit::Whole}, 400, 300, 1600, 1200},
        {300, {100, 100, Fit::Whole}, 400, 300, 0, 0},  // the threshold took all eighths
        {0, {4000, 3000, Fit::Whole}, 3200, 2400, 0, 0},
    };
    for (const Case& c : cases) {
        ImageInfo info;
        JpegPixels pixels;
        // A return of 0 means success. A failed ASSERT ends the whole test, so the rows after it
        // are not tried.
        ASSERT_EQ(DecodeJpegFile(path("large.jpg"), info, &pixels, false, c.threshold, c.threshold,
                                 nullptr, c.view),
                  0);
        const std::string label = "threshold " + std::to_string(c.threshold) + " client " +
                                  std::to_string(c.view.clientWidth);
        EXPECT_EQ(info.width, c.width) << label;
        EXPECT_EQ(info.height, c.height) << label;
        EXPECT_EQ(info.fullWidth, c.fullWidth) << label;
        EXPECT_EQ(info.fullHeight, c.fullHeight) << label;
        // Without a separate full size, shownWidth() falls back to the held width.
        EXPECT_EQ(info.shownWidth(), c.fullWidth ? c.fullWidth : c.width) << label;
        // The file's own width is reported unchanged, even where the threshold reduced the full
        // size.
        EXPECT_EQ(info.sourceWidth, 3200) << label;
        // The buffer must match the held size exactly, with padded rows of 24-bit pixels.
        EXPECT_EQ(pixels.rows.size(), size_t(bitmapStride(c.width, 24) * c.height)) << label;
    }
}

TEST_F(ViewReductionTest, PixelsEqualDjpegAtTheViewsScale) {
    writePatternJpeg(path("photo.jpg"), 203, 149);
    // The comparison below is exact, so the reference has to use the same inverse DCT; another
    // -dct method may round samples differently.
    ASSERT_TRUE(runTool("djpeg", {"-dct", "fast", "-scale", "1/4", "-outfile", path("ref.ppm"),
                                  path("photo.jpg")}));
    const QByteArray reference = readFile(path("ref.ppm"));
    ImageInfo info;
    JpegPixels pixels;
    // The view needs min(50/203, 37/149) = 0.246, just under a quarter. The reduced sides are
    // rounded up: 203 / 4 = 50.75 gives 51 and 149 / 4 = 37.25 gives 38.
    ASSERT_EQ(DecodeJpegFile(path("photo.jpg"), info, &pixels, false, 0, 0, nullptr,
                             {50, 37, Fit::Whole}),
              0);
    ASSERT_EQ(info.width, 51);
    ASSERT_EQ(info.height, 38);
    // The pixels are found from the end of the PPM, its last 51 x 38 x 3 bytes, so the length of
    // its text header does not matter.
    const qsizetype body = reference.size() - qsizetype(51) * 38 * 3;
    const int64_t stride = bitmapStride(51, 24);
    int mismatches = 0;
    for (int y = 0; y < 38; ++y)
        for (int x = 0; x < 51; ++x) {
            const char* rgb = reference.constData() + body + (int64_t(y) * 51 + x) * 3;
            // The decoded rows are bottom-up and in BGR order, the PPM's are top-down and in RGB:
            // picture row 0 is buffer row 37.
            const uint8_t* bgr = pixels.rows.data() + stride * (37 - y) + 3 * x;
            // char may be signed, and without the casts a sample such as 200 would compare as -56.
            if (bgr[2] != uint8_t(rgb[0]) || bgr[1] != uint8_t(rgb[1]) || bgr[0] != uint8_t(rgb[2]))
                ++mismatches;
        }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(ViewReductionTest, ThumbnailsAndSourcesWithoutAViewDecodeInFull) {
    writePatternJpeg(path("photo.jpg"), 1600, 1200);
    DecodeSource source = fileSourceIn(dir_.path(), "photo.jpg");

    ImageSlot plain;
    ASSERT_TRUE(plain.Load(source));
    EXPECT_FALSE(plain.info().decodedForView());
    EXPECT_EQ(plain.info().width, 1600);

    // 200 x 150 is exactly an eighth of 1600 x 1200, so the held pixels match the client while the
    // shown size stays that of the picture.
    source.view = {200, 150, Fit::Whole};
    ImageSlot shown;
    ASSERT_TRUE(shown.Load(source));
    EXPECT_TRUE(shown.info().decodedForView());
    EXPECT_EQ(shown.info().width, 200);
    EXPECT_EQ(shown.info().shownWidth(), 1600);
    EXPECT_EQ(shown.info().shownHeight(), 1200);

    // A thumbnail is scaled from the full decode's eighth as always, whatever the view.
    ImageSlot thumbnail;
    // The second argument asks for a thumbnail. The source still carries the view here, and it
    // must have no effect.
    ASSERT_TRUE(thumbnail.Load(source, true));
    EXPECT_FALSE(thumbnail.info().decodedForView());
    EXPECT_EQ(thumbnail.info().width, 128);
}

TEST_F(ViewReductionTest, TakingADecodedImageMovesItAndOnlyThat) {
    writePatternJpeg(path("photo.jpg"), 64, 48);
    ImageSlot decoded;
    ASSERT_TRUE(decoded.Load(fileSourceIn(dir_.path(), "photo.jpg")));
    ImageSlot slot;
    // The entry and the record of load attempts move along with the pixels, and the giver is left
    // Empty.
    ASSERT_TRUE(slot.TakeDecodedImage(decoded));
    EXPECT_EQ(slot.state(), SlotState::Decoded);
    EXPECT_EQ(slot.entry().name, "photo.jpg");
    EXPECT_EQ(slot.info().width, 64);
    EXPECT_FALSE(slot.pixels().empty());
    EXPECT_EQ(slot.attempts().size(), 1u);
    EXPECT_EQ(decoded.state(), SlotState::Empty);
    EXPECT_TRUE(decoded.pixels().empty());

    // Nothing to take from an empty or failed slot; the taker keeps what it has.
    ImageSlot failed;
    EXPECT_FALSE(failed.Load(fileSourceIn(dir_.path(), "missing.jpg")));
    EXPECT_FALSE(slot.TakeDecodedImage(failed));
    // decoded gave its image away above, so it now counts as an empty slot.
    EXPECT_FALSE(slot.TakeDecodedImage(decoded));
    // A refused take must leave the taker's earlier image in place, so the giver has to be checked
    // before anything is released.
    EXPECT_EQ(slot.info().width, 64);
}

}  // namespace
}  // namespace tesuvo::decode
