#pragma once

#include <cstddef>
#include <deque>
#include <functional>

namespace tesuvo::display {

// Input that arrives while the view is busy (an animated view change, a transition) waits here
// and runs, in the order it came, once the view is idle again: the effects keep the order of the
// input, as if the animation had been a blocking loop. Holds any deferred action (a key's command
// list, a menu command, a drag step, a slideshow step). Pure; GUI thread only.
class ViewInputQueue {
public:
    using Action = std::function<void()>;

    // Queues an action at the end. While drain() runs an action, what that action queues runs
    // right after it, before the actions that were waiting already.
    void push(Action action);
    bool empty() const { return actions_.empty(); }
    std::size_t size() const { return actions_.size(); }
    bool draining() const { return draining_; }

    // Runs the queued actions in order for as long as `busy` answers false; an action that makes
    // the view busy again (it starts another animation) leaves the rest for the next drain.
    // A drain started from inside an action does nothing.
    void drain(const std::function<bool()>& busy);
    void clear() { actions_.clear(); }

private:
    std::deque<Action> actions_;
    std::size_t insertAt_ = 0;  // where an action run by drain() queues its own follow-ups
    bool draining_ = false;
};

}  // namespace tesuvo::display
