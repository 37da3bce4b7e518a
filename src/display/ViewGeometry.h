#pragma once

#include "display/DisplayItem.h"
#include "display/gpu/Matrix.h"
#include "platform/SettingsStore.h"

#include <vector>

namespace tesuvo::display {

// The scene's camera and the placement of the displayed images: pure math over the view
// geometry and the display items, no GL. The scene is left-handed with row vectors (x right,
// y up, z away from the viewer; p x M).

// The size of the view's client area in pixels.
struct ClientSize {
    int width = 1, height = 1;
};

// A part of the full projection window, as fractions: horizontally a..b, vertically c..d
// (measured from the bottom). The loupe draws through such a sub-window.
struct SubWindow {
    double a = 0, b = 1, c = 0, d = 1;
};

struct ViewGeometry {
    static constexpr float kResetCameraZ = -2.41421356f;  // -1 / tan(pi / 8)

    float panX = 0, panY = 0;       // world units
    float cameraZ = kResetCameraZ;  // negative distance of the camera from the image plane
    double zoom = 1;                // divides the camera distance; at least 1e-6 when drawn
    gpu::Quaternion orientation;    // rotation of the whole scene
    double fieldOfView = 45;        // vertical, degrees
    bool perspective = true;
    double aspectFactor = 1;  // horizontal stretch of every image

    // Pan, zoom, orientation, field of view and camera distance back to their reset values.
    void reset();
};

enum class Axis { X, Y, Z };

// Fit modes of ApplyFit: the values of the FitAlways setting.
enum FitMode : int {
    kFitPreserved = platform::choice::FitAlways::KeepPrevious,
    kFit = platform::choice::FitAlways::Fit,
    kFitOriginalSize = platform::choice::FitAlways::OriginalSize,
    kFitOnlyLarge = platform::choice::FitAlways::FitLargeOnly,
    kFitWidth = platform::choice::FitAlways::FitWidth,
    kFitHeight = platform::choice::FitAlways::FitHeight,
    kFitRotatingLeft = platform::choice::FitAlways::FitRotatedLeft,
    kFitRotatingRight = platform::choice::FitAlways::FitRotatedRight,
};

struct FitOptions {
    bool twinCentreIsBoundary = false;  // TwinImageFitCenterIsBoundary
    bool openLeft = false;              // OpenLeft: the first image of a pair goes right
    // The page was just turned in a fit mode: a fit that shrinks only large pictures keeps the
    // turn too, and measures the page as turned.
    bool keepTurn = false;
};

// View = R(orientation) x T(pan x, pan y, -camera z / zoom).
gpu::Matrix viewMatrix(const ViewGeometry& view);
// Perspective (near 0.01, far 100, off-centre) or orthographic (near 0, far 100), restricted to
// a sub-window of the full window.
gpu::Matrix projectionMatrix(const ViewGeometry& view, ClientSize client, SubWindow sub = {});
// World of an item = T(position) x S(scale) x T(offset) x R(item orientation).
gpu::Matrix worldMatrix(const DisplayItem& item);

// Quad size from the image size and the aspect factor: the longer side (height when equal)
// becomes 2 world units.
void computeQuadSize(DisplayItem& item, double aspectFactor);

// One item at the origin; two meet at x = 0 (the first right of it when openLeft).
void placeTwin(std::vector<DisplayItem>& items, bool openLeft);

// Screen pixels per image pixel along the quad's height with the given world, view and
// projection, for a viewport of the given size.
double magnification(const DisplayItem& item, const gpu::Matrix& world, const gpu::Matrix& view,
                     const gpu::Matrix& projection, ClientSize viewport);

// The quad shift, in world units along the item's x and y, that moves the image half a screen
// pixel left and up (0.5 / magnification image pixels), so texel centres meet pixel centres and
// a picture placed on whole pixels covers exactly those.
gpu::Vector3 halfTexelShift(const DisplayItem& item);

// Places the items for a fit mode (0..7; values outside act as 1). `preserve` keeps the
// orientation (modes 0, 1, 6, 7).
void applyFit(ViewGeometry& view, std::vector<DisplayItem>& items, int mode, bool preserve,
              ClientSize client, FitOptions options);

// The vector the fit subtracts from the pan to centre a pair of unequal widths (zero for one
// image and when the window centre is the boundary).
// A turn about a screen axis with the signs the viewer sees: positive about z is clockwise, about
// x tips the top edge towards the viewer, about y pushes the right edge away.
gpu::Quaternion screenTurn(Axis axis, double degrees);

gpu::Vector3 twinCentring(const std::vector<DisplayItem>& items, const gpu::Quaternion& orientation,
                          FitOptions options);

// The two images of a pair change sides (`before.openLeft` is the order until now). Zoom,
// rotation and the user's own pan stay; only the pair's centring follows the new order.
void swapTwinSides(ViewGeometry& view, const std::vector<DisplayItem>& items, FitOptions before);

// The window quarters: the last column (or row) of the left (top) half of a client extent. A
// cursor at or before it is in the left (top) half, so an even extent splits into equal halves
// and the middle column of an odd one counts as left (top).
int lastOfFirstHalf(int extent);

// The mode that fits a page again after the user turned it about z by `degrees` while the view
// keeps pictures fitted (FitAlways): the plain fit and the fit of large pictures refit, keeping
// the turn; other modes and other turns leave the view as it is (kFitPreserved).
int refitModeAfterTurn(int fitAlways, Axis axis, double degrees);

// Turns the scene about a fixed screen axis; degrees are taken modulo 360 (truncated towards
// zero). Positive about z turns the picture clockwise as the viewer sees it; about x the top edge
// comes towards the viewer; about y the right edge moves away.
void rotate(ViewGeometry& view, Axis axis, double degrees);

// zoom x max(factor, 0.001).
void zoomBy(ViewGeometry& view, double factor);

// Left-drag steps (dx, dy in pixels, y growing downwards).
void dragPan(ViewGeometry& view, ClientSize client, int dx, int dy);
void dragZoom(ViewGeometry& view, ClientSize client, int dy);
// A virtual trackball: the scene turns the way the cursor moves from `from` to `to`.
void dragRotate(ViewGeometry& view, ClientSize client, int fromX, int fromY, int toX, int toY);

// The loupe: its size (both sides kept equal) and rate.
struct Loupe {
    int sizeX = 150, sizeY = 150;
    double rate = 2.0;
};
// Clamps for a frame: s = min(sizeX, 2 x min(client w, h) / 3), at least 32; both sizes = s;
// rate within 0.1 .. 16. Returns s.
int clampLoupe(Loupe& loupe, ClientSize client);
// The s x s rectangle centred on the cursor, clipped to the client area (x, y from the top-left).
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};
PixelRect loupeRect(int size, int cursorX, int cursorY, ClientSize client);
// The sub-window showing `rect` shrunk by the rate around the cursor.
SubWindow loupeSubWindow(const PixelRect& rect, int cursorX, int cursorY, double rate,
                         ClientSize client);
