// The viewer as the display benchmarks run it: a private settings folder, the program's GL
// format, a 1024 x 768 view over a document, and frames drawn and finished on demand.
#pragma once

#include "decode/JpegCodec.h"
#include "display/ImageView.h"
#include "display/gpu/SurfaceFormat.h"
#include "filelist/Document.h"
#include "filelist/ListConfiguration.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <vector>

namespace tesuvo::bench {

// A JPEG of the given size whose first channel rises to the right, the second downwards, the
// third fixed at `tint`.
inline bool writeGradientJpeg(const QString& path, int width, int height, uint8_t tint) {
    std::vector<uint8_t> rows(size_t(width) * 3 * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = rows.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
            p[0] = uint8_t(x * 255 / width);
            p[1] = uint8_t(y * 255 / height);
            p[2] = tint;
        }
    QByteArray jpeg;
    if (decode::EncodeJpeg(width, height, rows.data(), 85, false, jpeg) != 0) return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size();
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class BenchViewer {
public:
    BenchViewer(int& argc, char** argv) : app_(argc, argv) {}

    // Applies the settings the benchmark wants, then shows the view and opens nothing yet.
    bool show(const std::function<void(platform::SettingsStore&)>& configure = {}) {
        if (configure) configure(store_);
        filelist::ConfigureListsFromSettings(store_);
        view_.OnInitialUpdate();
        view_.resize(1024, 768);
        view_.show();
        if (!QTest::qWaitForWindowExposed(&view_)) return false;
        frame();
        document_.SetDisplayReady();
        document_.onShown = [this] { view_.ShowDocumentImages(true); };
        return true;
    }

    // One frame into the view's framebuffer, finished.
    void frame() {
        view_.makeCurrent();
        view_.RenderFrame();
        finish();
    }
    void finish() {
        view_.makeCurrent();
        view_.device()->gl().glFinish();
    }

    filelist::Document& document() { return document_; }
    display::ImageView& view() { return view_; }

private:
    // Set before the application object exists.
    struct Environment {
        Environment() {
            qputenv("TESUVO_HOME", home.path().toUtf8());
            display::gpu::useDeviceSurfaceFormat();
        }
        QTemporaryDir home;
    } environment_;
    QApplication app_;
    platform::SettingsStore store_{platform::Paths::process().settingsFile()};
    filelist::Document document_;
    display::ImageView view_{document_, store_};
};

}  // namespace tesuvo::bench
