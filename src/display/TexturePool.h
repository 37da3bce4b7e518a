#pragma once

#include "display/gpu/Texture.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace tesuvo::display {

// Idle tile textures of the process, keyed by their size, so that changing images reuses
// textures instead of making new ones; and the textures waiting to be released at the next frame.
// Textures come back from any thread (a slot dropping its image); GL work happens only when the
// last reference to an array goes, which the device handles on the GUI thread.
class TexturePool {
public:
    static TexturePool& process();

    // An idle texture of exactly this size, or null.
    gpu::TextureRef take(int width, int height);
    void put(gpu::TextureRef texture);
    // Queued; released by the next flush.
    void putForRelease(gpu::TextureRef texture);
    // Releases the queued textures (start of each frame's preparation).
    void flush();
    // Releases everything (before the device is made again).
    void clear();
    size_t idleCount() const;
    size_t idleCount(int width, int height) const;

private:
    mutable std::mutex mutex_;
    std::multimap<std::pair<int, int>, gpu::TextureRef> idle_;  // guarded by mutex_
    std::vector<gpu::TextureRef> releaseQueue_;                 // guarded by mutex_
};

}  // namespace tesuvo::display
