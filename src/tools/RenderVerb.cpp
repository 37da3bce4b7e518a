// tesuvoctl render PATH --out OUT.png [--size WxH] [--fit N] [--zoom F] [--rotate x|y|z:DEG]...
//                   [--twin] [--loupe X,Y] [--tex-size N]
//                   [--file-list] [--thumbnails] [--seek-bar] [--info]
//                   [--filter NAME] [--base-texture FILE]
//
// Opens PATH as the viewer would, draws one frame in a view of that client size and saves it.
// Needs an X display (Xvfb does). Zoom, rotations and the loupe apply after the fit, in the order
// given. The panel options draw the file list, the thumbnail panel (its visible thumbnails read
// from the store, or made, before the frame is taken), the image seek bar (fully unfolded) and
// the image information window over the picture; without any of them no panel is drawn.
// --filter draws the pictures through the effect file NAME (a shipped one such as "grayscale.fx",
// or a user's from TesuvoShader/); --base-texture combines them with the base texture the
// description FILE (in BaseTextures/) names. Either fails when it cannot be used.
#include "Verbs.h"
#include "display/ImageView.h"
#include "filelist/Document.h"
#include "filelist/ListConfiguration.h"
#include "filelist/ListThumbnailWorker.h"
#include "movie/MovieSupport.h"
#include "platform/Paths.h"
#include "platform/SettingsStore.h"
#include "widgets/OverlayLayer.h"

#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <vector>

namespace tesuvo::tools {

namespace {

struct RenderOptions {
    QString path, out;
    int width = 1024, height = 768;
    int fit = -1, texSize = -1;
    bool twin = false;
    bool fileList = false, thumbnails = false, seekBar = false, info = false;
    QString filter, baseTexture;
    std::vector<std::function<void(display::ImageView&)>> steps;  // after the fit

