/*
 * Writes one flushed line per event to standard error when tracing is on.
 */
#include "platform/Trace.h"

#include <QDateTime>

#include <cstdio>

namespace tesuvo::platform {

bool traceEnabled() {
    // Read once per process; later changes to the variable have no effect.
    static const bool enabled = qgetenv("TESUVO_TRACE") == "1";
    return enabled;
}

void trace(const char* event, const QString& text) {
    if (!traceEnabled()) return;
    std::fprintf(stderr, "tesuvo-trace %lld %s %s\n",
                 static_cast<long long>(QDateTime::currentMSecsSinceEpoch()), event,
                 text.toUtf8().constData());
    std::fflush(stderr);
}

}  // namespace tesuvo::platform
