#include "platform/SoundPlayer.h"

#include <QFileInfo>

#include <mpv/client.h>

#include <clocale>

namespace tesuvo::platform {

// The libmpv entry points the player uses, looked up once the library is open.
struct SoundPlayer::MpvApi {
    decltype(&mpv_create) create = nullptr;
    decltype(&mpv_set_option_string) setOption = nullptr;
    decltype(&mpv_initialize) initialize = nullptr;
    decltype(&mpv_command) command = nullptr;
    decltype(&mpv_wait_event) waitEvent = nullptr;
    decltype(&mpv_terminate_destroy) destroy = nullptr;
    decltype(&mpv_error_string) errorString = nullptr;

    static MpvApi lookUp(const DynamicLibrary& library) {
        MpvApi api;
        api.create = library.find<decltype(&mpv_create)>("mpv_create");
        api.setOption = library.find<decltype(&mpv_set_option_string)>("mpv_set_option_string");
        api.initialize = library.find<decltype(&mpv_initialize)>("mpv_initialize");
        api.command = library.find<decltype(&mpv_command)>("mpv_command");
        api.waitEvent = library.find<decltype(&mpv_wait_event)>("mpv_wait_event");
        api.destroy = library.find<decltype(&mpv_terminate_destroy)>("mpv_terminate_destroy");
        api.errorString = library.find<decltype(&mpv_error_string)>("mpv_error_string");
        return api;
    }

    bool complete() const {
        return create && setOption && initialize && command && waitEvent && destroy && errorString;
    }
};

namespace {

// Sound only, nothing read from the user's mpv set-up, nothing fetched, no scripts.
constexpr const char* kOptions[][2] = {
    {"config", "no"},
    {"load-scripts", "no"},
    {"ytdl", "no"},
    {"video", "no"},
    {"audio-display", "no"},
    {"terminal", "no"},
    {"idle", "yes"},
    {"osc", "no"},
    {"input-default-bindings", "no"},
    {"load-unsafe-playlists", "no"},
};

}  // namespace

SoundPlayer::SoundPlayer() = default;

SoundPlayer::~SoundPlayer() {
    const std::lock_guard guard(mutex_);
    if (handle_) api_->destroy(handle_);
    handle_ = nullptr;
}

QString SoundPlayer::localSoundFile(const QString& path) {
    if (path.isEmpty() || path.contains(u'\n') || path.contains(QChar(0))) return {};
    // "name://..." and "name:..." are protocols to the player; a local path is made absolute, so
    // it starts with "/" and is read as a file.
    if (path.contains(QStringLiteral("://"))) return {};
    const QFileInfo info(path);
    if (!info.isAbsolute() && path.contains(u':')) return {};
    if (!info.isFile()) return {};
    return info.absoluteFilePath();
}

SoundPlayer::Result SoundPlayer::play(const QString& path) {
    const QString file = localSoundFile(path);
    if (file.isEmpty()) return Result::NotALocalFile;
    const std::lock_guard guard(mutex_);
    if (!ensurePlayer()) return Result::PlayerUnavailable;
    drainEvents();
    const QByteArray name = file.toUtf8();
    const char* arguments[] = {"loadfile", name.constData(), "replace", nullptr};
    const int status = api_->command(handle_, arguments);
    if (status < 0) {
        error_ = QString::fromUtf8(api_->errorString(status));
        return Result::PlayerUnavailable;
    }
    return Result::Started;
}

QString SoundPlayer::playerError() const {
    const std::lock_guard guard(mutex_);
    return error_;
}

bool SoundPlayer::ensurePlayer() {
    if (handle_) return true;
    if (failed_) return false;
    failed_ = true;  // until it is made
    if (!library_.open(QStringLiteral("libmpv.so.2")) &&
        !library_.open(QStringLiteral("libmpv.so"))) {
        error_ = library_.errorString();
        return false;
    }
    api_ = std::make_unique<MpvApi>(MpvApi::lookUp(library_));
    const MpvApi& api = *api_;
    if (!api.complete()) {
        error_ = QStringLiteral("libmpv lacks an entry point the sound player needs");
        return false;
    }
    // libmpv refuses to start under a locale whose numbers are not written the C way.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* handle = api.create();
    if (!handle) {
        error_ = QStringLiteral("mpv_create failed");
        return false;
    }
    for (const auto& option : kOptions) {
        const int status = api.setOption(handle, option[0], option[1]);
        if (status < 0 && status != MPV_ERROR_OPTION_NOT_FOUND) {
            error_ = QStringLiteral("mpv option %1: %2")
                         .arg(QString::fromLatin1(option[0]),
                              QString::fromUtf8(api.errorString(status)));
            api.destroy(handle);
            return false;
        }
    }
    const int status = api.initialize(handle);
    if (status < 0) {
        error_ = QString::fromUtf8(api.errorString(status));
        api.destroy(handle);
        return false;
    }
    handle_ = handle;
    failed_ = false;
    return true;
}

void SoundPlayer::drainEvents() {
    // Nobody listens to the player's events; they are taken off its queue before it fills.
    while (api_->waitEvent(handle_, 0)->event_id != MPV_EVENT_NONE) {
    }
}

}  // namespace tesuvo::platform
