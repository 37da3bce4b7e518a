/*
 * Runs one FindNextFolder call on a thread and hands its result over under a mutex. The worker
 * stores the result and sets finished_ before it wakes the waiters and calls the callback;
 * takeResult waits for that flag and moves the result out.
 */
#include "filelist/FolderSearchJob.h"

#include <utility>

#include <sys/resource.h>
#include <unistd.h>

namespace tesuvo::filelist {

namespace {

// The search thread yields to everything visible: a lower priority for this thread alone (Linux
// keeps a nice value per thread).
void lowerThisThreadsPriority() {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 5);
}

}  // namespace

FolderSearchJob::FolderSearchJob(const FileList& current, bool forward,
                                 FolderSearchServices services)
    : current_(current), forward_(forward), search_(std::move(services)) {}

FolderSearchJob::~FolderSearchJob() {
    cancel();
}

void FolderSearchJob::start(std::function<void()> onFinished) {
    // A further start is ignored until the worker has been joined, even when its search is over.
    if (worker_.joinable()) return;
    onFinished_ = std::move(onFinished);
    worker_ = std::thread([this] { run(); });
}

void FolderSearchJob::run() {
    lowerThisThreadsPriority();
    FolderSearchResult result = search_.FindNextFolder(current_, forward_, true);
    {
        const std::lock_guard lock(mutex_);
        result_ = std::move(result);
        finished_ = true;
    }
    ended_.notify_all();
    // The mutex is released by now, so the callback can ask for finished() without a deadlock.
    if (onFinished_) onFinished_();
}

void FolderSearchJob::cancel() {
    search_.requestCancel();
    join();
}

void FolderSearchJob::join() {
    // The callback may call cancel() on the worker itself, and a thread cannot join itself.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void FolderSearchJob::wait() {
    // A job that was not started would never set finished_, so waiting for it would not end.
    if (!worker_.joinable()) return;
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return finished_; });
}

bool FolderSearchJob::finished() const {
    const std::lock_guard lock(mutex_);
    return finished_;
}

FolderSearchResult FolderSearchJob::takeResult() {
    wait();
    const std::lock_guard lock(mutex_);
    return std::exchange(result_, FolderSearchResult{});
}

}  // namespace tesuvo::filelist
