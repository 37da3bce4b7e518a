#pragma once

#include "platform/DynamicLibrary.h"

#include <thread>

namespace tesuvo::platform {

// Loads, on a thread of its own, what the first window needs at once and takes long to load: the
// Mesa GL driver (with its code generator, some 60 ms of relocations) and the font
// configuration. The GUI thread meanwhile makes the application, reads the settings and starts
// the first decode; when it creates the GL context the driver is already in the process and the
// loader hands out the same object. Nothing here is required: a driver that is not found or not
// wanted is simply not loaded early.
//
// Made at the top of main, before the application; the destructor waits for the thread and lets
// go of the references it took (the GL library holds its own).
class StartupWarmup {
public:
    StartupWarmup();
    ~StartupWarmup();
    StartupWarmup(const StartupWarmup&) = delete;
    StartupWarmup& operator=(const StartupWarmup&) = delete;

    // The driver file the warm-up loads, or "" when it loads none: Mesa's software driver (the
    // Mesa drivers of a system are one shared file), next to the loaded GL dispatch library or in
    // the first folder of LIBGL_DRIVERS_PATH; none on a system running the NVIDIA driver.
    static QString mesaDriverPath();

private:
    void run();

    DynamicLibrary driver_;
    DynamicLibrary fonts_;
    std::thread thread_;
};

}  // namespace tesuvo::platform
