#include "app/CTesuvoApp.h"
#include "platform/Trace.h"

#include <QSurfaceFormat>

int main(int argc, char** argv) {
    // The view draws with OpenGL 3.3 core; the format must be set before the application exists.
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);

    tesuvo::platform::trace("startup", QStringLiteral("main"));
    tesuvo::app::CTesuvoApp app(argc, argv);
    if (!app.InitInstance()) return app.ExitInstance();
    app.exec();
    return app.ExitInstance();
}
