#pragma once

#include "filelist/FileList.h"
#include "filelist/ThumbnailPanelState.h"

#include <atomic>
#include <functional>

namespace tesuvo::filelist {

// What the thumbnail worker asks of the view that shows the thumbnails.
struct ThumbnailWorkView {
    // The view's pending request (an entry index, negative for none), taken and cleared under the
    // view's thumbnail lock.
    std::function<int()> takeRequest;
    // The first visible cell of the thumbnail panel.
    std::function<int()> firstVisible;
    // Whether an entry's cell is visible now.
    std::function<bool(int position)> isVisible;
    // Asks the GUI thread for a frame; never waits.
    std::function<void()> requestRedraw;
};

// The thumbnail worker's job, started from idle time: fills the list's slots with thumbnails
// from the store (making and storing those it lacks), the view's pending request first, then
// the queue from the first visible cell - 1 on. Asks for a frame when a visible entry got its
// thumbnail, every 50th entry otherwise, and when the queue has run empty (the list is then
// marked complete). Holds the global list lock while it runs; stops between two entries when the
// list is being rebuilt (the rebuild marks it first, then waits for that lock) or `stop` is set.
void MakeListThumbnails(FileList& list, const ThumbnailWorkView& view,
                        const std::atomic<bool>& stop);

// The thumbnails of the cells the panel shows now, read from the store or made, at once (a frame
// drawn for a script, a benchmark): what the worker would do for them first. Holds the global
// list lock.
void MakeVisibleThumbnails(FileList& list, const ThumbnailPanelState& panel);

}  // namespace tesuvo::filelist
