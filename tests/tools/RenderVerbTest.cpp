// tesuvoctl render draws a frame of the real view in the test's private X server.
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct RenderRun {
    int exitCode = -1;
    QByteArray errors;
};

RenderRun render(const QString& home, const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESUVO_HOME", home);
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

}  // namespace
