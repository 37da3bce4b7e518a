/*
 * Holds the process-wide decoding settings and decoder hooks, each created on first use. The
 * strings share one mutex and are returned as copies, so a caller can keep one while another
 * thread sets a new value.
 */
#include "decode/DecodeSettings.h"

#include "decode/DocumentCache.h"

namespace tesuvo::decode {

DecodeSettings& DecodeSettings::process() {
    static DecodeSettings settings;
    return settings;
}

void DecodeSettings::setTemporaryFolder(const QString& folder) {
    const std::lock_guard lock(folderMutex_);
    temporaryFolder_ = folder;
}

QString DecodeSettings::temporaryFolder() const {
    const std::lock_guard lock(folderMutex_);
    return temporaryFolder_;
}

void DecodeSettings::setGhostscript(const QString& library, const QString& host) {
    {
        const std::lock_guard lock(folderMutex_);
        // Setting the same pair again keeps the cached documents. Otherwise the block ends first,
        // so the mutex is not held while the cache is cleared.
        if (ghostscriptLibrary_ == library && ghostscriptHost_ == host) return;
        ghostscriptLibrary_ = library;
        ghostscriptHost_ = host;
    }
    // What another Ghostscript answered does not hold for this one.
    DocumentCache::process().clear();
}

QString DecodeSettings::ghostscriptLibrary() const {
    const std::lock_guard lock(folderMutex_);
    return ghostscriptLibrary_;
}

QString DecodeSettings::ghostscriptHost() const {
    const std::lock_guard lock(folderMutex_);
    return ghostscriptHost_;
}

DecoderHooks& DecoderHooks::process() {
    static DecoderHooks hooks;
    return hooks;
}

}  // namespace tesuvo::decode
