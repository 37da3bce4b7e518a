// A real view and document in the test's private X server, with pictures the tests write.
#pragma once

#include "../support/GuiApplication.h"
#include "display/ImageView.h"
#include "filelist/ListConfiguration.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tesuvo::display::harness {

inline constexpr QRgb kBackground = 0x203040;
inline constexpr QRgb kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kYellow = 0xFFFF00;

// A left-button event (or a move with `held` buttons) sent straight to a widget.
inline void mouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, w.mapToGlobal(at), button, held, {});
    QCoreApplication::sendEvent(&w, &event);
}
inline void click(QWidget& w, QPoint at) {
    mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

inline QRgb rgb(QRgb pixel) {
    return pixel & 0xFFFFFF;
}

// The settings folder of this test process (each test runs in a process of its own).
inline const QString& home() {
    static QTemporaryDir dir;
    static const QString path = [] {
        qputenv("TESUVO_HOME", dir.path().toUtf8());
        return dir.path();
    }();
    return path;
}

// A picture of two halves: left/right (horizontal) or top/bottom.
inline QString writeHalves(const QString& name, int width, int height, QRgb first, QRgb second,
                           bool topBottom) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    if (topBottom) {
        painter.fillRect(0, 0, width, height / 2, QColor(first));
        painter.fillRect(0, height / 2, width, height - height / 2, QColor(second));
    } else {
        painter.fillRect(0, 0, width / 2, height, QColor(first));
        painter.fillRect(width / 2, 0, width - width / 2, height, QColor(second));
    }
    painter.end();
    const QString path = home() + "/" + name;
    EXPECT_TRUE(image.save(path));
    return path;
}

// A picture whose every pixel differs from its neighbours, so a shift of one pixel shows.
inline QString writeNoise(const QString& name, int width, int height, QImage* pixels) {
    QImage image(width, height, QImage::Format_RGB32);
    uint32_t state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            image.setPixel(x, y, 0xFF000000u | (state >> 8));
        }
    const QString path = home() + "/" + name;
    EXPECT_TRUE(image.save(path));
    if (pixels) *pixels = image;
    return path;
}

// The view in a window of a given client size, with the settings given as file text.
class Viewer {
public:
    // Slide transitions are off unless the settings name EnableEffect: most tests read the page
    // right after a move.
    Viewer(const QByteArray& ini, QSize size, int imagesPerPage = 1) {
        guiApplication();
        QFile file(home() + "/Tesuvo.ini");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        if (!ini.contains("EnableEffect")) file.write("[Effect]\nEnableEffect=0\n");
        file.write(
            "[Settings]\nBGColorR=32\nBGColorG=48\nBGColorB=64\n"
            "SusiePathName=" TESUVO_PROGRAM_DIR "/DefaultSPIs\n" +
            ini);
        file.close();
        store_ = std::make_unique<platform::SettingsStore>(home() + "/Tesuvo.ini");
        filelist::ConfigureListsFromSettings(*store_);
        view_ = std::make_unique<ImageView>(document_, *store_);
        view_->OnInitialUpdate();
        document_.setImagesPerPage(imagesPerPage);
        document_.onShown = [this] { view_->ShowDocumentImages(true); };
        document_.onFullDecoded = view_->fullDecodedNotice();
        QSignalSpy presented(view_.get(), &ImageView::firstFramePresented);
        view_->resize(size);
        view_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
        EXPECT_TRUE(presented.count() > 0 || presented.wait(10000));
        document_.SetDisplayReady();
    }

    QImage open(const QString& path) {
        EXPECT_TRUE(document_.OpenPath(path));
        view_->grabFramebuffer();  // places the page
        return frame();
    }
    QImage frame() { return view_->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }
    ImageView& view() { return *view_; }
    filelist::Document& document() { return document_; }
    platform::SettingsStore& store() { return *store_; }
    // The names of the entries on screen, in page order.
    QStringList shownNames() {
        QStringList names;
        for (int ring : document_.displayedSlots()) names << document_.slot(ring).entry().name;
        return names;
    }

private:
    std::unique_ptr<platform::SettingsStore> store_;
    filelist::Document document_;
    std::unique_ptr<ImageView> view_;
};

}  // namespace tesuvo::display::harness
