// The default bindings in the real program: keys, the wheel and a gesture driven with xdotool,
// checked through the caption and screenshots.
#include "ViewerProcess.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A picture green in its top half and yellow in its bottom half.
void writeTopGreen(const QString& path) {
    QImage image(120, 80, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 120, 40, Qt::green);
    painter.fillRect(0, 40, 120, 40, Qt::yellow);
    painter.end();
    ASSERT_TRUE(image.save(path));
}

class KeyBindingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(root() + "/child");
        writeTopGreen(root() + "/a.png");
        writeTopGreen(root() + "/b.png");
        writeTopGreen(root() + "/child/c.png");
        QFile ini(home_.filePath("Tesuvo.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(
            "[Window]\nLeft=0\nTop=0\nRight=400\nBottom=330\n"
            "[Settings]\nDefaultReachListEndPolicy=2\n");
    }
    QString root() const { return home_.path() + "/root"; }

    // Waits until the caption starts with the text; returns the last caption read.
    QString waitForCaption(ViewerProcess& viewer, const QString& start) {
        QString caption;
        for (int i = 0; i < 200; ++i) {
            const QStringList windows = viewer.visibleWindows(true);
            if (!windows.isEmpty())
                caption = ViewerProcess::run("xdotool", {"getwindowname", windows.front()});
            if (caption.startsWith(start)) break;
            QThread::msleep(50);
        }
        return caption;
    }
    // The colour a little above and below the window's centre, once an animation has settled
    // (three screenshots in a row agree, the first at least 600 ms after the key).
    std::pair<QRgb, QRgb> topAndBottom(ViewerProcess& viewer) {
        QThread::msleep(600);
        const QString window = viewer.visibleWindows(true).front();
        const QString shot = home_.filePath("shot.png");
        std::pair<QRgb, QRgb> last{1, 1};
        for (int same = 0, i = 0; same < 2 && i < 50; ++i) {
            ViewerProcess::run("import", {"-window", window, shot});
            const QImage image(shot);
            const int x = image.width() / 2, y = image.height() / 2 + 10;
            const std::pair<QRgb, QRgb> now{image.pixel(x, y - 30) & 0xFFFFFF,
                                            image.pixel(x, y + 30) & 0xFFFFFF};
            same = now == last ? same + 1 : 0;
            last = now;
            QThread::msleep(100);
        }
        return last;
    }
    // Waits until the program has taken the key with this code (a slow build may still be busy
    // with the keys before it when the screen is first read).
    static void waitForKey(ViewerProcess& viewer, const QString& code) {
        for (int i = 0; i < 50; ++i) {
            const std::optional<QString> taken = viewer.waitForTrace("key", 10000);
            if (!taken || *taken == code) return;
        }
    }
    void mouse(ViewerProcess& viewer, const QStringList& arguments) {
        const QString window = viewer.visibleWindows(true).front();
        ViewerProcess::run("xdotool", {"mousemove", "--window", window, "200", "180"});
        ViewerProcess::run("xdotool", arguments);
    }

    QTemporaryDir home_;
};

TEST_F(KeyBindingsWindowTest, KeysWheelAndGestureDriveTheViewer) {
    ViewerProcess::Options options;
    options.home = home_.path();
    options.arguments = {root()};
    ViewerProcess viewer(options);
    ASSERT_TRUE(viewer.waitForTrace("first-frame"));
    EXPECT_TRUE(waitForCaption(viewer, "a.png (1/2)").startsWith("a.png (1/2)"));

    viewer.pressKey("space");
    EXPECT_TRUE(waitForCaption(viewer, "b.png").startsWith("b.png (2/2)"));
    viewer.pressKey("BackSpace");
    EXPECT_TRUE(waitForCaption(viewer, "a.png").startsWith("a.png"));

    mouse(viewer, {"click", "5"});  // wheel down
    EXPECT_TRUE(waitForCaption(viewer, "b.png").startsWith("b.png"));
    mouse(viewer, {"click", "4"});  // wheel up
    EXPECT_TRUE(waitForCaption(viewer, "a.png").startsWith("a.png"));

    EXPECT_EQ(topAndBottom(viewer), std::make_pair(QRgb(0x00FF00), QRgb(0xFFFF00)));
    viewer.pressKey("r");  // a quarter turn clockwise: the halves now sit left and right
    waitForKey(viewer, "82");
    const auto turned = topAndBottom(viewer);
    EXPECT_EQ(turned.first, turned.second);
    viewer.pressKey("ctrl+h");  // fit: upright again
    waitForKey(viewer, "72");
    EXPECT_EQ(topAndBottom(viewer), std::make_pair(QRgb(0x00FF00), QRgb(0xFFFF00)));

    // Into the child folder with the file-list cursor (Right opens the entry under it)...
    viewer.pressKey("Up");
    viewer.pressKey("Up");
    viewer.pressKey("Right");
    EXPECT_TRUE(waitForCaption(viewer, "c.png").startsWith("c.png (1/1)"));
    // ...and back to the parent with a right-button drag to the left.
    mouse(viewer, {"mousedown", "3", "mousemove_relative", "--", "-40", "0", "mouseup", "3"});
    EXPECT_TRUE(waitForCaption(viewer, "a.png").startsWith("a.png (1/2)"));

    viewer.pressKey("Escape");
    ASSERT_TRUE(viewer.waitForExit());
    EXPECT_EQ(viewer.exitCode(), 0);
}

}  // namespace
