// Movie thumbnails and frames read with FFmpeg from files ffmpeg made for the test.
#include "../support/MovieFixtures.h"
#include "decode/DecodeSettings.h"
#include "decode/DecodeSourcePrep.h"
#include "decode/GifReader.h"
#include "filelist/ListConfiguration.h"
#include "movie/MovieFrameReader.h"
#include "movie/MovieSupport.h"
#include "movie/MovieThumbnail.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tesuvo::movie {
namespace {

using testing::writeAnimatedGif;
using testing::writeColourClip;
using testing::writeSoundOnly;

// The slot's 24-bit bottom-up rows as a picture, top row first.
QImage slotPicture(const decode::ImageSlot& slot) {
    const decode::ImageInfo& info = slot.info();
    const int stride = bottomUpStride(info.width);
    // The rows come bottom row first, while QImage counts y from the top. Without the vertical
    // flip, the points that the tests probe in the top and bottom quarters would change places.
    return QImage(slot.pixels().rows(), info.width, info.height, stride, QImage::Format_BGR888)
        .mirrored(false, true);
}

// Each channel may be off by up to 39, which leaves room for inexact colours from a clip. The pure
// colours compared here differ by 255 in at least one channel, so one can't pass for another.
bool near(QRgb actual, QRgb expected) {
    return std::abs(qRed(actual) - qRed(expected)) < 40 &&
           std::abs(qGreen(actual) - qGreen(expected)) < 40 &&
           std::abs(qBlue(actual) - qBlue(expected)) < 40;
}

// The folder has to end with "/", which absolutePath() leaves off, and the name is set apart from
// it.
filelist::FileListEntry entryOf(const QString& path) {
    const QFileInfo info(path);
    filelist::FileListEntry entry;
    entry.folder = info.absolutePath() + "/";
    entry.setName(info.fileName());
    return entry;
}

decode::DecodeSource sourceOf(const QString& path) {
    decode::DecodeSource source;
    source.entry = entryOf(path);
    return source;
}

class MovieFiles : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one starts with an empty folder,
    // which is deleted with its files when the test ends.
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(MovieFiles, DividedThumbnailShowsFourMomentsInItsQuarters) {
    // Four colours of 0.4 s each: the quarters at 0, 1/4, 1/2 and 3/4 of the length.
    const QString clip = path("four-colours-640x480.avi");
    ASSERT_TRUE(writeColourClip(clip, {"red", "lime", "blue", "yellow"}, 0.4, 640, 480));
    decode::ImageSlot slot;
    ASSERT_TRUE(MakeMovieThumbnail(slot, sourceOf(clip), 128, true));
    // 640 x 480 fitted to an edge of 128 gives 128 x 96, as 128 * 480 / 640 = 96. Each quarter is
    // then 64 x 48, and the points probed below are the quarters' centres.
    EXPECT_EQ(slot.info().width, 128);
    EXPECT_EQ(slot.info().height, 96);
    EXPECT_EQ(slot.pixels().bitsPerPixel, 24u);
    const QImage picture = slotPicture(slot);
    EXPECT_TRUE(near(picture.pixel(32, 24), qRgb(255, 0, 0)));    // top left: the start
    EXPECT_TRUE(near(picture.pixel(96, 24), qRgb(0, 255, 0)));    // top right
    EXPECT_TRUE(near(picture.pixel(32, 72), qRgb(0, 0, 255)));    // bottom left
    EXPECT_TRUE(near(picture.pixel(96, 72), qRgb(255, 255, 0)));  // bottom right
}

TEST_F(MovieFiles, SquareVideoFillsTheSquareAndUndividedShowsTheFirstFrame) {
    const QString clip = path("square-100x100.avi");
    ASSERT_TRUE(writeColourClip(clip, {"blue", "red"}, 0.4, 100, 100, false));
    decode::ImageSlot divided;
    ASSERT_TRUE(MakeMovieThumbnail(divided, sourceOf(clip), 128, true));
    EXPECT_EQ(divided.info().width, 128);
    EXPECT_EQ(divided.info().height, 128);
    // The clip lasts 0.8 s, so the bottom right quarter shows the moment at 0.6 s, when blue has
    // already given way to red. (96, 96) is the centre of that 64 x 64 quarter.
    EXPECT_TRUE(near(slotPicture(divided).pixel(96, 96), qRgb(255, 0, 0)));

    decode::ImageSlot whole;
    ASSERT_TRUE(MakeMovieThumbnail(whole, sourceOf(clip), 256, false));
    EXPECT_EQ(whole.info().width, 256);
    const QImage picture = slotPicture(whole);
    // The two points lie near opposite corners. In a divided picture the second would be red, so
    // blue at both shows that a single frame fills the square.
    for (const QPoint at : {QPoint(10, 10), QPoint(245, 245)})
        EXPECT_TRUE(near(picture.pixel(at), qRgb(0, 0, 255)));
}

TEST_F(MovieFiles, SoundWithoutPictureGetsNoThumbnailAndSaysWhy) {
    const QString sound = path("sound-only.mpa");
    ASSERT_TRUE(writeSoundOnly(sound));
    decode::ImageSlot slot;
    EXPECT_FALSE(MakeMovieThumbnail(slot, sourceOf(sound), 128, true));
    // A failed attempt leaves no pixels in the slot, and the same slot is then used again for the
    // load through the dispatch.
    EXPECT_TRUE(slot.pixels().empty());

    // Through the dispatch: the attempt carries the reason.
    platform::SettingsStore store(path("Tesuvo.ini"));
    filelist::ConfigureListsFromSettings(store);
    InstallMovieThumbnails(true);
    decode::DecodeSource source;
    ASSERT_TRUE(decode::PrepareDecodeSource(entryOf(sound), source));
    EXPECT_FALSE(slot.Load(source, true));
    // This has to stop the test when the list is empty, because calling back() on an empty
    // container is undefined.
    ASSERT_FALSE(slot.attempts().empty());
    EXPECT_TRUE(slot.attempts().back().reason.contains("no video stream"))
        << slot.attempts().back().reason.toStdString();
}

TEST_F(MovieFiles, AnimatedGifFramesFollowTheirTimes) {
    const QString gif = path("three-colours.gif");
    ASSERT_TRUE(writeAnimatedGif(gif, {"red", "lime", "blue"}, 0.5, 32, 24));
    EXPECT_TRUE(decode::IsAnimatedGifFile(gif));
    MovieFrameReader reader;
    ASSERT_TRUE(reader.open(gif)) << reader.error().toStdString();
    EXPECT_EQ(reader.facts().width, 32);
    EXPECT_EQ(reader.facts().height, 24);
    // Three frames of 0.5 s make 1.5 s; the tolerance allows for a small difference in how the
    // file's length is reported.
    EXPECT_NEAR(reader.facts().durationSeconds, 1.5, 0.11);
    const QRgb expected[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int k = 0; k < 3; ++k) {
        BottomUpFrame frame;
        // The times are 0.1, 0.6 and 1.1 s, each 0.1 s after a change of colour, so a small
        // rounding of the frame times can't select the neighbour.
        ASSERT_TRUE(reader.grab(0.1 + 0.5 * k, 32, 24, frame)) << k;
        // QImage only refers to the frame's rows here, so the frame has to outlive the picture. No
        // flip is needed, since each frame has a single colour.
        const QImage picture(frame.rows.data(), 32, 24, frame.stride, QImage::Format_BGR888);
        EXPECT_TRUE(near(picture.pixel(16, 12), expected[k])) << k;
    }
    // Beyond the end: the last frame.
    BottomUpFrame last;
    // 60 s is far past the 1.5 s of the file. The size asked for also differs from the file's 32 x
    // 24, so this grab scales as well.
    ASSERT_TRUE(reader.grab(60, 8, 6, last));
    EXPECT_TRUE(near(QImage(last.rows.data(), 8, 6, last.stride, QImage::Format_BGR888).pixel(4, 3),
                     expected[2]));
}

TEST(MovieFilesCorpus, GifCorpusAndBrokenFilesAreReadWithoutHarm) {
    QStringList files =
        QDir(TESUVO_SOURCE_DIR "/fuzz/corpus/gif_reader").entryList(QDir::Files, QDir::Name);
    // An empty list would let the loop below pass without reading a single corpus file.
    ASSERT_FALSE(files.isEmpty());
    for (QString& name : files) name.prepend(TESUVO_SOURCE_DIR "/fuzz/corpus/gif_reader/");
    QTemporaryDir dir;
    QFile broken(dir.filePath("truncated.avi"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The length is given because the header holds zero bytes, and a write without it would stop
    // at the first one, after 5 bytes. The literal is split so that the "A" of "AVI" isn't taken
    // as another hex digit of "\x00".
    broken.write(
        "RIFF\x10\x00\x00\x00"
        "AVI LIST",
        16);
    // Closing flushes the 16 bytes to disk before the reader opens the file.
    broken.close();
    // The second name is never created, so opening a file that doesn't exist is covered too.
    files << broken.fileName() << dir.filePath("missing.avi");
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        // The answer doesn't matter here, nor do those of the grab and the thumbnail below: a
        // damaged file may give either, as long as the call returns.
        decode::IsAnimatedGifFile(file);
        MovieFrameReader reader;
        if (!reader.open(file)) {
            // A refused file has to come with a message for the caller to show.
            EXPECT_FALSE(reader.error().isEmpty());
            continue;
        }
        BottomUpFrame frame;
        reader.grab(0, 16, 16, frame);
        decode::ImageSlot slot;
        MakeMovieThumbnail(slot, sourceOf(file), 128, true);
    }
}

}  // namespace
}  // namespace tesuvo::movie
