// tesuvoctl render draws a frame of the real view in the test's private X server.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct RenderRun {
    int exitCode = -1;
    QByteArray errors;
};

RenderRun render(const QString& home, const QStringList& arguments,
                 const QString& scaleFactor = QString()) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESUVO_HOME", home);
    if (!scaleFactor.isEmpty()) environment.insert("QT_SCALE_FACTOR", scaleFactor);
    tool.setProcessEnvironment(environment);
    tool.start(TESUVO_PROGRAM_DIR "/tesuvoctl", QStringList{"render"} + arguments);
    tool.waitForFinished(60000);
    return {tool.exitCode(), tool.readAllStandardError()};
}

TEST(TesuvoctlRender, SavesTheFrameOfTheGivenSizeWithTheViewChanges) {
    QTemporaryDir home;
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QPainter(&picture).fillRect(50, 0, 50, 50, Qt::blue);
    const QString path = home.filePath("red-left-blue-right.png");
    ASSERT_TRUE(picture.save(path));
    const QString out = home.filePath("frame.png");

    const RenderRun run = render(
        home.path(), {path, "--out", out, "--size", "200x100", "--fit", "1", "--rotate", "z:180"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.constData();
    const QImage frame(out);
    ASSERT_EQ(frame.size(), QSize(200, 100));
    // Turned half round: blue is now on the left.
    EXPECT_EQ(frame.pixel(20, 50) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(frame.pixel(180, 50) & 0xFFFFFF, 0xFF0000u);
}

// Original size: the picture's first row and column sit exactly at (window - picture) / 2.
TEST(TesuvoctlRender, OriginalSizeStartsWhereTheFitRulePutsIt) {
    QTemporaryDir home;
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 300, 1, Qt::red);   // top row
    painter.fillRect(0, 0, 1, 200, Qt::blue);  // left column
    painter.end();
    const QString path = home.filePath("red-top-blue-left.png");
    ASSERT_TRUE(picture.save(path));
    const QString out = home.filePath("frame.png");
    for (const QSize window : {QSize(800, 600), QSize(640, 480)}) {
        const QString size = QString("%1x%2").arg(window.width()).arg(window.height());
        const RenderRun run =
            render(home.path(), {path, "--out", out, "--size", size, "--fit", "2"});
        ASSERT_EQ(run.exitCode, 0) << run.errors.constData();
        const QImage frame(out);
        const int left = (window.width() - 300) / 2, top = (window.height() - 200) / 2;
        const QRgb background = frame.pixel(0, 0) & 0xFFFFFF;
        EXPECT_EQ(frame.pixel(left + 150, top) & 0xFFFFFF, 0xFF0000u) << size.toStdString();
        EXPECT_EQ(frame.pixel(left + 150, top - 1) & 0xFFFFFF, background) << size.toStdString();
        EXPECT_EQ(frame.pixel(left, top + 100) & 0xFFFFFF, 0x0000FFu) << size.toStdString();
        EXPECT_EQ(frame.pixel(left - 1, top + 100) & 0xFFFFFF, background) << size.toStdString();
    }
}

// On a screen of twice the density the picture at original size still covers one device pixel
// per image pixel, while the information text and the file list grow with the density.
TEST(TesuvoctlRender, HighDensityKeepsPicturePixelsAndScalesTheText) {
    QTemporaryDir home;
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(QColor(0, 200, 0));
    const QString path = home.filePath("green-60x40.png");
    ASSERT_TRUE(picture.save(path));
    const QString out = home.filePath("frame.png");
    struct Counts {
        int green = 0, bright = 0;
    };
    auto run = [&](const char* factor) {
        const RenderRun result = render(
            home.path(), {path, "--out", out, "--size", "300x200", "--fit", "2", "--info"}, factor);
        EXPECT_EQ(result.exitCode, 0) << result.errors.constData();
        const QImage frame(out);
        EXPECT_EQ(frame.width(), 300 * QByteArray(factor).toInt()) << factor;
        Counts counts;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const QRgb pixel = frame.pixel(x, y);
                if ((pixel & 0xFFFFFF) == 0x00C800u) ++counts.green;
                if (qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200) ++counts.bright;
            }
        return counts;
    };
    const Counts single = run("1"), twice = run("2");
    EXPECT_EQ(single.green, 60 * 40);
    EXPECT_EQ(twice.green, 60 * 40);
    // The text's pixels: about four times as many at twice the density.
    ASSERT_GT(single.bright, 50);
    EXPECT_GT(twice.bright, single.bright * 5 / 2);
}

bool near(QRgb pixel, QRgb expected, int tolerance = 40) {
    return std::abs(qRed(pixel) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(pixel) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(pixel) - qBlue(expected)) <= tolerance;
}

// The panels over a grey picture: the thumbnails of the red, green and blue pictures in their
// cells (each column one text line lower), names in the file list, the seek bar's mark on the
// first quarter of its track, the information box at the bottom left.
TEST(TesuvoctlRender, DrawsThePanelsWithTheVisibleThumbnails) {
    QTemporaryDir home;
    const QString folder = home.filePath("pictures");
    QDir().mkpath(folder);
    const struct {
        const char* name;
        QRgb colour;
    } pictures[] = {{"0-grey.png", 0x808080},
                    {"1-red.png", 0xFF0000},
                    {"2-green.png", 0x00FF00},
                    {"3-blue.png", 0x0000FF}};
    for (const auto& p : pictures) {
        QImage image(120, 90, QImage::Format_RGB32);
        image.fill(p.colour);
        ASSERT_TRUE(image.save(folder + "/" + p.name));
    }
    const QString out = home.filePath("frame.png");
    const RenderRun run =
        render(home.path(), {folder, "--out", out, "--size", "800x600", "--file-list",
                             "--thumbnails", "--seek-bar", "--info"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.constData();
    const QImage frame(out);
    ASSERT_EQ(frame.size(), QSize(800, 600));

    // Cell c: the 96-pixel square at x = 8 + 104 c, y = 8 + 16 c.
    for (int c : {1, 2, 3}) {
        const QPoint centre(8 + 104 * c + 48, 8 + 16 * c + 48);
        EXPECT_TRUE(near(frame.pixel(centre), pictures[c].colour))
            << c << ": " << std::hex << frame.pixel(centre);
    }
    // The file list to the right of the grid: bright text on its darkened box.
    const int left = 4 * 104 + 8 + 12;
    int bright = 0;
    for (int y = 24; y < 24 + 4 * 16; ++y)
        for (int x = left; x < left + 60; ++x) bright += qGray(frame.pixel(x, y)) > 200;
    EXPECT_GT(bright, 20);
    EXPECT_LT(qGray(frame.pixel(left - 10, 60)), 0x80);  // the box darkens the grey

    // Seek bar over the right half: the track from x = 412 to 788, its first quarter marked.
    const QRgb mark = frame.pixel(412 + 30, 600 - 18);
    EXPECT_GT(qRed(mark), qBlue(mark) + 40) << std::hex << mark;
    const QRgb unmarked = frame.pixel(412 + 300, 600 - 18);
    EXPECT_LT(std::abs(qRed(unmarked) - qBlue(unmarked)), 30) << std::hex << unmarked;

    // The information box at the bottom left: dark, with white text.
    EXPECT_LT(qGray(frame.pixel(12, 600 - 12)), 0x80);
}

TEST(TesuvoctlRender, DrawsTheFirstFrameOfAMovieUpright) {
#ifdef TESUVO_SANITIZED_BUILD
    GTEST_SKIP() << "libmpv's own threads and allocations are outside the sanitizers' view";
#endif
    QTemporaryDir home;
    const QString clip = home.filePath("top-lime-bottom-red.avi");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-y", "-loglevel", "error", "-nostdin", "-f", "lavfi", "-i",
                            "color=c=lime:s=160x60:d=1", "-f", "lavfi", "-i",
                            "color=c=red:s=160x60:d=1", "-filter_complex",
                            "[0][1]vstack,format=yuv420p", "-c:v", "mpeg4", "-q:v", "2", clip});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    const QString out = home.filePath("frame.png");
    const RenderRun run = render(home.path(), {clip, "--out", out, "--size", "160x120"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.constData();
    const QImage frame(out);
    ASSERT_EQ(frame.size(), QSize(160, 120));
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 &&
               std::abs(qBlue(a) - qBlue(b)) < 40;
    };
    EXPECT_TRUE(near(frame.pixel(80, 20), qRgb(0, 255, 0)));
    EXPECT_TRUE(near(frame.pixel(80, 100), qRgb(255, 0, 0)));
}

TEST(TesuvoctlRender, ReportsWhatItCannotDo) {
    QTemporaryDir home;
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* message;
    };
    for (const Case& c :
         {Case{{home.filePath("missing.png"), "--out", home.filePath("x.png")}, 1, "missing.png"},
          Case{{home.filePath("a.png")}, 2, "--out"},
          Case{{"a.png", "--out", "x.png", "--size", "0x10"}, 2, "--size"},
          Case{{"a.png", "--out", "x.png", "--rotate", "w:90"}, 2, "--rotate"}}) {
        const RenderRun run = render(home.path(), c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
        EXPECT_TRUE(run.errors.contains(c.message)) << run.errors.constData();
    }
}

// A document opens on its first page, rendered by Ghostscript.
TEST(TesuvoctlRender, ADocumentShowsItsFirstPage) {
    QTemporaryDir home;
    const QString pdf = home.filePath("two-pages.pdf");
    // Page 1 a blue square, page 2 a red one.
    ASSERT_EQ(QProcess::execute("gs", {"-q", "-dSAFER", "-sDEVICE=pdfwrite", "-o", pdf, "-c",
                                       "0 0 1 setrgbcolor 100 100 200 200 rectfill showpage "
                                       "1 0 0 setrgbcolor 100 100 200 200 rectfill showpage"}),
              0);
    const QString out = home.filePath("frame.png");
    const RenderRun run =
        render(home.path(), {pdf, "--out", out, "--size", "300x400", "--fit", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.constData();
    const QImage frame(out);
    EXPECT_TRUE(near(frame.pixel(100, 300), qRgb(0, 0, 255), 8));
    EXPECT_TRUE(near(frame.pixel(200, 100), qRgb(255, 255, 255), 8));
}

}  // namespace
