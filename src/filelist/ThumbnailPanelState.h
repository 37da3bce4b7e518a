#pragma once

#include <functional>
#include <mutex>

namespace tesuvo::filelist {

// What the thumbnail panel tells the thumbnail worker, and how the worker asks it for a frame:
// whether thumbnails are wanted (switched on and the panel shown), the pending request (an entry
// whose thumbnail the cursor needs at once), and the visible range. Written by the GUI thread,
// read by the idle handler and the worker, all under the thumbnail-request lock (a leaf).
class ThumbnailPanelState {
public:
    void setWanted(bool wanted) {
        const std::lock_guard lock(mutex_);
        wanted_ = wanted;
    }
    bool wanted() const {
        const std::lock_guard lock(mutex_);
        return wanted_;
    }
    void request(int position) {
        const std::lock_guard lock(mutex_);
        request_ = position;
    }
    int pendingRequest() const {
        const std::lock_guard lock(mutex_);
        return request_;
    }
    // Takes the pending request and clears it; negative for none.
    int takeRequest() {
        const std::lock_guard lock(mutex_);
        const int taken = request_;
        request_ = -1;
        return taken;
    }
    // The visible cells: first to last, last excluded.
    void setVisibleRange(int first, int last) {
        const std::lock_guard lock(mutex_);
        first_ = first;
        last_ = last;
    }
    int firstVisible() const {
        const std::lock_guard lock(mutex_);
        return first_;
    }
    bool isVisible(int position) const {
        const std::lock_guard lock(mutex_);
        return position >= first_ && position < last_;
    }
    // How the worker asks the view for a frame (a queued call; never waits).
    void setRedrawRequest(std::function<void()> redraw) {
        const std::lock_guard lock(mutex_);
        redraw_ = std::move(redraw);
    }
    void requestRedraw() const {
        std::function<void()> redraw;
        {
            const std::lock_guard lock(mutex_);
            redraw = redraw_;
        }
        if (redraw) redraw();
    }

private:
    mutable std::mutex mutex_;
    bool wanted_ = false;
    int request_ = -1;
    int first_ = 0, last_ = 0;
    std::function<void()> redraw_;
};

}  // namespace tesuvo::filelist
