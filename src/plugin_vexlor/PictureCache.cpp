/*
 * Holds at most one decoded picture in a slot that all threads share under one mutex. Remembering
 * replaces the previous picture; taking empties the slot on a match and leaves it alone otherwise.
 * A match needs equal size, resolution and hash.
 */
#include "PictureCache.h"

#include <mutex>
#include <string_view>

namespace vexlor {

namespace {

struct Remembered {
    size_t hash = 0;
    size_t size = 0;
    int dpi = 0;
    std::optional<DecodedPicture> picture;
};

std::mutex& cacheLock() {
    static std::mutex lock;
    return lock;
}

Remembered& remembered() {
    static Remembered value;
    return value;
}

size_t hashOf(std::span<const unsigned char> data) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

}  // namespace

void rememberPicture(std::span<const unsigned char> data, int dpi, DecodedPicture picture) {
    const size_t hash = hashOf(data);
    const std::lock_guard lock(cacheLock());
    Remembered& slot = remembered();
    slot.hash = hash;
    slot.size = data.size();
    slot.dpi = dpi;
    slot.picture = std::move(picture);
}

std::optional<DecodedPicture> takeRememberedPicture(std::span<const unsigned char> data, int dpi) {
    {
        // The cheap fields are compared first to avoid needless hashing.
        const std::lock_guard lock(cacheLock());
        if (!remembered().picture || remembered().size != data.size() || remembered().dpi != dpi)
            return std::nullopt;
    }
    const size_t hash = hashOf(data);
    // Another thread may have changed the slot while the data was hashed without the lock.
    const std::lock_guard lock(cacheLock());
    Remembered& slot = remembered();
    if (!slot.picture || slot.hash != hash || slot.size != data.size() || slot.dpi != dpi)
        return std::nullopt;
    std::optional<DecodedPicture> picture = std::move(slot.picture);
    // A moved-from optional still counts as filled, so it is emptied explicitly.
    slot.picture.reset();
    return picture;
}

}  // namespace vexlor
