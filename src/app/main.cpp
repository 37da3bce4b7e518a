#include "app/Application.h"
#include "app/ProgramHelp.h"
#include "display/gpu/SurfaceFormat.h"
#include "platform/Trace.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        const int handled = tesuvo::platform::runHelpOption(argv[1], tesuvo::app::programHelpPage);
        if (handled >= 0) return handled;
    }
    // The view draws with OpenGL 3.3 core; the format must be set before the application exists.
    tesuvo::display::gpu::useDeviceSurfaceFormat();
    tesuvo::platform::trace("startup", QStringLiteral("main"));
    tesuvo::app::Application app(argc, argv);
    if (!app.InitInstance()) return app.ExitInstance();
    // A failure that ends the loop (no usable OpenGL, say) gives the process its status.
    const int loopStatus = app.exec();
    const int exitStatus = app.ExitInstance();
    return loopStatus != 0 ? loopStatus : exitStatus;
}
