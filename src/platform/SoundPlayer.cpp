#include "platform/SoundPlayer.h"

#include <QFileInfo>

#include <mpv/client.h>

namespace tesuvo::platform {

namespace {

// Sound only: no video, no cover art, and the player stays up between sounds.
constexpr const char* kOptions[][2] = {
    {"video", "no"},
    {"audio-display", "no"},
    {"idle", "yes"},
};

}  // namespace

SoundPlayer::SoundPlayer() = default;

SoundPlayer::~SoundPlayer() {
    const std::lock_guard guard(mutex_);
    if (handle_) api_->terminateDestroy(handle_);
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
    api_ = mpvLibrary();
    if (!api_) {
        error_ = mpvLoadError();
        return false;
    }
    const MpvApi& api = *api_;
    // libmpv needs numbers in the C locale; the application sets it once at start-up (a
    // worker must not: the locale is process-wide).
    mpv_handle* handle = api.create();
    if (!handle) {
        error_ = QStringLiteral("mpv_create failed");
        return false;
    }
    if (!applyCommonMpvOptions(api, handle, &error_)) {
        api.terminateDestroy(handle);
        return false;
    }
    for (const auto& option : kOptions) {
        const int status = api.setOptionString(handle, option[0], option[1]);
        if (status < 0 && status != MPV_ERROR_OPTION_NOT_FOUND) {
            error_ = QStringLiteral("mpv option %1: %2")
                         .arg(QString::fromLatin1(option[0]),
                              QString::fromUtf8(api.errorString(status)));
            api.terminateDestroy(handle);
            return false;
        }
    }
    const int status = api.initialize(handle);
    if (status < 0) {
        error_ = QString::fromUtf8(api.errorString(status));
        api.terminateDestroy(handle);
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
