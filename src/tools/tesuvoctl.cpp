// tesuvoctl: the program's cores on the command line, for scripts and tests.
#include "Verbs.h"

#include "display/gpu/SurfaceFormat.h"
#include "movie/MovieSupport.h"
#include "platform/SettingsStore.h"

#include <QApplication>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace tesuvo::tools {

namespace {

struct Verb {
    std::function<int(const QStringList&)> run;
    const char* help;
};

const std::map<QString, Verb>& verbs() {
    static const std::map<QString, Verb> table = {
        {QStringLiteral("decode"),
         {runDecode, "FILE --out OUT.ppm|OUT.png [--threshold T] [--thumbnail]: decoded pixels"}},
        {QStringLiteral("info"),
         {runInfo, "FILE [--threshold T] [--thumbnail]: the decoded picture as JSON"}},
        {QStringLiteral("keys"),
         {runKeys, "[--file F]: the key bindings (defaults, then F or Tesuvo.key)"}},
        {QStringLiteral("list"),
         {runList, "PATH [--sort N] [--rule N] [--show-unknown 0|1]: the file list of PATH"}},
        {QStringLiteral("menus"),
         {runMenus, "the main menu: number, text, check mark and enabled state of every item"}},
        {QStringLiteral("plugins"), {runPlugins, "the plug-in information report"}},
        {QStringLiteral("render"),
         {runRender,
          "PATH --out OUT.png [--size WxH] [--fit N] [--zoom F] [--rotate x|y|z:DEG] [--twin]\n"
          "             [--loupe X,Y] [--tex-size N] [--file-list] [--thumbnails] [--seek-bar]\n"
          "             [--info]: one frame of the view, with the panels named (needs a display)"}},
        {QStringLiteral("settings"), {runSettings, "every effective setting as Section.Key=value"}},
        {QStringLiteral("thumb"),
         {runThumb,
          "key PATH | get PATH --out OUT.png [--no-make] | create DIR\n"
          "             | optimize [--drop-optical] [--drop-remote] | verify [DB]:\n"
          "             the thumbnail database"}},
    };
    return table;
}

int usage() {
    std::fprintf(stderr, "usage: tesuvoctl VERB [ARGUMENTS]\n\nverbs:\n");
    for (const auto& [name, verb] : verbs())
        std::fprintf(stderr, "  %-10s %s\n", name.toUtf8().constData(), verb.help);
    std::fprintf(stderr, "\nTESUVO_HOME, when set, is the settings and cache folder.\n");
    return 2;
}

}  // namespace

int usageError(const QString& message) {
    std::fprintf(stderr, "tesuvoctl: %s\n", message.toUtf8().constData());
    return 2;
}

}  // namespace tesuvo::tools

int main(int argc, char** argv) {
    // Only drawing needs a GUI application (and a display).
    const bool gui = argc > 1 && QByteArray(argv[1]) == "render";
    if (gui) tesuvo::display::gpu::useDeviceSurfaceFormat();
    std::unique_ptr<QCoreApplication> app = gui ? std::make_unique<QApplication>(argc, argv)
                                                : std::make_unique<QCoreApplication>(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) return tesuvo::tools::usage();
    // Movie thumbnails, made through FFmpeg when a verb asks for one.
    tesuvo::movie::InstallMovieThumbnails(tesuvo::platform::SettingsStore::process().readFlag(
        tesuvo::platform::NumberSetting::DividedThumbMode));
    const auto it = tesuvo::tools::verbs().find(arguments.front());
    if (it == tesuvo::tools::verbs().end()) return tesuvo::tools::usage();
    return it->second.run(arguments.mid(1));
}
