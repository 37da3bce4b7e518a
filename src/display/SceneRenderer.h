#pragma once

#include "display/DisplayItem.h"
#include "display/ImageTextures.h"
#include "display/ViewGeometry.h"
#include "display/gpu/Device.h"

#include <vector>

namespace tesuvo::display {

// Draws the images of a frame as textured quads: each item with its world matrix, its tiles in
// as few calls as their texture arrays allow, or, while a transition moves the pieces, its 64-pixel
// cells one by one. GUI thread, inside a frame.
class SceneRenderer {
public:
    explicit SceneRenderer(gpu::Device& device) : device_(device) {}

    // Draws every visible, ready item with the current view and projection. `halfPixelOffset`
    // off leaves the quads where they are (an effect that aligns texels itself).
    void drawItems(std::vector<DisplayItem>& items, bool halfPixelOffset = true);

    // The background picture: cells of the chosen pattern covering the client area from the
    // top-left corner, replacing what is below. Pattern 0 the picture's own size, 1 the client
    // width, 2 the client height.
    void drawBackgroundImage(const ImageTextures& picture, int pattern, ClientSize client,
                             uint32_t backgroundArgb);

    // A filled rectangle (pre-transformed) in ARGB, without texture.
    void fillRect(const PixelRect& rect, uint32_t argb);
    // A closed outline of a rectangle.
    void outlineRect(const PixelRect& rect, uint32_t argb);
    // A filled rectangle whose colour runs from `topArgb` at its top to `bottomArgb` at its
    // bottom.
    void fillGradient(const PixelRect& rect, uint32_t topArgb, uint32_t bottomArgb);
    // Connected lines through the points, each point with its own colour (pixel coordinates).
    struct LinePoint {
        int x = 0, y = 0;
        uint32_t argb = 0;
    };
    void drawLineStrip(const std::vector<LinePoint>& points);
    // Filled triangles, three points each (pixel coordinates, each point with its colour).
    void fillTriangles(const std::vector<LinePoint>& corners);
    // A picture's tiles stretched over a rectangle of the client (pre-transformed), in `argb`.
    void drawPicture(const ImageTextures& picture, float left, float top, float right, float bottom,
                     uint32_t argb);

private:
    void drawTiles(const DisplayItem& item, const gpu::Vector3& shift, uint32_t color);
    void drawCells(const DisplayItem& item, const gpu::Vector3& shift, uint32_t color);

    gpu::Device& device_;
};

}  // namespace tesuvo::display
