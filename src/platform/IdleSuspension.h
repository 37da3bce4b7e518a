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

// Holds idle work off for its lifetime: construction adds 1 to the idle-work suspension count,
// destruction subtracts it again.
class SleepThreadUtil {
public:
    SleepThreadUtil() { ++IdleSuspension::process().idleWork; }
    ~SleepThreadUtil() { --IdleSuspension::process().idleWork; }
    SleepThreadUtil(const SleepThreadUtil&) = delete;
    SleepThreadUtil& operator=(const SleepThreadUtil&) = delete;
};

// Holds pre-loading off for its lifetime (the pointer over the image seek bar).
class PrefetchSuspension {
public:
    PrefetchSuspension() { ++IdleSuspension::process().prefetch; }
    ~PrefetchSuspension() { --IdleSuspension::process().prefetch; }
    PrefetchSuspension(const PrefetchSuspension&) = delete;
    PrefetchSuspension& operator=(const PrefetchSuspension&) = delete;
};

}  // namespace tesuvo::platform
