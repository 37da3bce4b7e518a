/*
 * Hands idle textures out by exact size and holds others back until a flush drops them. One mutex
 * guards both containers, so each call is atomic by itself, but a count may be outdated once it is
 * returned.
 */
#include "display/TexturePool.h"

namespace tesuvo::display {

TexturePool& TexturePool::process() {
    static TexturePool pool;
    return pool;
}

gpu::TextureRef TexturePool::take(int width, int height) {
    std::lock_guard lock(mutex_);
    const auto it = idle_.find({width, height});
    if (it == idle_.end()) return nullptr;
    gpu::TextureRef texture = std::move(it->second);
    idle_.erase(it);
    return texture;
}

void TexturePool::put(gpu::TextureRef texture) {
    if (!texture) return;
    std::lock_guard lock(mutex_);
    // Reading the size in the same call works because std::move only casts; the reference is moved
    // out inside emplace, after the key is built.
    idle_.emplace(std::make_pair(texture->width(), texture->height()), std::move(texture));
}

void TexturePool::putForRelease(gpu::TextureRef texture) {
    if (!texture) return;
    std::lock_guard lock(mutex_);
    releaseQueue_.push_back(std::move(texture));
}

void TexturePool::flush() {
    // Declared before the lock and so destroyed after it: the textures are let go once the mutex
    // is free again.
    std::vector<gpu::TextureRef> released;
    std::lock_guard lock(mutex_);
    released.swap(releaseQueue_);
}

void TexturePool::clear() {
    std::multimap<std::pair<int, int>, gpu::TextureRef> idle;
    std::vector<gpu::TextureRef> queued;
    std::lock_guard lock(mutex_);
    idle.swap(idle_);
    queued.swap(releaseQueue_);
}

size_t TexturePool::idleCount() const {
    std::lock_guard lock(mutex_);
    return idle_.size();
}

}  // namespace tesuvo::display

namespace tesuvo::display {

size_t TexturePool::idleCount(int width, int height) const {
    std::lock_guard lock(mutex_);
    return idle_.count({width, height});
}

}  // namespace tesuvo::display
