// Slide transitions between two large pictures: every effect runs on the view's tick while frames
// are drawn and finished as fast as they come; the longest frame of each transition is set
// against the frame of the same page without one. The first frame of a page change (its
// textures) is reported apart, beside the same first frame of a change without a transition.
//   transition_bench [WIDTH HEIGHT] [EFFECT_TIME_MS]
#include "BenchViewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tesuvo;
using bench::median;
using platform::NumberSetting;

namespace {

const char* const kNames[] = {"Simple blend",
                              "Blend and zoom",
                              "Blend and zoom and rotate",
                              "Turn",
                              "Scroll",
                              "Book",
                              "Blend and zoom X",
                              "Turn XY",
                              "Break",
                              "Explode",
                              "Regenerate"};

double timedFrame(bench::BenchViewer& viewer) {
    QElapsedTimer clock;
    clock.start();
    viewer.frame();
    return double(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    bench::BenchViewer viewer(argc, argv);
    const int width = argc > 2 ? std::max(64, atoi(argv[1])) : 6000;
    const int height = argc > 2 ? std::max(64, atoi(argv[2])) : 4000;
    const int effectTime = argc > 3 ? std::max(100, atoi(argv[3])) : 1000;
    const QString folder = platform::Paths::process().cacheDir() + QStringLiteral("pictures");
    QDir().mkpath(folder);
    if (!bench::writeGradientJpeg(folder + "/a.jpg", width, height, 40) ||
        !bench::writeGradientJpeg(folder + "/b.jpg", width, height, 200)) {
        std::fprintf(stderr, "transition_bench: cannot write the pictures\n");
        return 1;
    }
    if (!viewer.show([](platform::SettingsStore& store) {
            store.write(NumberSetting::DefaultReachListEndPolicy, 1);
        }))
        return 1;
    display::ImageView& view = viewer.view();
    if (!viewer.document().OpenPath(folder)) return 1;
    viewer.frame();
    view.settings().setNumber(NumberSetting::EffectTime, effectTime);
    std::printf("%dx%d pictures, %d ms transitions, 1024x768 view\n", width, height, effectTime);

    // The plain page, and the first frame of a change without a transition.
    view.settings().setNumber(NumberSetting::EnableEffect, 0);
    std::vector<double> plainFirst;
    for (int i = 0; i < 4; ++i) {
        view.MovePage(true, filelist::StepKind::Image);
        plainFirst.push_back(timedFrame(viewer));
    }
    std::vector<double> plain;
    for (int i = 0; i < 30; ++i) plain.push_back(timedFrame(viewer));
    const double plainFrame = median(plain);
    std::printf("without a transition: frame %.2f ms, first frame of a change %.1f ms\n\n",
                plainFrame, median(plainFirst));

    std::printf("%-26s %7s %9s %9s %7s %11s\n", "effect", "frames", "median", "longest", "ratio",
                "first");
    double worst = 0;
    for (int mode = 1; mode <= 11; ++mode) {
        view.settings().setNumber(NumberSetting::EnableEffect, 1);
        view.settings().setNumber(NumberSetting::EffectMode, mode);
        view.MovePage(true, filelist::StepKind::Image);
        const double first = timedFrame(viewer);  // the new textures, t = 0
        std::vector<double> frames;
        QElapsedTimer limit;
        limit.start();
        while (view.transitionMode() != 0 && limit.elapsed() < 10 * effectTime) {
            QCoreApplication::processEvents();  // the view's tick steps the effect
            frames.push_back(timedFrame(viewer));
        }
        if (frames.empty()) frames.push_back(first);
        const double longest = *std::max_element(frames.begin(), frames.end());
        worst = std::max(worst, longest / plainFrame);
        std::printf("%-26s %7zu %8.2fms %8.2fms %7.2f %9.1fms\n", kNames[mode - 1], frames.size(),
                    median(frames), longest, longest / plainFrame, first);
    }
    std::printf("\nlongest transition frame against a frame without one: %.2fx (aim at most 2)\n",
                worst);
    return 0;
}
