#include "app/CTesuvoApp.h"
#include "display/gpu/SurfaceFormat.h"
#include "platform/Trace.h"

int main(int argc, char** argv) {
    // The view draws with OpenGL 3.3 core; the format must be set before the application exists.
    tesuvo::display::gpu::useDeviceSurfaceFormat();
    tesuvo::platform::trace("startup", QStringLiteral("main"));
    tesuvo::app::CTesuvoApp app(argc, argv);
    if (!app.InitInstance()) return app.ExitInstance();
    app.exec();
    return app.ExitInstance();
}
