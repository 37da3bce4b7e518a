/*
 * Connects the movie code to an image view and to the decoder's hooks. InstallMovies fills a
 * MovieEnvironment with callbacks into the view, gives it to the process-wide engine, ties the
 * engine to the view's GL device signals and only then sets the hook that opens movies; thumbnails
 * have a hook of their own.
 */
#include "movie/MovieSupport.h"

#include "decode/DecodeSettings.h"
#include "display/ImageView.h"
#include "movie/MovieEngine.h"
#include "movie/MoviePlayer.h"
#include "movie/MovieThumbnail.h"

#include <QGuiApplication>
#include <QPointer>

namespace tesuvo::movie {

void InstallMovies(display::ImageView& view) {
    // The callbacks hold a guarded pointer because the engine can outlive the view; once the view
    // is gone they return null or 0, or do nothing.
    QPointer<display::ImageView> guarded(&view);
    MovieEnvironment environment;
    environment.viewContext = [guarded]() -> QOpenGLContext* {
        return guarded ? guarded->context() : nullptr;
    };
    environment.makeFrameTexture = [guarded](int width, int height) {
        return guarded ? guarded->makeMovieTexture(width, height) : nullptr;
    };
    environment.frameReady = [guarded] {
        if (guarded) guarded->update();
    };
    environment.endPolicy = [guarded] {
        return guarded ? guarded->settingsStore().read(platform::NumberSetting::MovieEndPolicy) : 0;
    };
    // Queued: the move closes the movie whose event is being handled.
    environment.playNext = [guarded] {
        QMetaObject::invokeMethod(
            guarded,
            [guarded] {
                if (guarded) guarded->MovePage(true, display::ImageView::StepKind::Image, false);
            },
            Qt::QueuedConnection);
    };
    environment.leftButtonHeld = [] {
        return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
    };
    environment.playingChanged = [guarded] {
        if (guarded) emit guarded->moviePlayingChanged();
    };
    MovieEngine& engine = MovieEngine::process();
    engine.setEnvironment(std::move(environment));
    // Direct, so the GL objects are released before the signal returns and while the old device
    // still exists. Restoring is queued and runs from the event loop.
    QObject::connect(
        &view, &display::ImageView::deviceReleasing, &engine, [&engine] { engine.releaseGl(); },
        Qt::DirectConnection);
    QObject::connect(
        &view, &display::ImageView::deviceCreated, &engine, [&engine] { engine.restoreGl(); },
        Qt::QueuedConnection);
    decode::DecoderHooks::process().openMovie = OpenMovie;
}

void InstallMovieThumbnails(bool divided) {
    // The edge length is read at each call, so a changed setting applies to the next thumbnail,
    // whereas "divided" is fixed here.
    decode::DecoderHooks::process().makeMovieThumbnail =
        [divided](decode::ImageSlot& slot, const decode::DecodeSource& source) {
            return MakeMovieThumbnail(slot, source, decode::DecodeSettings::process().thumbnailEdge,
                                      divided);
        };
}

}  // namespace tesuvo::movie
