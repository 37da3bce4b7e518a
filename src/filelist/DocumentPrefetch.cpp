/*
 * One worker thread, started by the first request, takes the waiting job, runs its work with the
 * lock released, and queues the continuation to the thread context_ lives on. Each request and the
 * destructor raise the generation, so a job that is no longer the latest loses its continuation.
 */
#include "filelist/DocumentPrefetch.h"

#include "decode/Ghostscript.h"

#include <QMetaObject>

namespace tesuvo::filelist {

DocumentPrefetch::DocumentPrefetch() : context_(std::make_unique<QObject>()) {}

DocumentPrefetch::~DocumentPrefetch() {
    {
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        const std::lock_guard guard(lock_);
        stopping_ = true;
        waiting_.reset();
    }
    wake_.notify_all();
    ++generation_;
    if (thread_.joinable()) {
        decode::AbortGhostscriptRuns();
        thread_.join();
    }
}

void DocumentPrefetch::request(std::function<void()> work, std::function<void()> then) {
    {
        const std::lock_guard guard(lock_);
        waiting_ = Job{std::move(work), std::move(then), ++generation_};
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

bool DocumentPrefetch::busy() const {
    const std::lock_guard guard(lock_);
    return working_ || waiting_.has_value();
}

void DocumentPrefetch::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || waiting_.has_value(); });
            if (stopping_) return;
            job = *std::move(waiting_);
            waiting_.reset();
            working_ = true;
        }
        job.work();
        {
            const std::lock_guard guard(lock_);
            working_ = false;
        }
        // Tested here to spare a useless post, and again in the queued call, since a request or
        // drop may come in between.
        if (job.generation != generation_) continue;
        QMetaObject::invokeMethod(
            context_.get(),
            [this, generation = job.generation, then = std::move(job.then)] {
                if (generation == generation_ && then) then();
            },
            Qt::QueuedConnection);
    }
}

}  // namespace tesuvo::filelist
