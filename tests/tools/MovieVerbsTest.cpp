// tesuvoctl info, decode and render on movies and animated GIFs made by ffmpeg or ImageMagick for
// the test.
#include "../support/MovieFixtures.h"
#include "../support/TimeScale.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// What one run of tesuvoctl left behind. The two streams stay apart, so a test can parse the JSON
// in output while errors explains a failed check.
struct MovieToolRun {
    int exitCode = -1;
    QByteArray output, errors;
};

// Blocks until the tool ends, for up to 60 seconds. The variable is added to a copy of the system
// environment, so PATH and the rest still reach the child process.
MovieToolRun runMovieTool(const QString& home, const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESUVO_HOME", home);
    tool.setProcessEnvironment(environment);
    tool.start(TESUVO_PROGRAM_DIR "/tesuvoctl", arguments);
    tool.waitForFinished(60000);
    // The values fill the struct in member order. Both streams have the same type, so exchanging
    // them would compile and mislead each test.
    return {tool.exitCode(), tool.readAllStandardOutput(), tool.readAllStandardError()};
}

// Compares channel by channel, strictly below 40, because lossy video coding shifts colours.
// Against lime (0, 255, 0) a pixel of (20, 235, 10) passes, while one of (40, 255, 0) does not.
bool near(QRgb actual, QRgb expected) {
    return std::abs(qRed(actual) - qRed(expected)) < 40 &&
           std::abs(qGreen(actual) - qGreen(expected)) < 40 &&
           std::abs(qBlue(actual) - qBlue(expected)) < 40;
}

// A clip whose top half is lime and bottom half red: the way up shows.
bool writeTopLimeBottomRed(const QString& path) {
    // Two 160x60 sources stacked give a 160x120 frame with the seam at row 60. Input 0 goes on
    // top, so the order of the inputs decides which colour is up.
    return tesuvo::testing::runFfmpeg({"-f", "lavfi", "-i", "color=c=lime:s=160x60:d=1", "-f",
                                       "lavfi", "-i", "color=c=red:s=160x60:d=1", "-filter_complex",
                                       "[0][1]vstack,format=yuv420p", "-c:v", "mpeg4", "-q:v", "2",
                                       path});
}

TEST(TesuvoctlMovie, InfoGivesSizeLengthAndAnimation) {
    QTemporaryDir home;
    const QString clip = home.filePath("clip-320x240.avi");
    ASSERT_TRUE(tesuvo::testing::writeColourClip(clip, {"red", "blue"}, 1.0, 320, 240));
    const QString gif = home.filePath("three-frames.gif");
    ASSERT_TRUE(tesuvo::testing::writeAnimatedGif(gif, {"red", "lime", "blue"}, 0.5, 40, 30));
    const QString sound = home.filePath("sound-only.mpa");
    ASSERT_TRUE(tesuvo::testing::writeSoundOnly(sound));

    MovieToolRun run = runMovieTool(home.path(), {"info", clip});
    ASSERT_EQ(run.exitCode, 0) << run.errors.constData();
    QJsonObject info = QJsonDocument::fromJson(run.output).object();
    EXPECT_EQ(info["width"].toInt(), 320);
    EXPECT_EQ(info["height"].toInt(), 240);
    EXPECT_NEAR(info["duration"].toDouble(), 2.0, 0.1);
    EXPECT_TRUE(info["movie"].toBool());
    // An ordinary clip leaves the key out. toBool() would also give false for a missing key, so
    // only contains() can tell the two apart.
    EXPECT_FALSE(info.contains("animated"));

    run = runMovieTool(home.path(), {"info", gif});
    ASSERT_EQ(run.exitCode, 0) << run.errors.constData();
    info = QJsonDocument::fromJson(run.output).object();
    EXPECT_TRUE(info["animated"].toBool());
    EXPECT_EQ(info["width"].toInt(), 40);
    // Three frames of 0.5 seconds make 1.5; the tolerance accepts 1.39 to 1.61.
    EXPECT_NEAR(info["duration"].toDouble(), 1.5, 0.11);

    // Sound without a picture: refused, with the reason.
    run = runMovieTool(home.path(), {"info", sound});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("no video stream")) << run.errors.constData();
}

TEST(TesuvoctlMovie, DecodeWritesTheFirstFrameAndTheDividedThumbnail) {
    QTemporaryDir home;
    const QString clip = home.filePath("top-lime-bottom-red.avi");
    ASSERT_TRUE(writeTopLimeBottomRed(clip));
    const QString frameFile = home.filePath("frame.png");
    MovieToolRun run = runMovieTool(home.path(), {"decode", clip, "--out", frameFile});
    ASSERT_EQ(run.exitCode, 0) << run.errors.constData();
    const QImage frame(frameFile);
    // An unreadable file gives a null image of size 0x0, so this must stop the test before pixels
    // are read.
    ASSERT_EQ(frame.size(), QSize(160, 120));
    EXPECT_TRUE(near(frame.pixel(80, 10), qRgb(0, 255, 0)));
    EXPECT_TRUE(near(frame.pixel(80, 110), qRgb(255, 0, 0)));

    const QString thumbFile = home.filePath("thumb.png");
    run = runMovieTool(home.path(), {"decode", clip, "--thumbnail", "--out", thumbFile});
    ASSERT_EQ(run.exitCode, 0) << run.errors.constData();
    const QImage thumb(thumbFile);
    // 160x120 shrunk to a width of 128 is a factor of 0.8, hence 96 rows.
    EXPECT_EQ(thumb.size(), QSize(128, 96));
    // Each quarter is a whole frame, upright: lime over red in the top-left quarter.
    EXPECT_TRUE(near(thumb.pixel(32, 4), qRgb(0, 255, 0)));
    // Each quarter is 64x48 with its seam at row 24, so row 44 is red. In an undivided thumbnail
    // the seam would be at row 48 and row 44 still lime, so this check proves the division.
    EXPECT_TRUE(near(thumb.pixel(32, 44), qRgb(255, 0, 0)));
}

TEST(TesuvoctlMovie, TheTiniestAnimationsDecodeToTheirFirstFrame) {
    QTemporaryDir home;
    for (const QSize size : {QSize(1, 1), QSize(1, 2), QSize(2, 1)}) {
        const QString gif =
            home.filePath(QString("two-frames-%1x%2.gif").arg(size.width()).arg(size.height()));
        // ImageMagick writes pictures smaller than FFmpeg's colour source allows.
        QProcess convert;
        convert.start("convert", {"-delay", "20", "-size",
                                  QString("%1x%2").arg(size.width()).arg(size.height()), "xc:red",
                                  "xc:blue", "-loop", "0", gif});
        ASSERT_TRUE(convert.waitForFinished(tesuvo::test::scaledMs(30000)) &&
                    convert.exitCode() == 0)
            << convert.readAllStandardError().constData();
        const QString out = home.filePath("frame.png");
        const MovieToolRun run = runMovieTool(home.path(), {"decode", gif, "--out", out});
        ASSERT_EQ(run.exitCode, 0) << run.errors.constData();
        const QImage frame(out);
        // The output name is the same in each round, but neighbouring rounds differ in size, so a
        // frame left from the round before fails here.
        ASSERT_EQ(frame.size(), size);
        EXPECT_TRUE(near(frame.pixel(0, 0), qRgb(255, 0, 0))) << gif.toStdString();
    }
}

}  // namespace
