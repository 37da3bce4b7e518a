#pragma once

#include <QString>

namespace tesuvo::platform {

// Timestamped progress lines on standard error when TESUVO_TRACE=1, for scripts, benchmarks and
// tests that watch a running program: "tesuvo-trace <milliseconds since the epoch> <event> <text>".
bool traceEnabled();
void trace(const char* event, const QString& text = {});

}  // namespace tesuvo::platform
