// tesuvoctl: the program's cores on the command line, for scripts and tests.
#include "ToolHelp.h"
#include "Verbs.h"

#include "display/gpu/SurfaceFormat.h"
#include "movie/MovieSupport.h"
#include "platform/SettingsStore.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace tesuvo::tools {

namespace {

// Matches the whole name, case included. The pointer leads into the static table, so the caller
// must not delete it; null means no such verb.
const ToolVerb* findVerb(const QString& name) {
    for (const ToolVerb& verb : toolVerbs())
        if (verb.help.name == name) return &verb;
    return nullptr;
}

// Writes by byte count, so a percent sign in the help text is not taken for a format.
void print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

}  // namespace

int usageError(const QString& message) {
    std::fprintf(stderr, "tesuvoctl: %s\n", message.toUtf8().constData());
    return 2;
}

}  // namespace tesuvo::tools

int main(int argc, char** argv) {
    if (argc > 1) {
        // Comes before any application object, so help needs no display. A negative result means
        // the first argument was no help option and the run goes on.
        const int handled = tesuvo::platform::runHelpOption(argv[1], tesuvo::tools::toolHelpPage);
        if (handled >= 0) return handled;
    }
    // Only drawing needs a GUI application (and a display).
    const bool gui = argc > 1 && QByteArray(argv[1]) == "render";
    // Has to precede the QApplication, because Qt expects a default surface format to be set
    // before the application is constructed.
    if (gui) tesuvo::display::gpu::useDeviceSurfaceFormat();
    std::unique_ptr<QCoreApplication> app = gui ? std::make_unique<QApplication>(argc, argv)
                                                : std::make_unique<QCoreApplication>(argc, argv);
    // Asked of Qt instead of argv, since Qt removes the options it handles itself. mid(1) drops
    // the program name.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const tesuvo::tools::ToolVerb* verb =
        arguments.isEmpty() ? nullptr : tesuvo::tools::findVerb(arguments.front());
    // A missing verb and an unknown one end alike: the full help on standard error and exit code
    // 2.
    if (verb == nullptr) {
        tesuvo::tools::print(stderr, tesuvo::platform::helpText(tesuvo::tools::toolHelpPage()));
        return 2;
    }
    // Movie thumbnails, made through FFmpeg when a verb asks for one.
    tesuvo::movie::InstallMovieThumbnails(tesuvo::platform::SettingsStore::process().readFlag(
        tesuvo::platform::NumberSetting::DividedThumbMode));
    return verb->run(arguments.mid(1));
}
