// The next page of a folder of large JPEGs, from MovePage to the finished frame, with the next
// image pre-loaded at idle time and without, each against one plain libjpeg decode of the same
// file in the same process.
//   navigation_bench FOLDER [RUNS]
#include "BenchViewer.h"
#include "decode/ImageSlot.h"

#include <QElapsedTimer>
#include <QFile>

#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tesuvo;
using bench::median;

namespace {

// libjpeg on its own: the whole picture into blue-green-red rows.
double plainDecodeMs(const QString& path) {
    QElapsedTimer clock;
    clock.start();
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file) return 0;
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    // The error manager has to be in place before jpeg_create_decompress, which may already report
    // through it. The standard one ends the process on a fatal error, so a broken JPEG stops the
    // whole benchmark here.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // Set between the header and the start of decoding: jpeg_read_header fills in a default output
    // colour space, and jpeg_start_decompress fixes the one in use. JCS_EXT_BGR is a libjpeg-turbo
    // extension.
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    // Rounds each row up to a multiple of 4 bytes: a width of 1001 gives 3003, stored as 3004.
    const size_t stride = (size_t(info.output_width) * 3 + 3) & ~size_t(3);
    std::vector<unsigned char> rows(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        // Rows are stored bottom-up: with a height of 4, scanline 0 goes to row 3 and scanline 3
        // to row 0. The pointer is worked out anew each pass because jpeg_read_scanlines advances
        // output_scanline.
        JSAMPROW row = rows.data() + stride * (info.output_height - 1 - info.output_scanline);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return double(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: navigation_bench FOLDER [RUNS]\n");
        return 2;
    }
    bench::BenchViewer viewer(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // At least one run, as median() indexes into its vector and needs a value there; "0" or text
    // that is not a number gives 1.
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    // Handed to show(), which applies it before the lists are configured from the store. Each run
    // moves two pages, so the default 5 runs ask for 10 moves, which a short folder would not have
    // ahead of it.
    const auto wrapAround = [](platform::SettingsStore& store) {
        store.write(platform::NumberSetting::DefaultReachListEndPolicy, 1);
    };
    if (!viewer.show(wrapAround)) return 1;
    filelist::Document& document = viewer.document();
    display::ImageView& view = viewer.view();
    if (!document.OpenPath(folder)) return 1;
    // Draws the opening page outside the clock, so the first timed move starts from a finished
    // frame.
    viewer.frame();

    // Moves the viewer one step on and times that move with its finished frame. The preparation,
    // when asked for, is done before the clock starts, and each call leaves the viewer on the new
    // page for the next one.
    auto nextPageMs = [&](bool preload) {
        if (preload) {
            // What idle time does before the key press: decode, then make the textures.
            {
                // Held for the decode only; the inner scope releases it before PrepareAhead runs.
                const std::lock_guard load(document.loadLock());
                document.PreloadAhead();
            }
            view.PrepareAhead();
        }
        // Read after the pre-load, so a later difference can only come from loads during the move
        // or the frame, meaning the prepared image was not used.
        const uint64_t loads = decode::ImageSlot::loadCount();
        QElapsedTimer clock;
        clock.start();
        view.MovePage(true, display::ImageView::StepKind::Image);
        viewer.frame();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (preload && decode::ImageSlot::loadCount() != loads)
            std::fprintf(stderr, "note: the pre-loaded page was decoded again\n");
        return ms;
    };

    std::vector<double> with, without, plain;
    for (int run = 0; run < runs; ++run) {
        // The two kinds alternate rather than run in blocks, so a drift in the machine's load
        // touches both medians alike. The order also matters for the next lines: the position read
        // there is the page the pre-loaded move reached, and that file is the one decoded plainly.
        without.push_back(nextPageMs(false));
        with.push_back(nextPageMs(true));
        const int position = document.firstShownPosition();
        plain.push_back(plainDecodeMs(document.list()->at(position).fullPath()));
    }
    const double reference = median(plain);
    std::printf("next page of %s (%d runs, medians); plain libjpeg decode %.1f ms\n",
                QFile::encodeName(folder).constData(), runs, reference);
    std::printf("  pre-loaded:     %.1f ms, ratio %.2f (aim 0.25 or less)\n", median(with),
                median(with) / reference);
    std::printf("  not pre-loaded: %.1f ms, ratio %.2f (aim 1.2 or less)\n", median(without),
                median(without) / reference);
    return 0;
}
