#pragma once

#include "app/IdleHandler.h"
#include "filelist/Document.h"
#include "filelist/ListThumbnailWorker.h"
#include "platform/ThreadPriority.h"

#include <atomic>
#include <mutex>

namespace tesuvo::app {

// The idle handler's view of the document and of the thumbnail panel's wishes.
class DocumentIdleWork : public IdleWorkSource {
public:
    explicit DocumentIdleWork(filelist::Document& document) : document_(document) {}

    bool tryLockList() override { return document_.listLock().try_lock(); }
    void unlockList() override { document_.listLock().unlock(); }
    bool tryLockLoad() override { return document_.loadLock().try_lock(); }
    void unlockLoad() override { document_.loadLock().unlock(); }
    bool currentSlotHasImage() override { return document_.currentSlotHasImage(); }
    bool hasFileList() override { return document_.list() != nullptr; }
    bool preloadDone() override { return document_.preloadDone(); }
    // The slots after the page are the pre-loader's to fill, once the page is on screen: the
    // pre-loader holds the load lock, which the frame that shows the page needs.
    bool nextSlotIsFree() override {
        return document_.pageSize() > 0 && !document_.pageAwaitingScreen();
    }
    bool isListBeingRebuilt() override {
        return document_.list() && document_.list()->isBuilding();
    }
    int listEntryCount() override { return document_.list() ? document_.list()->count() : 0; }
    int pendingThumbnailRequest() override { return document_.thumbnailPanel().pendingRequest(); }
    bool thumbnailPanelWanted() override { return document_.thumbnailPanel().wanted(); }
    bool thumbnailsComplete() override {
        return document_.list() && document_.list()->thumbnailsComplete();
    }
    bool tryLockThumbnails() override { return thumbnailLock_.try_lock(); }
    void unlockThumbnails() override { thumbnailLock_.unlock(); }

    // Lists the folder of a single image that was opened.
    void runListWorker(const Started& started) override {
        const std::lock_guard load(document_.loadLock());
        const std::lock_guard list(document_.listLock());
        started();
        document_.BuildListOfCurrentImage();
    }
    // Decodes the following page while the user looks at this one. The load lock keeps the ring
    // and the list in place (every list change takes it first).
    void runPreloadWorker(const Started& started) override {
        const std::lock_guard load(document_.loadLock());
        started();
        document_.PreloadAhead();
    }
    // Fills the list's thumbnails from the store in idle time. The idle handler holds the list
    // lock until started(), so the list pointer is read safely before; the global list lock,
    // held from then on, keeps the list alive (it is freed under that lock, after being marked
    // as rebuilt, which ends this worker between two entries).
    void runThumbnailWorker(const Started& started) override {
        const std::lock_guard thumbnails(thumbnailLock_);
        filelist::FileList* list = document_.list();
        if (!list) return;
        const std::lock_guard global(filelist::GlobalListLock());
        started();
        platform::lowerCurrentThreadPriority();
        filelist::ThumbnailPanelState& panel = document_.thumbnailPanel();
        const filelist::ThumbnailWorkView view{
            [&panel] { return panel.takeRequest(); },
            [&panel] { return panel.firstVisible(); },
            [&panel](int position) { return panel.isVisible(position); },
            [&panel] { panel.requestRedraw(); },
        };
        filelist::MakeListThumbnails(*list, view, stop_);
    }
    void menuAutoHideCheck() override {}

    // Asks a running thumbnail worker to end after its current entry (at exit).
    void stopWorkers() { stop_ = true; }

private:
    filelist::Document& document_;
    std::mutex thumbnailLock_;
    std::atomic<bool> stop_{false};
};

}  // namespace tesuvo::app
