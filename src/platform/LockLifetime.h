#pragma once

#include <pthread.h>

namespace tesuvo::platform {

// Ends a standard mutex whose memory is about to go. The C++ library leaves a std::mutex's end to
// its memory and never tells the system, so a lock made later at the same address (an object on
// the stack, say) would inherit the old lock's history in the thread sanitizer's eyes and show
// lock orders that never happened. Call it from the owner's destructor, with the mutex unlocked.
template <typename Mutex>
void endLock(Mutex& mutex) {
    pthread_mutex_destroy(mutex.native_handle());
}

}  // namespace tesuvo::platform
