#pragma once

#include "display/gpu/Texture.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QOffscreenSurface;
class QOpenGLContext;
class QSurface;

namespace tesuvo::movie {

class MoviePlayer;

// What the movies need of the window that shows them. GUI thread.
struct MovieEnvironment {
    // The view's context: the movies' own context shares its textures.
    std::function<QOpenGLContext*()> viewContext;
    // A texture of the view's device for one movie's frames (the view's context is made current
    // for it); null when it cannot be made.
    std::function<display::gpu::TextureRef(int width, int height)> makeFrameTexture;
    // A new frame is in a movie's texture.
    std::function<void()> frameReady;
    // A movie reached its end: the end policy in force (0 stop, 1 repeat, 2 next file) and what
    // "next file" does.
    std::function<int()> endPolicy;
    std::function<void()> playNext;
    // Whether the left mouse button is held (the end policy waits while the user drags).
    std::function<bool()> leftButtonHeld;
    // Some movie started or stopped playing.
    std::function<void()> playingChanged;
};

// The process-wide movie machinery on the GUI thread: the GL context the players render in
// (shared with the view's, so their textures are the view's), the players alive, and the
// routing of mpv's notifications. mpv calls its callbacks on its own threads; they only queue a
// call here carrying the player's number, so a notification for a player that has closed since
// is dropped.
//
// Threads: GUI only, except postWakeup/postRenderUpdate (any thread).
class MovieEngine : public QObject {
    Q_OBJECT
public:
    static MovieEngine& process();

    void setEnvironment(MovieEnvironment environment);
    const MovieEnvironment& environment() const { return environment_; }

    // Makes the movies' context current (created on first use); false when it cannot be made.
    // doneCurrent makes current again what was current before.
    bool makeCurrent();
    void doneCurrent();
    // The movies' context current for a scope, and what was current before back after it.
    class CurrentContext {
    public:
        CurrentContext() : made_(process().makeCurrent()) {}
        ~CurrentContext() { process().doneCurrent(); }
        CurrentContext(const CurrentContext&) = delete;
        CurrentContext& operator=(const CurrentContext&) = delete;
        explicit operator bool() const { return made_; }

    private:
        bool made_;
    };

    // Tells the environment that some movie started or stopped.
    void notifyPlayingChanged() const {
        if (environment_.playingChanged) environment_.playingChanged();
    }

    // A player registers under a new number for its life.
    uint64_t enrol(MoviePlayer* player);
    void withdraw(uint64_t number);
    MoviePlayer* player(uint64_t number) const;

    // The view's context is going away: every player gives up its GL objects and render context,
    // and the movies' context goes. After the new context: the players take up rendering again.
    void releaseGl();
    void restoreGl();

    static void postWakeup(void* number);
    static void postRenderUpdate(void* number);
    // The value the callbacks of player `number` carry.
    static void* callbackData(uint64_t number) {
        return reinterpret_cast<void*>(uintptr_t(number));
    }

private:
    MovieEngine();
    // Queues `call` on the player the callback data names, if it is still there.
    static void post(void* number, void (MoviePlayer::*call)());
    ~MovieEngine() override;

    MovieEnvironment environment_;
    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLContext> context_;
    QOpenGLContext* previousContext_ = nullptr;
    QSurface* previousSurface_ = nullptr;
    std::map<uint64_t, MoviePlayer*> players_;
    uint64_t nextNumber_ = 1;
};

}  // namespace tesuvo::movie