// A loupe drag: horizontal movement grows both sizes by dx, vertical lowers the rate by dy x 0.01.
void dragLoupe(Loupe& loupe, int dx, int dy);

// The 500 ms animated view change: orientation by slerp (linear when the two are close), pan,
// camera z, zoom and each item's quad size linearly.
class ViewAnimation {
public:
    static constexpr double kDurationMs = 500;

    // Records the start (the current values) and the target values.
    void begin(const ViewGeometry& start, const std::vector<DisplayItem>& startItems,
               const ViewGeometry& target, const std::vector<DisplayItem>& targetItems);
    bool active() const { return active_; }
    // Sets the interpolated values for `elapsedMs` since begin; at or after the duration the
    // exact targets are set and the animation ends (returns false then).
    bool step(double elapsedMs, ViewGeometry& view, std::vector<DisplayItem>& items);
    // Sets the values for a fraction t of the way (clamped to 0..1), without ending.
    void stepFraction(double t, ViewGeometry& view, std::vector<DisplayItem>& items) const;
    // Ends at once with the targets set.
    void finish(ViewGeometry& view, std::vector<DisplayItem>& items);

private:
    struct ItemSize {
        double width = 0, height = 0;
    };
    bool active_ = false;
    ViewGeometry start_, target_;
    std::vector<ItemSize> startSizes_, targetSizes_;
};

}  // namespace tesuvo::display