    bool anyPanel() const { return fileList || thumbnails || seekBar || info; }
};

int parseRenderOptions(const QStringList& arguments, RenderOptions& options) {
    auto value = [&arguments](qsizetype& i) {
        return i + 1 < arguments.size() ? arguments[++i] : QString();
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        bool ok = true;
        if (argument == u"--out") {
            options.out = value(i);
            ok = !options.out.isEmpty();
        } else if (argument == u"--size") {
            const QStringList parts = value(i).split(u'x');
            ok = parts.size() == 2;
            bool okW = false, okH = false;
            if (ok) options.width = parts[0].toInt(&okW), options.height = parts[1].toInt(&okH);
            ok = ok && okW && okH && options.width > 0 && options.height > 0 &&
                 options.width <= 8192 && options.height <= 8192;
        } else if (argument == u"--fit") {
            options.fit = value(i).toInt(&ok);
            ok = ok && options.fit >= 0 && options.fit <= 7;
        } else if (argument == u"--tex-size") {
            options.texSize = value(i).toInt(&ok);
        } else if (argument == u"--zoom") {
            const double factor = value(i).toDouble(&ok);
            options.steps.push_back([factor](display::ImageView& v) { v.Zoom(factor); });
        } else if (argument == u"--rotate") {
            const QStringList parts = value(i).split(u':');
            ok = parts.size() == 2 && (parts[0] == u"x" || parts[0] == u"y" || parts[0] == u"z");
            const double degrees = ok ? parts[1].toDouble(&ok) : 0;
            const display::Axis axis = parts.value(0) == u"x"   ? display::Axis::X
                                       : parts.value(0) == u"y" ? display::Axis::Y
                                                                : display::Axis::Z;
            options.steps.push_back(
                [axis, degrees](display::ImageView& v) { v.Rotate(axis, degrees); });
        } else if (argument == u"--loupe") {
            const QStringList parts = value(i).split(u',');
            bool okX = false, okY = false;
            const int x = parts.value(0).toInt(&okX), y = parts.value(1).toInt(&okY);
            ok = parts.size() == 2 && okX && okY;
            options.steps.push_back([x, y](display::ImageView& v) { v.ShowLoupeAt(x, y); });
        } else if (argument == u"--twin") {
            options.twin = true;
        } else if (argument == u"--file-list") {
            options.fileList = true;
        } else if (argument == u"--thumbnails") {
            options.thumbnails = true;
        } else if (argument == u"--seek-bar") {
            options.seekBar = true;
        } else if (argument == u"--info") {
            options.info = true;
        } else if (argument == u"--filter") {
            options.filter = value(i);
            ok = !options.filter.isEmpty();
        } else if (argument == u"--base-texture") {
            options.baseTexture = value(i);
            ok = !options.baseTexture.isEmpty();
        } else if (options.path.isEmpty() && !argument.startsWith(u"--")) {
            options.path = argument;
        } else {
            return usageError(QStringLiteral("unknown argument ") + argument);
        }
        if (!ok) return usageError(QStringLiteral("bad value for ") + argument);
    }
    if (options.path.isEmpty()) return usageError(QStringLiteral("a path is needed"));
    if (options.out.isEmpty()) return usageError(QStringLiteral("--out OUT.png is needed"));
    return 0;
}

// Runs the event loop until the view has presented a frame, or gives up after a while.
bool waitForFirstFrame(display::ImageView& view) {
    if (view.frameCounter() > 0) return true;
    QEventLoop loop;
    QObject::connect(&view, &display::ImageView::firstFramePresented, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return view.frameCounter() > 0;
}

// Waits until a movie's first frame is in its texture (the view holds movies on it).
bool holdMovieOnFirstFrame(display::ImageView& view) {
    decode::SlotMovie* movie = view.CurrentMovie();
    if (!movie) return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, &view] {
        decode::SlotMovie* current = view.CurrentMovie();
        if (!current || current->framesRendered() > 0) loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    movie = view.CurrentMovie();
    return movie && movie->framesRendered() > 0;
}

// The list of a single image opened, made now (the viewer makes it in idle time).
void makeListNow(filelist::Document& document) {
    const std::lock_guard load(document.loadLock());
    const std::lock_guard list(document.listLock());
    if (!document.list() && document.currentSlotHasImage()) document.BuildListOfCurrentImage();
}

// The filter and the base texture asked for; 1 with a message when one cannot be used.
int applyLooks(display::ImageView& view, const RenderOptions& options) {
    if (!options.filter.isEmpty()) {
        const int index = view.shaders().catalogue().indexOfName(options.filter);
        if (index < 0) {
            std::fprintf(stderr, "tesuvoctl: no effect file named %s\n",
                         options.filter.toUtf8().constData());
            return 1;
        }
        if (!view.EffectUsable(index)) {
            std::fprintf(stderr, "tesuvoctl: %s cannot be used: %s\n",
                         options.filter.toUtf8().constData(),
                         view.shaders().error(index).toUtf8().constData());
            return 1;
        }
        view.SelectEffect(index);
    }
    if (!options.baseTexture.isEmpty()) {
        view.ChangeBaseTexture(options.baseTexture);
        if (view.baseTexture().fileName.isEmpty()) return 1;  // the reason is on standard error
    }
    return 0;
}

}  // namespace

int runRender(const QStringList& arguments) {
    RenderOptions options;
    if (const int code = parseRenderOptions(arguments, options)) return code;

    platform::SettingsStore store(platform::Paths::process().settingsFile());
    filelist::ConfigureListsFromSettings(store);
    filelist::Document document;
    display::ImageView view(document, store);
    view.OnInitialUpdate();
    movie::InstallMovies(view);
    view.holdMoviesOnFirstFrame(true);
    movie::InstallMovieThumbnails(store.readFlag(platform::NumberSetting::DividedThumbMode));
    document.setImagesPerPage(options.twin ? 2 : 1);
    if (options.fit >= 0)
        view.settings().setNumber(platform::NumberSetting::FitAlways, options.fit);
    if (options.texSize >= 0)
        view.settings().setNumber(platform::NumberSetting::TexSize, options.texSize);
    QString error;
    document.onShown = [&view] { view.ShowDocumentImages(true); };
    document.onListed = [&view] { view.CurrentImageListed(); };  // as the viewer, but at once
    document.onError = [&error](const QString& message) { error = message; };

    view.resize(options.width, options.height);
    view.show();
    if (!waitForFirstFrame(view)) {
        std::fprintf(stderr, "tesuvoctl: the view presented no frame\n");
        return 1;
    }
    document.SetDisplayReady();
    if (!document.OpenPath(options.path) || view.items().empty()) {
        std::fprintf(stderr, "tesuvoctl: %s\n",
                     (error.isEmpty() ? options.path + QStringLiteral(": nothing to show") : error)
                         .toUtf8()
                         .constData());
        return 1;
    }
    if (!holdMovieOnFirstFrame(view)) {
        std::fprintf(stderr, "tesuvoctl: %s: the movie showed no frame\n",
                     options.path.toUtf8().constData());
        return 1;
    }
    std::unique_ptr<widgets::OverlayLayer> overlay;
    if (options.anyPanel()) {
        display::PanelState& panels = view.panels();
        panels.fileListShown = options.fileList;
        panels.thumbnailsShown = options.thumbnails;
        panels.imageInfoShown = options.info;
        view.settings().setFlag(platform::NumberSetting::EnableImageSeekBar, options.seekBar);
        makeListNow(document);
        overlay = std::make_unique<widgets::OverlayLayer>(view);
        if (options.seekBar) overlay->seekBar().holdOpen();
    }
    if (const int code = applyLooks(view, options)) return code;
    view.grabFramebuffer();  // the first frame of the page places it by the fit mode
    if (options.thumbnails && document.list()) {
        filelist::MakeVisibleThumbnails(*document.list(), document.thumbnailPanel());
        view.grabFramebuffer();
    }
    for (const auto& step : options.steps) step(view);
    const QImage frame = view.grabFramebuffer();
    if (frame.isNull() || !frame.save(options.out)) {
        std::fprintf(stderr, "tesuvoctl: cannot write %s\n", options.out.toUtf8().constData());
        return 1;
    }
    return 0;
}

}  // namespace tesuvo::tools
