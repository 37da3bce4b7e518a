#pragma once

#include <QCoreApplication>

// The one QCoreApplication of a unit test that needs an event loop (sockets, processes, timers).
// Made on first use; a test binary that already has an application keeps it.
inline void ensureCoreApplication() {
    static int argc = 1;
    static char name[] = "tesuvo-unit-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}
