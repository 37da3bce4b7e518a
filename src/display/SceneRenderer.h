#pragma once

#include "display/BaseTextureDescription.h"
#include "display/DisplayItem.h"
#include "display/ImageTextures.h"
#include "display/ViewGeometry.h"
#include "display/gpu/Device.h"

#include <vector>

namespace tesuvo::display {

// How the pictures of a frame look: drawn through a filter effect, or combined with a base
// texture in the second texture stage (a base texture leaves the effect out).
struct SceneLooks {
    const gpu::EffectProgram* effect = nullptr;
    bool halfPixelOffset = true;  // off: the effect aligns texels itself
    const gpu::Texture* baseTexture = nullptr;
    int basePictureWidth = 0, basePictureHeight = 0;  // the part of the texture the picture fills
    BaseTextureConfig base;
};

// The base texture's coordinates (s, t; t running down from the top of the base picture) at a
// point of a picture: (x, y) in texels from its bottom-left corner, of `width` x `height` texels,
// drawn on a quad `quadWidth` x `quadHeight`. The picture spans u0..u1 across and v0..v1 down the
// longer side; the shorter side shows the matching part, so the grain stays square; then the
// coordinates are scaled to the part of the texture (`textureWidth` x `textureHeight`) the base
// picture fills.
std::array<float, 2> baseTextureCoord(const SceneLooks& looks, double x, double y, int width,
                                      int height, double quadWidth, double quadHeight,
                                      int textureWidth, int textureHeight);

// Draws the images of a frame as textured quads: each item with its world matrix, its tiles in
// as few calls as their texture arrays allow, or, while a transition moves the pieces, its 64-pixel
// cells one by one. GUI thread, inside a frame.
class SceneRenderer {
public:
    explicit SceneRenderer(gpu::Device& device) : device_(device) {}
    SceneRenderer(gpu::Device& device, const SceneLooks& looks) : device_(device), looks_(looks) {}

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
    // The looks' stage set-up for one item, and what undoes it.
    void beginLooks(const DisplayItem& item);
    void endLooks();
    // Stage 1 coordinates for a vertex at picture texel (x, y), when a base texture is in use.
    void setBaseCoord(gpu::Vertex& vertex, const DisplayItem& item, double x, double y) const;

    gpu::Device& device_;
    SceneLooks looks_;
};

}  // namespace tesuvo::display
