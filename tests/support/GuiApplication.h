#pragma once

#include "display/gpu/SurfaceFormat.h"

#include <QApplication>

// The one QApplication of an in-process window test, with the program's GL format. Made on first
// use, inside the test's private X server.
inline QApplication& guiApplication() {
    static int argc = 1;
    static char name[] = "tesuvo-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        tesuvo::display::gpu::useDeviceSurfaceFormat();
        return new QApplication(argc, argv);
    }();
    return *app;
}
