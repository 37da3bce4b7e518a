#include "filelist/ListThumbnailWorker.h"

#include "decode/ImageSlot.h"

#include <algorithm>
#include <mutex>

namespace tesuvo::filelist {

namespace {

// One entry's thumbnail into its slot (from the store, or made and stored), then off the queue.
void makeThumbnailOf(FileList& list, int position) {
    decode::ImageSlot& slot = list.slot(position);
    if (!slot.loaded()) slot.MakeThumbnail(list.at(position));
    list.DequeueThumbnail(position);
}

}  // namespace

void MakeVisibleThumbnails(FileList& list, const ThumbnailPanelState& panel) {
    const std::lock_guard hold(GlobalListLock());
    for (int p = panel.firstVisible(); p < list.count() && panel.isVisible(p); ++p)
        if (list.IsThumbnailQueued(p)) makeThumbnailOf(list, p);
}

void MakeListThumbnails(FileList& list, const ThumbnailWorkView& view,
                        const std::atomic<bool>& stop) {
    const std::lock_guard hold(GlobalListLock());
    int made = 0;
    while (!stop) {
        const int requested = view.takeRequest ? view.takeRequest() : -1;
        if (list.isBuilding() && requested < 0) return;
        int position = requested;
        // A request for an entry no longer waiting (made meanwhile, or of a list since
        // replaced) is dropped: a slot leaves the worker's hands once dequeued.
        if (position < 0 || position >= list.count() || !list.IsThumbnailQueued(position)) {
            const int first = view.firstVisible ? view.firstVisible() : 0;
            position = list.NextQueuedThumbnail(std::max(0, first - 1));
        }
        if (position < 0) {
            list.setThumbnailsComplete();
            if (view.requestRedraw) view.requestRedraw();
            return;
        }
        makeThumbnailOf(list, position);
        ++made;
        const bool visible = view.isVisible && view.isVisible(position);
        if ((visible || made % 50 == 0) && view.requestRedraw) view.requestRedraw();
    }
}

}  // namespace tesuvo::filelist
