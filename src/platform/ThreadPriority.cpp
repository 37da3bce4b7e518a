#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tesuvo::platform {

void lowerCurrentThreadPriority() {
    // Under the normal scheduler a thread's nice value is its own: PRIO_PROCESS with a thread id
    // changes only that thread. Qt's thread priorities do nothing there.
    constexpr int kBelowNormal = 10;
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (current >= kBelowNormal) return;
    ::setpriority(PRIO_PROCESS, thread, kBelowNormal);
}

}  // namespace tesuvo::platform
