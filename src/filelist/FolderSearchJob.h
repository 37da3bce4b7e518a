#pragma once

#include "filelist/FolderSearch.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tesuvo::filelist {

// One run of the folder search on a worker thread of its own, at low priority: started, watched
// (status text), waited for, cancelled and its result taken, each from any thread. The end is
// handed over under the job's mutex and announced on a condition variable, so nobody polls.
// Cancelling stops this job only; it waits until the worker has ended.
//
// `current` must stay unchanged and alive until the job has ended (the caller searches a copy of
// its list, made under its locks).
class FolderSearchJob {
public:
    FolderSearchJob(const FileList& current, bool forward, FolderSearchServices services);
    // Cancels a job that still runs and waits for its worker.
    ~FolderSearchJob();
    FolderSearchJob(const FolderSearchJob&) = delete;
    FolderSearchJob& operator=(const FolderSearchJob&) = delete;

    // Starts the worker. `onFinished` is called once on the worker thread when the search has
    // ended (found, not found or cancelled), after the result is in place.
    void start(std::function<void()> onFinished = {});
    // Stops the search and waits until the worker has ended; the result is then "not found"
    // unless the search had already ended.
    void cancel();
    // Blocks until the search has ended.
    void wait();
    bool finished() const;
    QString statusText() const { return search_.statusText(); }
    // The result once the search has ended (waits for it); empty after the first call.
    FolderSearchResult takeResult();

private:
    void run();
    void join();

    const FileList& current_;
    const bool forward_;
    FolderSearch search_;
    std::function<void()> onFinished_;
    std::thread worker_;
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    bool finished_ = false;      // guarded by mutex_
    FolderSearchResult result_;  // guarded by mutex_
};

}  // namespace tesuvo::filelist
