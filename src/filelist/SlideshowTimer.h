#pragma once

#include <cstdint>

namespace tesuvo::filelist {

// When the automatic slideshow moves on: it runs or not, and the interval counts from the last
// change of the page (the end of its transition). Times are milliseconds of a monotonic clock,
// their differences taken as unsigned so a wrapped clock still counts forward. GUI thread.
class SlideshowTimer {
public:
    bool running() const { return running_; }
    void start(uint32_t now) {
        running_ = true;
        lastChange_ = now;
    }
    void stop() { running_ = false; }
    // The page changed: the next step waits a whole interval from now.
    void restart(uint32_t now) { lastChange_ = now; }
    // More than the interval has passed since the last change (an interval below 0 counts as 0).
    bool due(uint32_t now, int intervalMs) const {
        const uint32_t interval = intervalMs > 0 ? static_cast<uint32_t>(intervalMs) : 0u;
        return running_ && now - lastChange_ > interval;
    }

private:
    bool running_ = false;
    uint32_t lastChange_ = 0;
};

}  // namespace tesuvo::filelist
