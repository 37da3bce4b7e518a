#pragma once

namespace tesuvo::platform {

// The two suspension counts of the idle handler. Plain integers: only the GUI thread reads and
// changes them.
struct IdleSuspension {
    // Above zero: the idle handler does nothing and the view skips its frame work. Raised while a
    // modal dialog runs.
    int idleWork = 0;
    // Above zero: no pre-loading is started. Raised while the cursor is over the image seek bar.
    int prefetch = 0;

    static IdleSuspension& process();
};

// Adds 1 to one of the suspension counts for its lifetime.
template <int IdleSuspension::*Count>
class SuspensionScope {
public:
    SuspensionScope() { ++(IdleSuspension::process().*Count); }
    ~SuspensionScope() { --(IdleSuspension::process().*Count); }
    SuspensionScope(const SuspensionScope&) = delete;
    SuspensionScope& operator=(const SuspensionScope&) = delete;
};

// Holds idle work off for its lifetime (a modal dialog runs).
using IdleWorkSuspension = SuspensionScope<&IdleSuspension::idleWork>;

// Holds pre-loading off for its lifetime (the pointer over the image seek bar).
using PrefetchSuspension = SuspensionScope<&IdleSuspension::prefetch>;

}  // namespace tesuvo::platform
