// The frame time of a large picture drawn through each shipped filter and each shipped base
// texture, set against the same frame without either measured just before, so that the ratios
// do not drift with the machine's load.
//   filter_bench [WIDTH HEIGHT]
#include "BenchViewer.h"

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tesuvo;
using bench::median;

namespace {

// The median of 40 frames after two that make what the looks need (the program, the texture).
double frameMs(bench::BenchViewer& viewer) {
    viewer.frame();
    viewer.frame();
    std::vector<double> times;
    for (int i = 0; i < 40; ++i) {
        QElapsedTimer clock;
        clock.start();
        viewer.frame();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

}  // namespace

int main(int argc, char** argv) {
    bench::BenchViewer viewer(argc, argv);
    const int width = argc > 2 ? std::max(64, atoi(argv[1])) : 6000;
    const int height = argc > 2 ? std::max(64, atoi(argv[2])) : 4000;
    const QString path = platform::Paths::process().cacheDir() + QStringLiteral("picture.jpg");
    if (!bench::writeGradientJpeg(path, width, height, 128)) {
        std::fprintf(stderr, "filter_bench: cannot write the picture\n");
        return 1;
    }
    if (!viewer.show() || !viewer.document().OpenPath(path)) return 1;
    display::ImageView& view = viewer.view();
    viewer.frame();

    const double plain = frameMs(viewer);
    std::printf("%dx%d picture fitted in a 1024x768 view; frame without a filter %.2f ms\n\n",
                width, height, plain);
    std::printf("%-22s %10s %10s %7s\n", "looks", "frame", "without", "ratio");
    // The plain frame right before each measurement.
    const auto plainNow = [&] {
        view.SelectEffect(-1);
        view.ClearBaseTexture();
        return frameMs(viewer);
    };
    double worst = 0;
    const auto& records = view.shaders().catalogue().records();
    for (size_t i = 0; i < records.size() && i < 7; ++i) {
        if (!view.EffectUsable(int(i))) {
            std::printf("%-22s cannot be used: %s\n", qPrintable(records[i].name),
                        qPrintable(view.shaders().error(int(i))));
            continue;
        }
        const double without = plainNow();
        view.SelectEffect(int(i));
        const double ms = frameMs(viewer);
        worst = std::max(worst, ms / without);
        std::printf("%-22s %8.2fms %8.2fms %7.2f\n", qPrintable(records[i].name), ms, without,
                    ms / without);
    }
    for (const QString& name :
         display::listBaseTextureDescriptions(display::ImageView::baseTextureFolder())) {
        const double without = plainNow();
        view.ChangeBaseTexture(name);
        const double ms = frameMs(viewer);
        std::printf("%-22s %8.2fms %8.2fms %7.2f\n", qPrintable("base " + name), ms, without,
                    ms / without);
    }
    std::printf("\nslowest filter against no filter: %.2fx (aim at most 1.3)\n", worst);
    return 0;
}
