// A long PDF: opening it until page 1 is on screen (the page count and the first page through
// Ghostscript), against Ghostscript rendering the same page to a bitmap by itself; then the next
// page with the page pre-loaded at idle time and without.
//   document_bench PDF [RUNS]
#include "BenchViewer.h"
#include "decode/ImageSlot.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tesuvo;
using bench::median;

namespace {

// `gs` on its own: page 1 at the viewer's resolution and settings into a 24-bit bitmap.
double plainGhostscriptMs(const QString& pdf, const QString& out) {
    QElapsedTimer clock;
    clock.start();
    QProcess gs;
    gs.start("gs",
             {"-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-dUseCropBox", "-r144", "-dDOINTERPOLATE",
              "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4", "-sDEVICE=bmp16m", "-dFirstPage=1",
              "-dLastPage=1", "-sOutputFile=" + out, pdf});
    gs.waitForFinished(60000);
    return double(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: document_bench PDF [RUNS]\n");
        return 2;
    }
    bench::BenchViewer viewer(argc, argv);
    const QString pdf = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    if (!viewer.show()) return 1;
    filelist::Document& document = viewer.document();
    display::ImageView& view = viewer.view();
    QTemporaryDir scratch;

    std::vector<double> opened, plain;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        if (!document.OpenPath(pdf)) return 1;
        viewer.frame();
        opened.push_back(double(clock.nsecsElapsed()) / 1e6);
        plain.push_back(plainGhostscriptMs(pdf, scratch.filePath("page.bmp")));
    }
    const int pages = document.list() ? document.list()->count() : 0;
    const bool shown = !view.items().empty() && view.items().front().ready;
    std::printf("%s: %d pages, page 1 %s (%d runs, medians)\n", QFile::encodeName(pdf).constData(),
                pages, shown ? "shown" : "NOT shown", runs);
    std::printf("  open to page 1 on screen: %.1f ms; gs alone %.1f ms; ratio %.2f (aim 1.2)\n",
                median(opened), median(plain), median(opened) / median(plain));

    auto nextPageMs = [&](bool preload) {
        if (preload) {
            {
                const std::lock_guard load(document.loadLock());
                document.PreloadAhead();
            }
            view.PrepareAhead();
        }
        QElapsedTimer clock;
        clock.start();
        view.MovePage(true, display::ImageView::StepKind::Image);
        viewer.frame();
        return double(clock.nsecsElapsed()) / 1e6;
    };
    std::vector<double> with, without;
    for (int run = 0; run < runs; ++run) {
        without.push_back(nextPageMs(false));
        with.push_back(nextPageMs(true));
    }
    std::printf("  next page not pre-loaded: %.1f ms, ratio to gs alone %.2f\n", median(without),
                median(without) / median(plain));
    std::printf("  next page pre-loaded:     %.1f ms, ratio to gs alone %.2f\n", median(with),
                median(with) / median(plain));
    return 0;
}
