/*
 * Fills in one format and installs it as the application-wide default, which later surfaces take
 * up unless they set their own.
 */
#include "display/gpu/SurfaceFormat.h"

#include <QSurfaceFormat>

namespace tesuvo::display::gpu {

void useDeviceSurfaceFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
}

}  // namespace tesuvo::display::gpu
