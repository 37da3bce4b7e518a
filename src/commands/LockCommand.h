#pragma once

namespace tesuvo::commands {

// Suspends command execution for its lifetime: while any LockCommand exists, no trigger runs its
// command list (the file-list building progress dialog holds one). Nesting is counted. The count
// is a plain integer: it is only changed and read on the GUI thread.
class LockCommand {
public:
    LockCommand();
    virtual ~LockCommand();
    LockCommand(const LockCommand&) = delete;
    LockCommand& operator=(const LockCommand&) = delete;

    // Whether some LockCommand is alive.
    static bool active();
};

}  // namespace tesuvo::commands
