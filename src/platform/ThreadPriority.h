#pragma once

namespace tesuvo::platform {

// Lowers the calling thread below normal priority (a nice value of 10 for this thread only), so
// that background work such as batch thumbnail creation leaves the window responsive. Threads
// started by such a thread inherit it. Does nothing where the system refuses.
void lowerCurrentThreadPriority();

}  // namespace tesuvo::platform
