#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace tesuvo::app {

// What the idle handler asks of the document and the view. Lock probes never wait. Called on the
// GUI thread, except the run...Worker bodies, which run on their worker thread.
class IdleWorkSource {
public:
    using Started = std::function<void()>;

    virtual ~IdleWorkSource() = default;

    virtual bool tryLockList() = 0;  // the document's list lock
    virtual void unlockList() = 0;
    virtual bool tryLockLoad() = 0;  // the document's load lock
    virtual void unlockLoad() = 0;
    virtual bool currentSlotHasImage() = 0;
    virtual bool hasFileList() = 0;
    virtual bool preloadDone() = 0;
    // The slot after the last filled one is neither filled nor marked as a movie.
    virtual bool nextSlotIsFree() = 0;
    virtual bool isListBeingRebuilt() = 0;
    virtual int listEntryCount() = 0;

    virtual int pendingThumbnailRequest() = 0;  // an index, negative for none
    virtual bool thumbnailPanelWanted() = 0;    // thumbnails on and the panel open
    virtual bool thumbnailsComplete() = 0;      // the current list has every thumbnail
    virtual bool tryLockThumbnails() = 0;
    virtual void unlockThumbnails() = 0;

    // Worker bodies. Each takes its own locks first, then calls started(), then works.
    virtual void runListWorker(const Started& started) = 0;
    virtual void runPreloadWorker(const Started& started) = 0;
    virtual void runThumbnailWorker(const Started& started) = 0;

    virtual void menuAutoHideCheck() = 0;
};

// One background worker thread. launch() follows the start protocol every worker shares: start
// the thread, release the lock the caller was holding, then wait (on a condition variable) until
// the worker has taken its own locks and said so. A body that ends without saying so counts as
// started when it returns, so the caller never waits for ever. The GUI thread never waits for the
// work itself.
class WorkerThread {
public:
    using Body = std::function<void(const IdleWorkSource::Started& started)>;

    WorkerThread() = default;
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void launch(Body body, const std::function<void()>& releaseHeldLock);
    bool everStarted() const { return everStarted_; }
    // Waits for a running worker to end (at exit).
    void join();

private:
    std::thread thread_;
    bool everStarted_ = false;
};

// The application's idle handler, OnIdle(count): decides which background worker to start.
class IdleHandler {
public:
    explicit IdleHandler(IdleWorkSource& source) : source_(source) {}

    // `frameworkResult` is what the framework's own idle work answered; the result says whether
    // more idle calls are wanted.
    bool onIdle(int count, bool frameworkResult);

    bool prefetchSwitch = true;  // PrefetchFile

    bool listWorkerEverStarted() const { return listWorker_.everStarted(); }
    void joinWorkers();

private:
    bool startPreloadingWork();
    bool startThumbnailWork();

    IdleWorkSource& source_;
    WorkerThread listWorker_;
    WorkerThread preloadWorker_;
    WorkerThread thumbnailWorker_;
};

}  // namespace tesuvo::app
