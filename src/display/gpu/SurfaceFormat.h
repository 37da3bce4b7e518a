#pragma once

namespace tesuvo::display::gpu {

// Makes OpenGL 3.3 core with a 24-bit depth buffer the default of every GL surface. Must run
// before the application object exists.
void useDeviceSurfaceFormat();

}  // namespace tesuvo::display::gpu
