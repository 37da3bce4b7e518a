#pragma once

#include "app/IdleHandler.h"

namespace tesuvo::app {

// The idle handler's view of the document. The document keeps no file list or image slots yet,
// so there is never background work to start; the locks are always free.
class DocumentIdleWork : public IdleWorkSource {
public:
    bool tryLockList() override { return true; }
    void unlockList() override {}
    bool tryLockLoad() override { return true; }
    void unlockLoad() override {}
    bool currentSlotHasImage() override { return false; }
    bool hasFileList() override { return false; }
    bool preloadDone() override { return true; }
    bool nextSlotIsFree() override { return false; }
    bool isListBeingRebuilt() override { return false; }
    int listEntryCount() override { return 0; }
    int pendingThumbnailRequest() override { return -1; }
    bool thumbnailPanelWanted() override { return false; }
    bool tryLockThumbnails() override { return true; }
    void unlockThumbnails() override {}
    void runListWorker(const Started& started) override { started(); }
    void runPreloadWorker(const Started& started) override { started(); }
    void runThumbnailWorker(const Started& started) override { started(); }
    void menuAutoHideCheck() override {}
};

}  // namespace tesuvo::app
