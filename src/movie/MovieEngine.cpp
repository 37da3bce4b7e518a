/*
 * Keeps one offscreen GL context for the movie players, sharing with the view's context, and
 * routes mpv notifications to players by number. makeCurrent and doneCurrent work as a pair around
 * one remembered earlier context. Player numbers only count up, so a late notification cannot
 * reach a newer player.
 */
#include "movie/MovieEngine.h"

#include "movie/MoviePlayer.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

namespace tesuvo::movie {

MovieEngine& MovieEngine::process() {
    // A QObject belongs to the thread that creates it, and queued calls run there, so the first
    // call must come from the GUI thread.
    static MovieEngine* engine = new MovieEngine;  // lives to the end of the process
    return *engine;
}

MovieEngine::MovieEngine() = default;
MovieEngine::~MovieEngine() = default;

void MovieEngine::setEnvironment(MovieEnvironment environment) {
    environment_ = std::move(environment);
}

bool MovieEngine::makeCurrent() {
    // Whatever context was current comes back with doneCurrent (a view releasing its device
    // calls here with its own context current).
    QOpenGLContext* current = QOpenGLContext::currentContext();
    // Recorded before anything can fail, so doneCurrent is due even after a false return.
    if (current && current != context_.get()) {
        previousContext_ = current;
        previousSurface_ = current->surface();
    }
    if (!context_) {
        QOpenGLContext* share = environment_.viewContext ? environment_.viewContext() : nullptr;
        if (!share) return false;
        auto surface = std::make_unique<QOffscreenSurface>();
        surface->setFormat(share->format());
        surface->create();
        auto context = std::make_unique<QOpenGLContext>();
        context->setFormat(share->format());
        context->setShareContext(share);
        // The members are set only once both objects work, so a failed attempt leaves them null
        // and the next call tries again.
        if (!surface->isValid() || !context->create()) return false;
        surface_ = std::move(surface);
        context_ = std::move(context);
    }
    return context_->makeCurrent(surface_.get());
}

void MovieEngine::doneCurrent() {
    QOpenGLContext* previous = previousContext_;
    QSurface* surface = previousSurface_;
    previousContext_ = nullptr;
    previousSurface_ = nullptr;
    if (previous && surface) {
        previous->makeCurrent(surface);
        return;
    }
    if (context_ && QOpenGLContext::currentContext() == context_.get()) context_->doneCurrent();
}

uint64_t MovieEngine::enrol(MoviePlayer* player) {
    const uint64_t number = nextNumber_++;
    players_[number] = player;
    return number;
}

void MovieEngine::withdraw(uint64_t number) {
    players_.erase(number);
}

MoviePlayer* MovieEngine::player(uint64_t number) const {
    const auto it = players_.find(number);
    return it == players_.end() ? nullptr : it->second;
}

void MovieEngine::releaseGl() {
    if (!context_) return;
    {
        // This scope must end before the reset, since doneCurrent still uses context_. Players
        // learn whether the context is current, and must not withdraw during the loop, which would
        // invalidate its iterator.
        const CurrentContext current;
        for (const auto& [number, player] : players_) player->releaseGl(bool(current));
    }
    context_.reset();
    surface_.reset();
}

void MovieEngine::restoreGl() {
    for (const auto& [number, player] : players_) player->restoreGl();
}

void MovieEngine::post(void* number, void (MoviePlayer::*call)()) {
    const auto id = uint64_t(reinterpret_cast<uintptr_t>(number));
    // The player is looked up when the queued call runs, not when it is posted, because it may
    // close in between.
    QMetaObject::invokeMethod(
        &process(),
        [id, call] {
            if (MoviePlayer* player = process().player(id)) (player->*call)();
        },
        Qt::QueuedConnection);
}

void MovieEngine::postWakeup(void* number) {
    post(number, &MoviePlayer::HandleMovieEvents);
}

void MovieEngine::postRenderUpdate(void* number) {
    post(number, &MoviePlayer::drawNewFrame);
}

}  // namespace tesuvo::movie
