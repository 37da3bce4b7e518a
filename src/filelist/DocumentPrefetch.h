#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tesuvo::filelist {

// Work that runs Ghostscript for the GUI thread (listing a document, rendering the pages about to
// be shown) on a thread of its own, and what the GUI thread does once it is done. Only the latest
// request counts: one that comes while another waits replaces it, and the continuation of a
// request that was replaced or dropped never runs.
//
// Threads: request() and drop() on the GUI thread, which also runs the continuations (queued to
// it); the work on the prefetch thread. lock_ guards waiting_ and stopping_; generation_ is
// atomic.
class DocumentPrefetch {
public:
    DocumentPrefetch();
    // Stops a Ghostscript run under way and waits for the thread.
    ~DocumentPrefetch();
    DocumentPrefetch(const DocumentPrefetch&) = delete;
    DocumentPrefetch& operator=(const DocumentPrefetch&) = delete;

    void request(std::function<void()> work, std::function<void()> then);
    // No continuation asked for so far will run (the page changed by other means).
    void drop() { ++generation_; }
    // A request is waiting or its work runs.
    bool busy() const;

private:
    struct Job {
        std::function<void()> work;
        std::function<void()> then;
        uint64_t generation = 0;
    };
    void run();

    std::unique_ptr<QObject> context_;  // lives on the GUI thread: continuations run there
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::optional<Job> waiting_;
    bool working_ = false;
    bool stopping_ = false;
    std::atomic<uint64_t> generation_{0};
    std::thread thread_;
};

}  // namespace tesuvo::filelist
