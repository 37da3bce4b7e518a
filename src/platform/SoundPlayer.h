#pragma once

#include "platform/MpvLibrary.h"

#include <QString>

#include <mutex>

namespace tesuvo::platform {

// Plays short sound files (the slide sound of a move) without waiting for them, through an
// audio-only libmpv instance. libmpv is loaded on the first sound, so a viewer that plays none
// never pays for it. Only existing local files are played: a library or a setting may name any
// text, and a URL or a protocol prefix would make the player fetch or run something.
//
// Threads: any; one mutex guards the instance.
class SoundPlayer {
public:
    enum class Result { Started, NotALocalFile, PlayerUnavailable };

    SoundPlayer();
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Starts the file, replacing a sound still playing.
    Result play(const QString& path);
    // Why the player could not be made ("" while none failed).
    QString playerError() const;

    // The absolute path of `path` when it names an existing regular local file; "" otherwise.
    static QString localSoundFile(const QString& path);

private:
    bool ensurePlayer();
    void drainEvents();

    mutable std::mutex mutex_;
    const MpvApi* api_ = nullptr;  // guarded by mutex_, like everything below
    mpv_handle* handle_ = nullptr;
    bool failed_ = false;
    QString error_;
};

}  // namespace tesuvo::platform
