/*
 * Makes thumbnails for everything below a root path, with one producer and several consumers.
 * run() starts the workers, walks the tree on the calling thread while pushing entries into a
 * shared queue, then closes the queue and joins the threads before it returns the counts. The stop
 * flag is polled on both sides: the walk pushes no further and the workers discard what is left,
 * so neither side stays blocked.
 */
#include "filelist/ThumbnailBatch.h"

#include "decode/DecoderTables.h"
#include "decode/ImageSlot.h"
#include "filelist/FileList.h"
#include "filelist/ThumbnailListing.h"
#include "platform/ThreadPriority.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>

#include <condition_variable>
#include <deque>
#include <set>
#include <thread>
#include <vector>

namespace tesuvo::filelist {

namespace {

// Entries waiting for a thumbnail, handed from the walk to the making threads. Bounded, so the
// walk never runs far ahead of the work.
class ThumbnailQueue {
public:
    explicit ThumbnailQueue(size_t capacity) : capacity_(capacity) {}

    void push(FileListEntry entry) {
        std::unique_lock lock(mutex_);
        // Blocks while the queue is full, so workers have to keep popping for as long as the walk
        // may push.
        roomLeft_.wait(lock, [&] { return queue_.size() < capacity_; });
        queue_.push_back(std::move(entry));
        workWaiting_.notify_one();
    }
    // False once the queue is closed and empty.
    bool pop(FileListEntry& entry) {
        std::unique_lock lock(mutex_);
        workWaiting_.wait(lock, [&] { return closed_ || !queue_.empty(); });
        // Tested after the wait rather than closed_, so entries queued before close() are still
        // handed out.
        if (queue_.empty()) return false;
        entry = std::move(queue_.front());
        queue_.pop_front();
        roomLeft_.notify_one();
        return true;
    }
    void close() {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        // Every idle worker has to wake and see closed_; one left waiting would block the join in
        // run().
        workWaiting_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable workWaiting_, roomLeft_;
    std::deque<FileListEntry> queue_;
    size_t capacity_;
    bool closed_ = false;
};

class Walk {
public:
    Walk(BatchProgress& progress, const std::atomic<bool>& stop, ThumbnailQueue& queue)
        : progress_(progress), stop_(stop), queue_(queue) {
        decode::CollectArchiveExtensions(archives_);
    }

    void walk(const FileListEntry& entry) {
        if (stop_) return;
        if (entry.isFolder()) {
            walkFolder(entry);
        } else if (entry.isArchiveMember()) {
            // Tested before opensAsArchive, so an archive inside an archive is queued as a single
            // entry and not opened.
            make(entry);
        } else if (opensAsArchive(entry, archives_)) {
            for (const FileListEntry& member : ListForThumbnail(entry)) {
                if (stop_) return;
                walk(member);
            }
        } else if (decode::IsDecodable(entry)) {
            make(entry);
        }
    }

private:
    void walkFolder(const FileListEntry& folder) {
        // A folder met again through a link is not walked twice (links may form loops).
        struct stat info {};
        const QByteArray path = QFile::encodeName(folder.fullPath());
        // stat follows links, so a link and its target give the same device and inode pair.
        if (::stat(path.constData(), &info) != 0) return;
        // Inserted before the children are walked, so a link back to a folder still being walked
        // ends here too.
        if (!visited_.insert({info.st_dev, info.st_ino}).second) return;
        progress_.report(folder.fullPath());
        for (const FileListEntry& child : ListForThumbnail(folder)) {
            if (stop_) return;
            walk(child);
        }
        // Pushed directly because the folder was already reported above; make() would count it
        // twice.
        if (!stop_) queue_.push(folder);
    }

    void make(const FileListEntry& entry) {
        progress_.report(entry.displayPath());
        queue_.push(entry);
    }

    BatchProgress& progress_;
    const std::atomic<bool>& stop_;
    ThumbnailQueue& queue_;
    decode::ExtensionSet archives_;
    std::set<std::pair<dev_t, ino_t>> visited_;
};

FileListEntry rootEntry(const QString& rootPath) {
    const QFileInfo info(rootPath);
    if (info.isDir()) return containerEntry(info.absoluteFilePath(), FileListEntry::Folder);
    return fileEntryOf(info);
}

}  // namespace

// At least one worker is guaranteed: with none, the queue's capacity would be 0 and the first push
// would wait forever.
ThumbnailBatch::ThumbnailBatch(BatchProgress& progress, const std::atomic<bool>& stop, int workers)
    : progress_(progress),
      stop_(stop),
      workers_(workers > 0 ? workers : std::max(1, QThread::idealThreadCount())) {}

BatchCounts ThumbnailBatch::run(const QString& rootPath) {
    // Two entries per worker: 4 workers give room for 8.
    ThumbnailQueue queue(static_cast<size_t>(workers_) * 2);
    std::mutex countsMutex;
    BatchCounts counts;
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(workers_));
    for (int i = 0; i < workers_; ++i) {
        threads.emplace_back([&] {
            platform::lowerCurrentThreadPriority();
            decode::ImageSlot slot;
            FileListEntry entry;
            while (queue.pop(entry)) {
                // Leaving the loop instead could strand the walk in push() on a full queue.
                if (stop_) continue;  // drain without working
                const auto result = slot.MakeThumbnail(entry);
                slot.Reset();
                // Taken only after the decoding, so workers wait for each other just to count.
                const std::lock_guard lock(countsMutex);
                if (result == decode::ImageSlot::ThumbnailMade)
                    ++counts.made;
                else if (result == decode::ImageSlot::ThumbnailFromDatabase)
                    ++counts.fromDatabase;
                else
                    ++counts.none;
            }
        });
    }
    try {
        Walk(progress_, stop_, queue).walk(rootEntry(rootPath));
    } catch (const std::exception&) {
        // A walk that fails (a refused allocation) ends here; what was queued is still made.
    }
    // Also reached after a failed walk, since the workers end only once the queue is closed.
    queue.close();
    for (std::thread& thread : threads) thread.join();
    return counts;
}

}  // namespace tesuvo::filelist
