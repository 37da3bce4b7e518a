/*
 * Writes a settings file, shows a real view on it and reads the framebuffer back. The configured
 * colour must fill the window, while the configured alpha shows up only in the view's own
 * backgroundColor().
 */
#include "display/ImageView.h"

#include "../support/GuiApplication.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tesuvo::display {
namespace {

TEST(ImageView, ClearsToTheBackgroundColourOfTheSettings) {
    guiApplication();
    QTemporaryDir home;
    {
        // The inner scope closes the file, so the text is on disk before the store opens it.
        QFile ini(home.filePath("Tesuvo.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Settings]\nBGColorA=10\nBGColorR=12\nBGColorG=200\nBGColorB=99\n");
    }
    platform::SettingsStore store(home.filePath("Tesuvo.ini"));
    filelist::Document document;
    ImageView view(document, store);
    view.OnInitialUpdate();
    // The spy exists before show(), so a frame presented while waiting for exposure still counts.
    QSignalSpy presented(&view, &ImageView::firstFramePresented);
    view.resize(160, 120);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(presented.count() > 0 || presented.wait(10000));

    const QImage frame = view.grabFramebuffer();
    ASSERT_FALSE(frame.isNull());
    // The window is opaque whatever the background alpha.
    for (const QPoint point : {QPoint(0, 0), QPoint(80, 60), QPoint(159, 119)})
        EXPECT_EQ(frame.pixel(point), qRgb(12, 200, 99));
    EXPECT_EQ(view.backgroundColor().alpha(), 10);
}

}  // namespace
}  // namespace tesuvo::display
