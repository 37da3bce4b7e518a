/*
 * Plays one movie through libmpv: the core is created, the file loaded, and each new frame drawn
 * into a texture that the image slot holds as its only tile. Opening blocks until mpv reports the
 * video's size; after that mpv's callbacks post a player number through MovieEngine, which leads
 * to the draining of events and the drawing of frames on the GUI thread. Requests to mpv are
 * queued, so the position, length, end and playing state are kept here from events and from what
 * was last asked. GL work needs the movies' context current, and losing it frees the render
 * context and loads the file again later.
 */
#include "movie/MoviePlayer.h"

#include "display/ImageTextures.h"
#include "movie/MovieEngine.h"
#include "movie/MovieVolume.h"
#include "platform/Trace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QThread>

#include <mpv/render_gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>

namespace tesuvo::movie {

namespace {

using decode::DecodeAttempt;
using decode::kMovieTimePerSecond;
using decode::MovieTime;

// How long opening waits for mpv to know the video's size.
constexpr int kOpenTimeoutMs = 10000;
// How long closing waits for mpv to end before it lets it end on its own.
constexpr auto kCloseWait = std::chrono::seconds(2);
// The rates mpv takes: its "speed" runs from 0.01 to 100.
constexpr int kMinRatePercent = 1, kMaxRatePercent = 10000;

// Each id comes back as reply_userdata in the property's change events, which is how
// notePropertyChange tells the four properties apart.
constexpr uint64_t kObserveEof = 1, kObserveTimePos = 2, kObserveDuration = 3, kObserveDropped = 4;

// False as well when there is no application object, since no GUI thread can be named then.
bool onGuiThread() {
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

// mpv calls this to look up GL functions while its render context is being created, so
// createRenderContext must run with a context current; without one each lookup yields null.
void* glProcAddress(void*, const char* name) {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

// Ends an mpv instance: its render context first (on the GUI thread, with the movies' context
// current), then the core, waited for a bounded time; a core that does not end in time ends on
// a thread of its own.
void closeMpv(const platform::MpvApi* api, mpv_handle* handle, mpv_render_context* render) {
    if (!api || !handle) return;
    // The callbacks go first, so that the shutdown itself posts no further notifications for a
    // player that is going away.
    api->setWakeupCallback(handle, nullptr, nullptr);
    if (render) {
        api->renderSetUpdateCallback(render, nullptr, nullptr);
        const MovieEngine::CurrentContext current;
        api->renderFree(render);
    }
    // The promise is shared because the detached thread may outlive this call: if the core needs
    // three seconds, the wait gives up after two and the thread still has a valid promise to
    // fulfil. A future taken from a promise, unlike one from std::async, does not block when it is
    // destroyed.
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> done = ended->get_future();
    std::thread([api, handle, ended] {
        api->terminateDestroy(handle);
        ended->set_value();
    }).detach();
    if (done.wait_for(kCloseWait) != std::future_status::ready) platform::trace("movie-close-late");
}

// Deletes a framebuffer of the movies' context (which the caller made current).
void deleteFrameBuffer(GLuint fbo) {
    // Zero means that no framebuffer was made or that it is already gone, so callers may pass fbo_
    // as it stands.
    if (fbo) QOpenGLContext::currentContext()->extraFunctions()->glDeleteFramebuffers(1, &fbo);
}

// Fixed notation with seven decimals, so a very small or large position is never written with an
// exponent.
QByteArray secondsText(MovieTime position) {
    return QByteArray::number(double(position) / double(kMovieTimePerSecond), 'f', 7);
}

}  // namespace

// Off the GUI thread the slot gets NotMine, whereas a failure inside MoviePlayer::Open is reported
// as Unreadable. On success the slot takes ownership of the player.
int OpenMovie(decode::ImageSlot& slot, const decode::DecodeSource& source) {
    if (!onGuiThread()) {
        slot.reportFailure(DecodeAttempt::Outcome::NotMine,
                           QStringLiteral("movies open on the window's thread only"));
        return -1;
    }
    std::unique_ptr<MoviePlayer> player = MoviePlayer::Open(slot, source);
    if (!player) return -1;
    slot.setMovie(std::move(player));
    return 0;
}

std::unique_ptr<MoviePlayer> MoviePlayer::Open(decode::ImageSlot& slot,
                                               const decode::DecodeSource& source) {
    // Reports the reason to the slot and yields the null that Open returns. A player that got only
    // part of the way through start is destroyed on that return, and its destructor releases
    // whatever had been made.
    const auto fail = [&slot](const QString& reason) {
        slot.reportFailure(DecodeAttempt::Outcome::Unreadable, reason);
        return nullptr;
    };
    if (source.inMemory) return fail(QStringLiteral("a movie in memory cannot be played"));
    std::unique_ptr<MoviePlayer> player(new MoviePlayer);
    player->slot_ = &slot;
    QString error;
    if (!player->start(source.filePath(), source.view, error)) return fail(error);
    player->giveSlotItsTile();
    return player;
}

// The order matters: options are set before mpv is initialized, the render context exists before
// the file loads, and the properties are observed before loading so that early changes are not
// missed. A false return may leave some members set; the destructor copes with each such stage.
bool MoviePlayer::start(const QString& file, const decode::ViewBound& view, QString& error) {
    api_ = platform::mpvLibrary();
    if (!api_) {
        error = QStringLiteral("libmpv is not available: ") + platform::mpvLoadError();
        return false;
    }
    // A local file only, named by its absolute path: nothing in the name is read as a protocol.
    const QFileInfo info(file);
    if (!info.isFile()) {
        error = QStringLiteral("not a local file");
        return false;
    }
    path_ = info.absoluteFilePath();
    handle_ = api_->create();
    if (!handle_) {
        error = QStringLiteral("mpv_create failed");
        return false;
    }
    if (!platform::applyCommonMpvOptions(*api_, handle_, &error)) return false;
    // The video output "libmpv" hands frames to the render API instead of opening a window. With
    // "keep-open" mpv holds the last frame and pauses at the end, which is what makes
    // "eof-reached" usable as the end signal.
    static constexpr const char* kOptions[][2] = {
        {"vo", "libmpv"},
        {"keep-open", "yes"},
        {"pause", "yes"},
        {"idle", "yes"},
        {"hwdec", "no"},
        {"demuxer-lavf-o", "protocol_whitelist=file"},
        {"gpu-hwdec-interop", "no"},
        {"loop-file", "no"},
        {"image-display-duration", "inf"},
    };
    for (const auto& option : kOptions) api_->setOptionString(handle_, option[0], option[1]);
    if (const int status = api_->initialize(handle_); status < 0) {
        error = QStringLiteral("mpv cannot start: ") + QString::fromUtf8(api_->errorString(status));
        return false;
    }
    {
        const MovieEngine::CurrentContext current;
        if (!current) {
            error = QStringLiteral("no GL context for movies");
            return false;
        }
        if (!createRenderContext(error)) return false;
    }
    // The number is not zero once enrolled, and the destructor uses that to decide whether there
    // is anything to withdraw.
    number_ = MovieEngine::process().enrol(this);
    api_->observeProperty(handle_, kObserveEof, "eof-reached", MPV_FORMAT_FLAG);
    api_->observeProperty(handle_, kObserveTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    api_->observeProperty(handle_, kObserveDuration, "duration", MPV_FORMAT_DOUBLE);
    api_->observeProperty(handle_, kObserveDropped, "frame-drop-count", MPV_FORMAT_INT64);
    if (!loadFile()) {
        error = QStringLiteral("mpv cannot load it");
        return false;
    }
    if (!waitForVideoSize(error)) return false;
    // Frames are drawn no larger than the view will show them (like a picture decoded for the
    // view); the view asks for the full size when it zooms in.
    const double scale = view.neededScale(width_, height_);
    // Rounded up and kept at one pixel or more: a 1921 x 1080 video at a scale of 0.25 gets frames
    // of 481 x 270, and a very thin one never gets a side of zero.
    frameWidth_ = std::max(1, int(std::ceil(width_ * scale)));
    frameHeight_ = std::max(1, int(std::ceil(height_ * scale)));
    if (!makeFrameTarget()) {
        error = QStringLiteral("no texture of %1 x %2 for the movie's frames")
                    .arg(frameWidth_)
                    .arg(frameHeight_);
        return false;
    }
    // From here on mpv's notifications reach the GUI thread as queued calls.
    void* number = MovieEngine::callbackData(number_);
    api_->renderSetUpdateCallback(render_, &MovieEngine::postRenderUpdate, number);
    api_->setWakeupCallback(handle_, &MovieEngine::postWakeup, number);
    // Posted once by hand, because frames and events that arrived before the callbacks were set
    // would otherwise wait for the next notification.
    MovieEngine::postRenderUpdate(number);
    MovieEngine::postWakeup(number);
    platform::trace("movie-opened", QStringLiteral("%1x%2").arg(width_).arg(height_));
    return true;
}

bool MoviePlayer::createRenderContext(QString& error) {
    mpv_opengl_init_params gl{&glProcAddress, nullptr};
    // Advanced control stays off, so mpv does not ask for the stricter calling rules that come
    // with it.
    int advanced = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
        {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (const int status = api_->renderCreate(&render_, handle_, params); status < 0) {
        // Kept null on failure, since closeMpv, draw and restoreGl take a non-null value to mean a
        // live render context.
        render_ = nullptr;
        error = QStringLiteral("mpv cannot render into GL: ") +
                QString::fromUtf8(api_->errorString(status));
        return false;
    }
    return true;
}

// Reads mpv's events directly, as the wakeup callback is not set yet. Whatever it takes from the
// queue is gone for HandleMovieEvents, so property changes are recorded here too.
bool MoviePlayer::waitForVideoSize(QString& error) {
    const QDeadlineTimer deadline(kOpenTimeoutMs);
    while (!deadline.hasExpired()) {
        // mpv takes seconds: 2500 ms left becomes 2.5. The floor of a millisecond keeps the last
        // rounds from turning into a busy poll.
        const double wait = double(deadline.remainingTime()) / 1000.0;
        const mpv_event* event = api_->waitEvent(handle_, std::max(0.001, wait));
        switch (event->event_id) {
            case MPV_EVENT_VIDEO_RECONFIG: {
                int64_t width = 0, height = 0;
                api_->getProperty(handle_, "dwidth", MPV_FORMAT_INT64, &width);
                api_->getProperty(handle_, "dheight", MPV_FORMAT_INT64, &height);
                // Both sides must lie between 1 and 16384. Otherwise the loop goes on waiting for
                // another reconfiguration, until the deadline if none comes.
                if (width > 0 && height > 0 && width <= 16384 && height <= 16384) {
                    width_ = int(width);
                    height_ = int(height);
                    return true;
                }
                break;
            }
            case MPV_EVENT_FILE_LOADED: {
                char* vid = nullptr;
                api_->getProperty(handle_, "vid", MPV_FORMAT_STRING, &vid);
                // The comparison is made before the string is freed, because mpv allocated it and
                // it must go back through mpv's own free function.
                const bool noVideo = vid && qstrcmp(vid, "no") == 0;
                if (vid) api_->free(vid);
                if (noVideo) {
                    error = QStringLiteral("it has no video stream");
                    return false;
                }
                break;
            }
            case MPV_EVENT_END_FILE: {
                const auto* end = static_cast<const mpv_event_end_file*>(event->data);
                error = end && end->reason == MPV_END_FILE_REASON_ERROR
                            ? QStringLiteral("mpv cannot play it: ") +
                                  QString::fromUtf8(api_->errorString(end->error))
                            : QStringLiteral("mpv ended it before showing a frame");
                return false;
            }
            case MPV_EVENT_SHUTDOWN:
                error = QStringLiteral("mpv shut down");
                return false;
            case MPV_EVENT_PROPERTY_CHANGE:
                // Kept for later: the length, and an end reached already (a one-frame file).
                atEnd_ = notePropertyChange(*event) || atEnd_;
                break;
            default:
                break;
        }
    }
    error = QStringLiteral("mpv did not report the video's size in time");
    return false;
}

// Success means only that the command was queued. A file that cannot be loaded shows up later as
// an end-of-file event.
bool MoviePlayer::loadFile() {
    const QByteArray name = path_.toUtf8();
    const char* load[] = {"loadfile", name.constData(), "replace", nullptr};
    return api_->commandAsync(handle_, 0, load) >= 0;
}

// Uses the current frameWidth_ and frameHeight_, so callers set these first. A missing
// makeFrameTexture callback counts as a failure, like a texture that could not be made.
bool MoviePlayer::makeFrameTarget() {
    const MovieEnvironment& environment = MovieEngine::process().environment();
    texture_ = environment.makeFrameTexture
                   ? environment.makeFrameTexture(frameWidth_, frameHeight_)
                   : nullptr;
    const MovieEngine::CurrentContext current;
    return texture_ && current && createFrameBuffer();
}

void MoviePlayer::ShowAtFullSize() {
    if (!handle_ || (frameWidth_ == width_ && frameHeight_ == height_)) return;
    // The old framebuffer goes before makeFrameTarget replaces the texture attached to it. With
    // fbo_ at zero, draw does nothing should the new target fail.
    if (const MovieEngine::CurrentContext current; current) deleteFrameBuffer(fbo_);
    fbo_ = 0;
    frameWidth_ = width_;
    frameHeight_ = height_;
    if (!makeFrameTarget()) return;
    // The slot gets the new tile first, then the forced draw fills it: a paused mpv has no new
    // frame to announce, so an unforced draw would leave the texture without a picture.
    giveSlotItsTile();
    draw(true);  // a paused movie shows its frame at once
}

bool MoviePlayer::createFrameBuffer() {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || !texture_) return false;
    QOpenGLExtraFunctions* gl = context->extraFunctions();
    GLuint fbo = 0;
    gl->glGenFramebuffers(1, &fbo);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // The texture is one layer of an array texture, so only that layer is attached and mpv's
    // drawing cannot touch the others.
    gl->glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture_->arrayName(), 0,
                                  texture_->layer());
    const bool complete = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // fbo_ is set only for a complete framebuffer, so elsewhere a non-zero value means one that
    // can be drawn into.
    if (!complete) {
        gl->glDeleteFramebuffers(1, &fbo);
        return false;
    }
    fbo_ = fbo;
    return true;
}

void MoviePlayer::giveSlotItsTile() {
    if (!slot_ || !texture_) return;
    decode::ImageInfo info;
    info.width = frameWidth_;
    info.height = frameHeight_;
    info.sourceWidth = width_;
    info.sourceHeight = height_;
    // The full size is filled in only when the frames are smaller than the video, such as 481 x
    // 270 for a video of 1921 x 1080.
    if (frameWidth_ != width_ || frameHeight_ != height_) {
        info.fullWidth = width_;
        info.fullHeight = height_;
    }
    info.xDensity = info.yDensity = 1;
    info.colorDepth = 24;
    // The pixel store is empty because the frames live only in the texture, which is handed over
    // separately below.
    slot_->setImage(std::move(info), decode::PixelStore(), QByteArrayLiteral("movie (libmpv)"));
    auto textures = std::make_shared<display::ImageTextures>();
    textures->width = frameWidth_;
    textures->height = frameHeight_;
    textures->movie = true;
    // mpv draws flipped (FLIP_Y), so the frame stands in the texture bottom row first, like a
    // decoded picture.
    display::ImageTextures::Tile tile;
    tile.rect = {0, 0, frameWidth_, frameHeight_, texture_->width(), texture_->height(), 0};
    tile.texture = texture_;
    tile.keepOutOfPool = true;
    textures->tiles.push_back(std::move(tile));
    slot_->setTextures(std::move(textures));
}

// Withdraws from the engine first, so the number that mpv's callbacks carry no longer stands for
// this player. The rest works on copies of the handles, as the closing may run on the GUI thread
// after this object is gone.
MoviePlayer::~MoviePlayer() {
    if (number_) {
        MovieEngine::process().withdraw(number_);
        platform::trace(
            "movie-closed",
            QStringLiteral("frames=%1 dropped=%2").arg(framesRendered_).arg(framesDropped_));
    }
    const bool wasPlaying = playing_;
    playing_ = false;
    if (!api_ || !handle_) return;
    const platform::MpvApi* api = api_;
    mpv_handle* handle = handle_;
    mpv_render_context* render = render_;
    const unsigned fbo = fbo_;
    display::gpu::TextureRef texture = std::move(texture_);
    auto close = [api, handle, render, fbo, texture, wasPlaying]() mutable {
        if (const MovieEngine::CurrentContext current; current) deleteFrameBuffer(fbo);
        texture.reset();
        closeMpv(api, handle, render);
        // Told last, and only if the movie was playing, so listeners hear of the stop once the
        // closing has been done or handed to its own thread.
        if (wasPlaying) MovieEngine::process().notifyPlayingChanged();
    };
    if (onGuiThread())
        close();
    else
        QMetaObject::invokeMethod(&MovieEngine::process(), std::move(close), Qt::QueuedConnection);
}

// Listeners are told of real changes only; repeated calls with the same value, as when an end of
// file follows a pause, stay silent.
void MoviePlayer::setPlaying(bool playing) {
    if (playing_ == playing) return;
    playing_ = playing;
    MovieEngine::process().notifyPlayingChanged();
}

// Every request after the open is asynchronous: the GUI thread renders mpv's frames, and a
// synchronous call from it could wait for a core that waits for the next frame.
bool MoviePlayer::setFlag(const char* name, bool value) {
    // mpv's flag format reads an int, so the bool is widened before its address is passed.
    int flag = value ? 1 : 0;
    return api_->setPropertyAsync(handle_, 0, name, MPV_FORMAT_FLAG, &flag) >= 0;
}

bool MoviePlayer::setDouble(const char* name, double value) {
    return api_->setPropertyAsync(handle_, 0, name, MPV_FORMAT_DOUBLE, &value) >= 0;
}

bool MoviePlayer::setString(const char* name, const char* value) {
    return api_->setPropertyAsync(handle_, 0, name, MPV_FORMAT_STRING, &value) >= 0;
}

// The volume is sent before the pause is lifted, so playback does not begin at the old level.
// While playing the call returns at once and leaves the volume as it is.
void MoviePlayer::Run(double volume) {
    if (playing_ || !handle_) return;
    SetVolume(volume);
    // A movie that stands at its end starts again from its beginning.
    if (atEnd_) Seek(0, true);
    setFlag("pause", false);
    setPlaying(true);
}

void MoviePlayer::Pause() {
    if (!playing_ || !handle_) return;
    setFlag("pause", true);
    setPlaying(false);
}

bool MoviePlayer::SetVolume(double fraction) {
    if (!handle_) return false;
    return setDouble("volume", mpvVolumeForAttenuation(volumeAttenuation(fraction)));
}

// An exact seek lands on the asked time, while a keyframe seek is quicker but may land beside it.
// The target is stored as the position at once, so a caller reading it back does not see the old
// one until mpv reports.
bool MoviePlayer::Seek(MovieTime position, bool exact) {
    if (!handle_) return false;
    const QByteArray seconds = secondsText(std::max<MovieTime>(0, position));
    const char* seek[] = {"seek", seconds.constData(),
                          exact ? "absolute+exact" : "absolute+keyframes", nullptr};
    if (api_->commandAsync(handle_, 0, seek) < 0) return false;
    atEnd_ = false;
    timePos_ = double(position) / double(kMovieTimePerSecond);
    return true;
}

// The sign gives the direction and the magnitude the speed: 200 plays forward at 2.0, -50 backward
// at 0.5. Zero is refused, and the direction is sent only when it changes.
bool MoviePlayer::SetRate(int percent) {
    if (!handle_) return false;
    const int magnitude = std::abs(percent);
    if (magnitude < kMinRatePercent || magnitude > kMaxRatePercent) return false;
    const bool backward = percent < 0;
    if (backward != backward_) {
        if (!setString("play-direction", backward ? "backward" : "forward")) return false;
        backward_ = backward;
    }
    if (!setDouble("speed", magnitude / 100.0)) return false;
    ratePercent_ = percent;
    return true;
}

bool MoviePlayer::GetPosition(MovieTime& position) {
    // The position mpv reported last, or the one sought since: asking mpv itself could wait
    // for a core that waits for this (the rendering) thread.
    return GetCurrentPosition(position);
}

bool MoviePlayer::GetCurrentPosition(MovieTime& position) const {
    // A negative value means that mpv has reported no position yet or that it has become
    // unavailable.
    if (timePos_ < 0) return false;
    position = MovieTime(timePos_ * double(kMovieTimePerSecond));
    return true;
}

bool MoviePlayer::GetAvailable(MovieTime& earliest, MovieTime& latest) const {
    if (duration_ <= 0) return false;
    earliest = 0;
    latest = MovieTime(duration_ * double(kMovieTimePerSecond));
    return true;
}

// Empties the queue in one go, since a single wakeup can stand for several events. A timeout of
// zero makes waitEvent return at once, with MPV_EVENT_NONE when nothing is left.
void MoviePlayer::HandleMovieEvents() {
    if (!handle_) return;
    for (;;) {
        const mpv_event* event = api_->waitEvent(handle_, 0);
        if (event->event_id == MPV_EVENT_NONE) break;

        switch (event->event_id) {
            case MPV_EVENT_PROPERTY_CHANGE:
                if (notePropertyChange(*event)) handleEnd();
                break;
            case MPV_EVENT_START_FILE:
                // The reloaded file has begun, so the next end of file counts as a real one again.
                reloading_ = false;
                break;
            case MPV_EVENT_END_FILE:
                // The file that ended as the GL context went is loaded again: not an end.
                if (!reloading_) setPlaying(false);
                break;
            case MPV_EVENT_SHUTDOWN:
                setPlaying(false);
                break;
            default:
                break;
        }
    }
}

bool MoviePlayer::notePropertyChange(const mpv_event& event) {
    const auto* property = static_cast<const mpv_event_property*>(event.data);
    // The format is checked before the data is read: mpv reports an unavailable property with no
    // format and no value, and this turns it into -1, meaning unknown.
    const auto number = [property] {
        return property->format == MPV_FORMAT_DOUBLE ? *static_cast<const double*>(property->data)
                                                     : -1.0;
    };
    switch (event.reply_userdata) {
        case kObserveTimePos:
            timePos_ = number();
            return false;
        case kObserveDuration:
            duration_ = number();
            return false;
        case kObserveDropped:
            if (property->format == MPV_FORMAT_INT64)
                framesDropped_ =
                    uint64_t(std::max<int64_t>(0, *static_cast<const int64_t*>(property->data)));
            return false;
        case kObserveEof:
            return property->format == MPV_FORMAT_FLAG && *static_cast<const int*>(property->data);
        default:
            return false;
    }
}

void MoviePlayer::handleEnd() {
    // Recorded even when paused, for example after a seek to the end, so that the next Run starts
    // over.
    atEnd_ = true;
    if (!playing_) return;
    const MovieEnvironment& environment = MovieEngine::process().environment();
    // While the user drags (the position bar, say) the movie stays at its end.
    if (environment.leftButtonHeld && environment.leftButtonHeld()) {
        setFlag("pause", true);
        setPlaying(false);
        return;
    }
    // Without a callback the policy is 0, which stops. Policy 1 repeats and 2 asks for the next
    // file; other values stop too.
    const int policy = environment.endPolicy ? environment.endPolicy() : 0;
    if (policy == 1) {
        // Seek clears atEnd_, and the pause that mpv set on reaching the end has to be lifted for
        // the repeat to run.
        Seek(0, true);
        setFlag("pause", false);
        return;  // still playing
    }
    setFlag("pause", true);
    setPlaying(false);
    if (policy == 2 && environment.playNext) environment.playNext();
}

// The flags tell whether mpv has a new frame; unless forced, an update without one ends here and
// the texture keeps its picture. The inner scope closes before frameReady, so that callback does
// not run under this use of the context.
void MoviePlayer::draw(bool force) {
    if (!render_ || !fbo_) return;
    const MovieEnvironment& environment = MovieEngine::process().environment();
    {
        const MovieEngine::CurrentContext current;
        if (!current) return;
        const uint64_t flags = api_->renderUpdate(render_);
        if (!force && !(flags & MPV_RENDER_UPDATE_FRAME)) return;
        mpv_opengl_fbo target{int(fbo_), frameWidth_, frameHeight_, 0};
        int flip = 1;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &target},
                                     {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        api_->render(render_, params);
        // Flushed so that the drawing is submitted before another context that shares the texture
        // uses it.
        QOpenGLContext::currentContext()->functions()->glFlush();
        ++framesRendered_;
    }
    if (environment.frameReady) environment.frameReady();
}

void MoviePlayer::releaseGl(bool contextCurrent) {
    // The movies' context is current (the engine made it so) unless it could not be made so;
    // the framebuffer then goes with its context.
    if (contextCurrent) deleteFrameBuffer(fbo_);
    fbo_ = 0;
    texture_.reset();
    // Without its render context mpv ends the file; it is loaded again where it stood once the
    // new context is there.
    reloading_ = true;
    // An unknown position of -1 becomes 0, the beginning. playing_ is left alone, as restoreGl
    // reads it to choose between playing and paused.
    resumeAt_ = std::max(0.0, timePos_);
    if (render_) {
        // The callback is taken away before the context it belongs to is freed.
        api_->renderSetUpdateCallback(render_, nullptr, nullptr);
        api_->renderFree(render_);
        render_ = nullptr;
    }
}

// Does nothing while a render context exists, so a player that never lost its context is not
// reloaded. The mpv core is still the same one; only its GL side is rebuilt.
void MoviePlayer::restoreGl() {
    if (!handle_ || render_) return;
    QString error;
    if (const MovieEngine::CurrentContext current; !current || !createRenderContext(error)) {
        platform::trace("movie-restore-failed", error);
        return;
    }
    if (!makeFrameTarget()) return;
    api_->renderSetUpdateCallback(render_, &MovieEngine::postRenderUpdate,
                                  MovieEngine::callbackData(number_));
    // The file again, from where it stood, playing or paused as it was.
    const QByteArray start = QByteArray::number(resumeAt_, 'f', 3);
    setString("start", start.constData());
    setFlag("pause", !playing_);
    loadFile();
    giveSlotItsTile();
}

}  // namespace tesuvo::movie
