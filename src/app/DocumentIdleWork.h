#pragma once

#include "app/IdleHandler.h"
#include "filelist/CTesuvoDoc.h"

namespace tesuvo::app {

// The idle handler's view of the document. Thumbnails have no work yet.
class DocumentIdleWork : public IdleWorkSource {
public:
    explicit DocumentIdleWork(filelist::CTesuvoDoc& document) : document_(document) {}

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
    int pendingThumbnailRequest() override { return -1; }
    bool thumbnailPanelWanted() override { return false; }
    bool tryLockThumbnails() override { return true; }
    void unlockThumbnails() override {}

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
    void runThumbnailWorker(const Started& started) override { started(); }
    void menuAutoHideCheck() override {}

private:
    filelist::CTesuvoDoc& document_;
};

}  // namespace tesuvo::app
