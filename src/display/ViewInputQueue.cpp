/*
 * Keeps deferred actions in one deque and, while drain() runs one of them, places what that action
 * pushes at the front in the order of the calls.
 */
#include "display/ViewInputQueue.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tesuvo::display {

void ViewInputQueue::push(Action action) {
    if (!draining_) {
        actions_.push_back(std::move(action));
        return;
    }
    // With B waiting, an action that pushes X and then Y inserts them at 0 and 1, which gives X,
    // Y, B. The min keeps the position valid when the action has also called clear().
    const std::size_t at = std::min(insertAt_, actions_.size());
    actions_.insert(actions_.begin() + std::ptrdiff_t(at), std::move(action));
    insertAt_ = at + 1;
}

void ViewInputQueue::drain(const std::function<bool()>& busy) {
    if (draining_) return;
    // Cleared on every way out, an action that throws included.
    struct Draining {
        ViewInputQueue& queue;
        explicit Draining(ViewInputQueue& q) : queue(q) { queue.draining_ = true; }
        ~Draining() {
            queue.draining_ = false;
            queue.insertAt_ = 0;
        }
    } draining(*this);
    while (!actions_.empty() && !busy()) {
        Action next = std::move(actions_.front());
        actions_.pop_front();
        insertAt_ = 0;
        next();
    }
}

}  // namespace tesuvo::display
