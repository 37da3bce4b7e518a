#include "app/IdleHandler.h"

#include "app/IdleWorkSuspension.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace tesuvo::app {

namespace {

void sleepOneMillisecond() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

WorkerThread::~WorkerThread() {
    join();
}

void WorkerThread::join() {
    if (thread_.joinable()) thread_.join();
}

namespace {

// The worker's word that it holds its locks, and the launcher's wait for it.
class StartSignal {
public:
    void give() {
        {
            const std::lock_guard lock(mutex_);
            started_ = true;
        }
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return started_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
};

}  // namespace

void WorkerThread::launch(Body body, const std::function<void()>& releaseHeldLock) {
    // The previous run of this worker has given up its locks (the caller could take them), so it
    // is at its end: joining it is short.
    join();
    everStarted_ = true;
    auto signal = std::make_shared<StartSignal>();
    thread_ = std::thread([signal, body = std::move(body)] {
        body([&signal] { signal->give(); });
        signal->give();
    });
    if (releaseHeldLock) releaseHeldLock();
    signal->wait();
}

void IdleHandler::joinWorkers() {
    listWorker_.join();
    preloadWorker_.join();
    thumbnailWorker_.join();
}

bool IdleHandler::onIdle(int count, bool frameworkResult) {
    const IdleSuspension& suspension = IdleSuspension::process();
    if (suspension.idleWork > 0) return frameworkResult;

    if (!source_.tryLockList()) {
        sleepOneMillisecond();
        return true;
    }
    // The list lock is held from here; a worker launch may hand it over, else it is released.
    bool listLocked = true;
    const auto releaseList = [&] {
        if (listLocked) source_.unlockList();
        listLocked = false;
    };

    bool result = frameworkResult;
    if (count == 0) {
        if (prefetchSwitch && suspension.prefetch <= 0) {
            if (source_.currentSlotHasImage()) {
                if (!source_.hasFileList()) {
                    // A single file was opened: list its folder. This worker does not pre-load.
                    listWorker_.launch(
                        [this](const IdleWorkSource::Started& s) { source_.runListWorker(s); },
                        releaseList);
                } else if (!source_.preloadDone() && source_.nextSlotIsFree() &&
                           source_.tryLockLoad()) {
                    preloadWorker_.launch(
                        [this](const IdleWorkSource::Started& s) { source_.runPreloadWorker(s); },
                        [&] {
                            source_.unlockLoad();
                            releaseList();
                        });
                }
            }
            result = true;
        }
    } else {
        const int request = source_.pendingThumbnailRequest();
        if (source_.thumbnailPanelWanted() || request >= 0) {
            if (!source_.tryLockThumbnails()) {
                releaseList();
                return true;
            }
            if (source_.hasFileList() && (!source_.isListBeingRebuilt() || request >= 0) &&
                source_.listEntryCount() > 0 && (request >= 0 || !source_.thumbnailsComplete())) {
                thumbnailWorker_.launch(
                    [this](const IdleWorkSource::Started& s) { source_.runThumbnailWorker(s); },
                    [&] { source_.unlockThumbnails(); });
            } else {
                source_.unlockThumbnails();
            }
        }
        if (listWorker_.everStarted()) result = true;
    }
    releaseList();
    source_.menuAutoHideCheck();
    return result;
}

}  // namespace tesuvo::app
