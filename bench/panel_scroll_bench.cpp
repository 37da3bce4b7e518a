// The thumbnail panel over a folder of stored thumbnails: the time from opening the folder to the
// first screen of thumbnails drawn, and the frame time while the panel scrolls row by row against
// the same frames without the panels (interleaved, each frame drawn and finished).
//   panel_scroll_bench [COUNT] [STEPS]
#include "BenchViewer.h"
#include "decode/ImageSlot.h"
#include "decode/JpegCodec.h"
#include "filelist/FileList.h"
#include "filelist/ListThumbnailWorker.h"
#include "widgets/OverlayLayer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <vector>

using namespace tesuvo;
using bench::median;

namespace {

// COUNT small JPEGs of different colours.
bool writePictures(const QString& folder, int count) {
    QDir().mkpath(folder);
    constexpr int kWidth = 160, kHeight = 120;
    std::vector<uint8_t> rows(size_t(kWidth * 3) * kHeight);
    for (int i = 0; i < count; ++i) {
        for (size_t p = 0; p < rows.size(); p += 3) {
            rows[p] = uint8_t(i * 7);
            rows[p + 1] = uint8_t(i * 13 + p / 480);
            rows[p + 2] = uint8_t(i * 29);
        }
        QByteArray jpeg;
        if (decode::EncodeJpeg(kWidth, kHeight, rows.data(), 85, false, jpeg) != 0) return false;
        QFile file(folder + QString::asprintf("/%05d.jpg", i));
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size()) return false;
    }
    return true;
}

// The thumbnails of the visible cells, read from the store as the panel's worker does.
void loadVisibleThumbnails(filelist::Document& document) {
    if (document.list())
        filelist::MakeVisibleThumbnails(*document.list(), document.thumbnailPanel());
}

}  // namespace

int main(int argc, char** argv) {
    bench::BenchViewer viewer(argc, argv);
    const int count = argc > 1 ? std::max(100, atoi(argv[1])) : 5000;
    const int steps = argc > 2 ? std::max(10, atoi(argv[2])) : 300;
    const QString folder = platform::Paths::process().cacheDir() + QStringLiteral("pictures");
    if (!writePictures(folder, count)) {
        std::fprintf(stderr, "panel_scroll_bench: cannot write the pictures\n");
        return 1;
    }
    if (!viewer.show([](platform::SettingsStore& store) {
            store.write(platform::NumberSetting::ShowThumb, 1);
            store.write(platform::NumberSetting::ShowFileList, 1);
        }))
        return 1;

    // Every thumbnail stored first, as a batch run would leave them.
    QElapsedTimer clock;
    clock.start();
    {
        filelist::FileList list;
        decode::ExtensionSet filter, archives;
        filter.insert(QStringLiteral("jpg"));
        list.CreateFromFolder(folder, filter, archives);
        for (int p = 0; p < list.count(); ++p) {
            decode::ImageSlot slot;
            slot.MakeThumbnail(list.at(p));
        }
    }
    std::printf("stored %d thumbnails in %.0f ms\n", count, double(clock.elapsed()));

    widgets::OverlayLayer overlay(viewer.view());
    display::ImageView& view = viewer.view();
    filelist::Document& document = viewer.document();

    // A folder opened before, as in any session: the programs and glyphs the panels use are
    // ready, so what is timed is the folder.
    const QString before = platform::Paths::process().cacheDir() + QStringLiteral("before");
    if (!writePictures(before, 20) || !document.OpenPath(before)) return 1;
    viewer.frame();
    loadVisibleThumbnails(document);
    viewer.frame();

    // Opening the folder to the first screen of thumbnails on screen.
    clock.restart();
    if (!document.OpenPath(folder)) return 1;
    const double opened = double(clock.nsecsElapsed()) / 1e6;
    viewer.frame();  // the visible range
    const double ranged = double(clock.nsecsElapsed()) / 1e6;
    loadVisibleThumbnails(document);
    const double loaded = double(clock.nsecsElapsed()) / 1e6;
    viewer.frame();
    const double firstScreen = double(clock.nsecsElapsed()) / 1e6;
    std::printf("  open %.1f, first frame %.1f, thumbnails read %.1f, frame with them %.1f ms\n",
                opened, ranged - opened, loaded - ranged, firstScreen - loaded);

    // Scrolling one row at a time; the worker's reads stay outside the timed frames.
    const int columns =
        std::clamp(view.settings().number(platform::NumberSetting::ThumbRow), 1, 16);
    std::vector<double> withPanels, without;
    for (int i = 0; i < steps; ++i) {
        view.MoveFileListCursor(columns);
        viewer.frame();  // the new range
        loadVisibleThumbnails(document);
        for (bool panels : {true, false}) {
            view.setOverlay(panels ? &overlay : nullptr);
            clock.restart();
            viewer.frame();
            (panels ? withPanels : without).push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        view.setOverlay(&overlay);
    }
    const double a = median(withPanels), b = median(without);
    std::printf("first screen of stored thumbnails: %.1f ms (aim below 100)\n", firstScreen);
    std::printf(
        "scrolling %d rows over %d entries: frame %.2f ms with the panels, %.2f ms "
        "without: ratio %.2f (aim at most 1.5)\n",
        steps, count, a, b, a / b);
    return 0;
}
