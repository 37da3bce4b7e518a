#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace tesuvo::filelist {

// One job at a time on a thread of its own: the document's full decodes of pictures first
// decoded smaller for the view. start() is called from one thread (the GUI thread); busy() may
// be asked from any.
class FullDecode {
public:
    FullDecode() = default;
    ~FullDecode() { join(); }
    FullDecode(const FullDecode&) = delete;
    FullDecode& operator=(const FullDecode&) = delete;

    bool busy() const { return running_; }
    // Runs the job unless one is running; false when it was dropped.
    bool start(std::function<void()> job) {
        if (running_) return false;
        join();
        running_ = true;
        thread_ = std::thread([this, job = std::move(job)] {
            job();
            running_ = false;
        });
        return true;
    }
    void join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> running_{false};
    std::thread thread_;
};

}  // namespace tesuvo::filelist
