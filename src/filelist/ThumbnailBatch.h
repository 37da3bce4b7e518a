#pragma once

#include "platform/FileListEntry.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <utility>

namespace tesuvo::filelist {

// How far a batch tool has come: written by its worker, read by the dialog's timer.
class BatchProgress {
public:
    // One more item worked on.
    void report(const QString& path) {
        const std::lock_guard lock(mutex_);
        ++count_;
        path_ = path;
    }
    void reset() {
        const std::lock_guard lock(mutex_);
        count_ = 0;
        path_.clear();
    }
    std::pair<int, QString> snapshot() const {
        const std::lock_guard lock(mutex_);
        return {count_, path_};
    }

private:
    mutable std::mutex mutex_;
    int count_ = 0;
    QString path_;
};

// What a batch walk did.
struct BatchCounts {
    int made = 0;          // decoded and stored
    int fromDatabase = 0;  // already stored
    int none = 0;          // nothing could be made
};

// Batch thumbnail creation: walks a folder tree (folders, archives and their members, decodable
// files) and makes the thumbnail of everything in it. The walk runs on the calling thread, which
// lists folders and archives and reports each item; the thumbnails are made by `workers` threads
// below normal priority, each with its own image slot, so decoding uses every core. A folder's
// own thumbnail (its first image's) is asked for after its entries, when it is most likely
// stored already. A folder reached a second time (through a symbolic link) is not walked again.
//
// Setting `stop` ends the walk at its next check; thumbnails made so far stay stored.
class ThumbnailBatch {
public:
    ThumbnailBatch(BatchProgress& progress, const std::atomic<bool>& stop, int workers = 0);

    // Walks everything below `rootPath` (a folder, an archive or a single file).
    BatchCounts run(const QString& rootPath);

private:
    BatchProgress& progress_;
    const std::atomic<bool>& stop_;
    int workers_;
};

}  // namespace tesuvo::filelist
