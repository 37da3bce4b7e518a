#include "display/ViewGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tesuvo::display {

using gpu::Matrix;
using gpu::Quaternion;
using gpu::Vector3;

namespace {

constexpr double kPi = std::numbers::pi;

double radians(double degrees) {
    return degrees * kPi / 180;
}

// Client width / height; a zero height would otherwise make every projection infinite.
double clientAspect(ClientSize client) {
    const double height = client.height < 1e-12 ? 1.0 : double(client.height);
    return client.width / height;
}

double tanHalfFov(const ViewGeometry& view) {
    return std::tan(radians(view.fieldOfView) / 2);
}

// A turn about a screen axis with the signs the viewer expects: positive about z is clockwise
// on screen, about x tips the top edge towards the viewer, about y pushes the right edge away.
// Each of these is the opposite of the left-handed matrix rotation about the same axis.
Quaternion screenRotation(Axis axis, double degrees) {
    const Vector3 unit = axis == Axis::X   ? Vector3{1, 0, 0}
                         : axis == Axis::Y ? Vector3{0, 1, 0}
                                           : Vector3{0, 0, 1};
    return Quaternion::rotationAxis(unit, float(-radians(degrees)));
}

// A cursor position on the trackball: a sphere of radius 1 (the half of the shorter client side)
// facing the viewer, continued outside by a hyperbolic sheet so the mapping has no seam.
Vector3 trackballPoint(ClientSize client, int x, int y) {
    const double radius = std::max(1, std::min(client.width, client.height)) / 2.0;
    const double px = (x - client.width / 2.0) / radius;
    const double py = (client.height / 2.0 - y) / radius;
    const double d2 = px * px + py * py;
    // The front of the sphere is towards the viewer: negative z.
    const double pz = d2 <= 0.5 ? -std::sqrt(1 - d2) : -0.5 / std::sqrt(d2);
    return Vector3{float(px), float(py), float(pz)}.normalized();
}

// One image pixel per screen pixel only looks right when the picture's edges lie on pixel edges
// too; centring puts them half a pixel off when the window and the picture differ by an odd
// number of pixels. Moves the pan by that half pixel, left and up, so the picture starts at
// (client - picture) / 2 in integer arithmetic. The first item decides (the pair's widths are
// whole pixels, so its partner follows). `s` is the world size of a pixel; the view is not turned.
void snapToPixels(ViewGeometry& view, const std::vector<DisplayItem>& items, ClientSize client,
                  FitOptions options, double s) {
    if (items.empty() || s <= 0) return;
    const DisplayItem& first = items[0];
    double centreX = 0;  // the first item's position as placeTwin sets it
    if (items.size() == 2) centreX = (options.openLeft ? 0.5 : -0.5) * first.quadWidth;
    const double left = client.width / 2.0 + (view.panX + centreX - first.quadWidth / 2) / s;
    const double top = client.height / 2.0 - (view.panY + first.quadHeight / 2) / s;
    // Nearest whole pixel, a half going to the lower one; the tolerance absorbs float rounding.
    constexpr double kTolerance = 1e-3;
    const double snappedLeft = std::ceil(left - 0.5 - kTolerance);
    const double snappedTop = std::ceil(top - 0.5 - kTolerance);
    view.panX += float((snappedLeft - left) * s);
    view.panY -= float((snappedTop - top) * s);
}

}  // namespace

gpu::Quaternion screenTurn(Axis axis, double degrees) {
    return screenRotation(axis, degrees);
}

void ViewGeometry::reset() {
    panX = 0;
    panY = 0;
    cameraZ = float(-1 / std::tan(kPi / 8));
    zoom = 1;
    orientation = {};
    fieldOfView = 45;
}

Matrix viewMatrix(const ViewGeometry& view) {
    const double zoom = std::max(view.zoom, 1e-6);
    return view.orientation.toMatrix() *
           Matrix::translation(view.panX, view.panY, float(-view.cameraZ / zoom));
}

Matrix projectionMatrix(const ViewGeometry& view, ClientSize client, SubWindow sub) {
    const double aspect = clientAspect(client);
    double left, right, bottom, top;
    if (view.perspective) {
        const double f = 0.01 * tanHalfFov(view);
        left = -f * aspect, right = f * aspect, bottom = -f, top = f;
    } else {
        const double zoom = std::max(view.zoom, 1e-6);
        left = -aspect / zoom, right = aspect / zoom, bottom = -1 / zoom, top = 1 / zoom;
    }
    const double width = right - left, height = top - bottom;
    const float subLeft = float(left + width * sub.a), subRight = float(left + width * sub.b);
    const float subBottom = float(bottom + height * sub.c), subTop = float(bottom + height * sub.d);
    if (view.perspective)
        return Matrix::perspectiveOffCenterLH(subLeft, subRight, subBottom, subTop, 0.01f, 100);
    return Matrix::orthoOffCenterLH(subLeft, subRight, subBottom, subTop, 0, 100);
}

Matrix worldMatrix(const DisplayItem& item) {
    return Matrix::translation(item.position[0], item.position[1], item.position[2]) *
           Matrix::scaling(item.scale[0], item.scale[1], item.scale[2]) *
           Matrix::translation(item.offset[0], item.offset[1], item.offset[2]) *
           item.orientation.toMatrix();
}

void computeQuadSize(DisplayItem& item, double aspectFactor) {
    if (item.imageWidth <= 0 || item.imageHeight <= 0) {
        item.quadWidth = item.quadHeight = 0;
        return;
    }
    const double w = item.imageWidth, h = item.imageHeight;
    if (h < w) {
        item.quadWidth = 2;
        item.quadHeight = 2 * h / w / aspectFactor;
    } else {
        item.quadHeight = 2;
        item.quadWidth = aspectFactor * 2 * w / h;
    }
}

void placeTwin(std::vector<DisplayItem>& items, bool openLeft) {
    for (DisplayItem& item : items) item.position = {0, 0, 0};
    if (items.size() != 2) return;
    // The pair meets at x = 0 like an open book; openLeft puts the first image on the right.
    const float side = openLeft ? 1.0f : -1.0f;
    items[0].position[0] = side * float(items[0].quadWidth / 2);
    items[1].position[0] = -side * float(items[1].quadWidth / 2);
}

double magnification(const DisplayItem& item, const Matrix& world, const Matrix& view,
                     const Matrix& projection, ClientSize viewport) {
    if (item.imageHeight <= 0) return 0;
    const Matrix all = world * view * projection;
    const float half = float(item.quadHeight / 2);
    const Vector3 bottom = gpu::transformCoord({0, -half, 0}, all);
    const Vector3 top = gpu::transformCoord({0, half, 0}, all);
    const double dx = (top.x - bottom.x) / 2 * viewport.width;
    const double dy = (top.y - bottom.y) / 2 * viewport.height;
    return std::sqrt(dx * dx + dy * dy) / item.imageHeight;
}

Vector3 halfTexelShift(const DisplayItem& item) {
    if (item.magnification <= 0 || item.imageWidth <= 0 || item.imageHeight <= 0) return {};
    // Half a screen pixel left and up (screen rows grow downwards, world y grows upwards): the
    // quad's edges then lie half a pixel before the first pixel centres they cover, so a picture
    // placed on whole pixels covers exactly those pixels and each texel centre meets a pixel
    // centre. Moving down instead would also meet the centres, but one row lower.
    const double pixels = 0.5 / item.magnification;
    return {float(-pixels * item.quadWidth / item.imageWidth),
            float(pixels * item.quadHeight / item.imageHeight), 0};
}

Vector3 twinCentring(const std::vector<DisplayItem>& items, const Quaternion& orientation,
                     FitOptions options) {
    if (items.size() != 2 || options.twinCentreIsBoundary) return {};
    // The pair meets at x = 0; its middle lies half the difference of the widths to one side.
    double a = items[0].quadWidth, b = -items[1].quadWidth;
    if (!options.openLeft) a = -a, b = -b;
    return gpu::transformCoord({float((a + b) / 2), 0, 0}, orientation.toMatrix());
}

void swapTwinSides(ViewGeometry& view, const std::vector<DisplayItem>& items, FitOptions before) {
    FitOptions after = before;
    after.openLeft = !before.openLeft;
    // The pan holds the pair's centring plus the user's own moves; only the centring changes.
    const Vector3 old = twinCentring(items, view.orientation, before);
    const Vector3 now = twinCentring(items, view.orientation, after);
    view.panX += old.x - now.x;
    view.panY += old.y - now.y;
}

int lastOfFirstHalf(int extent) {
    return std::max(0, extent - 1) / 2;
}

int refitModeAfterTurn(int fitAlways, Axis axis, double degrees) {
    if (axis != Axis::Z || std::fmod(std::fabs(degrees), 90.0) != 0 || degrees == 0)
        return kFitPreserved;
    return fitAlways == kFit || fitAlways == kFitOnlyLarge ? fitAlways : kFitPreserved;
}

void applyFit(ViewGeometry& view, std::vector<DisplayItem>& items, int mode, bool preserve,
              ClientSize client, FitOptions options) {
    if (mode <= kFitPreserved || mode > kFitRotatingRight) mode = kFit;
    // Only a plain fit (or the rotating ones) can keep the current direction.
    const bool alwaysReset = mode == kFitOriginalSize ||
                             (mode == kFitOnlyLarge && !options.keepTurn) || mode == kFitWidth ||
                             mode == kFitHeight;
    if (!preserve || alwaysReset) {
        view.reset();
    } else {
        view.panX = view.panY = 0;
    }

    for (DisplayItem& item : items) computeQuadSize(item, view.aspectFactor);
    view.zoom = 1;
    if (items.empty()) return;

    // The extent of everything shown: a pair side by side, or with the centre as the boundary
    // twice the wider one so each half of the window holds one image.
    double totalWidth = items[0].quadWidth, totalHeight = items[0].quadHeight;
    for (size_t i = 1; i < items.size(); ++i) {
        totalWidth = options.twinCentreIsBoundary ? std::max(totalWidth, items[i].quadWidth)
                                                  : totalWidth + items[i].quadWidth;
        totalHeight = std::max(totalHeight, items[i].quadHeight);
    }
    if (options.twinCentreIsBoundary && items.size() == 2) totalWidth *= 2;

    const bool landscapeClient = client.width > client.height;
    if (mode == kFitRotatingLeft || mode == kFitRotatingRight) {
        view.reset();
        // Turn when the picture's long side lies across the window's long side.
        if ((landscapeClient && totalWidth < totalHeight) ||
            (!landscapeClient && totalHeight < totalWidth)) {
            view.orientation = screenRotation(Axis::Z, mode == kFitRotatingLeft ? -90 : 90);
        }
    }

    // Move the camera so that the corner that needs the longest distance just touches the edge.
    const double aspect = clientAspect(client);
    const double tangent = tanHalfFov(view);
    if (totalWidth > 0 || totalHeight > 0) {
        const Matrix viewTransform = viewMatrix(view);
        double nearest = std::numeric_limits<double>::infinity();
        for (int corner = 0; corner < 4; ++corner) {
            const Vector3 p =
                gpu::transformCoord({float((corner & 1 ? 0.5 : -0.5) * totalWidth),
                                     float((corner & 2 ? 0.5 : -0.5) * totalHeight), 0},
                                    viewTransform);
            if (mode != kFitHeight)
                nearest = std::min(nearest, p.z - std::fabs(p.x / aspect) / tangent);
            if (mode != kFitWidth) nearest = std::min(nearest, p.z - std::fabs(p.y) / tangent);
        }
        view.cameraZ += float(nearest);
    }

    bool originalSize = mode == kFitOriginalSize;
    if (mode == kFitOnlyLarge) {
        int widest = 0, highest = 0;
        for (const DisplayItem& item : items) {
            widest = std::max(widest, item.imageWidth);
            highest = std::max(highest, item.imageHeight);
        }
        if (items.size() > 1) widest *= 2;
        // A page lying on its side fills the window with its width upright.
        const Vector3 across = gpu::transformCoord({1, 0, 0}, view.orientation.toMatrix());
        if (std::fabs(across.y) > std::fabs(across.x)) std::swap(widest, highest);
        originalSize = widest <= client.width && highest <= client.height;
    }
    // The world size of one screen pixel in the image plane. The fit made the whole page span
    // the window in its limiting direction, so this holds for a pair as well as for one image.
    const double clientWidth = std::max(1, client.width);
    const double clientHeight = std::max(1, client.height);
    const double s = 2 * tangent * std::fabs(double(view.cameraZ)) / clientHeight;
    if (originalSize) {
        for (DisplayItem& item : items) {
            item.quadWidth = item.imageWidth * s;
            item.quadHeight = item.imageHeight * s;
            if (items.size() == 1) {
                // A picture larger than the window starts with its top-right corner in view.
                if (item.imageWidth > client.width)
                    view.panX = float((clientWidth * s - item.quadWidth) / 2);
                if (item.imageHeight > client.height)
                    view.panY = float((clientHeight * s - item.quadHeight) / 2);
            }
        }
    }

    if (mode == kFitWidth) {
        // A picture taller than the window starts with its top edge at the window's top.
        const double visibleHalf = std::fabs(tangent * view.cameraZ);
        if (visibleHalf < totalHeight / 2) view.panY = float(visibleHalf - totalHeight / 2);
    } else if (mode == kFitHeight) {
        // A picture wider than the window starts with its right end at the window's right.
        const double visibleHalf = std::fabs(view.cameraZ * aspect * tangent);
        if (visibleHalf < totalWidth / 2) view.panX = float(visibleHalf - totalWidth / 2);
    }

    // The pair meets at x = 0; shift it so its middle is on the screen's centre instead.
    const Vector3 middle = twinCentring(items, view.orientation, options);
    view.panX -= middle.x;
    view.panY -= middle.y;

    if (originalSize) snapToPixels(view, items, client, options, s);
}

void rotate(ViewGeometry& view, Axis axis, double degrees) {
    const double turn = std::fmod(degrees, 360.0);
    view.orientation = view.orientation.followedBy(screenRotation(axis, turn)).normalized();
}

void zoomBy(ViewGeometry& view, double factor) {
    view.zoom *= std::max(factor, 0.001);
}

void dragPan(ViewGeometry& view, ClientSize client, int dx, int dy) {
    // The world size of one pixel in the image plane, so the picture follows the cursor.
    const double width = std::max(1, client.width), height = std::max(1, client.height);
    const double tangent = tanHalfFov(view);
    const double zoom = std::max(view.zoom, 1e-6);
    view.panX +=
        float(std::fabs(tangent * (width / height) * view.cameraZ) * 2 / zoom * (dx / width));
    view.panY += float(std::fabs(tangent * view.cameraZ) * 2 / zoom * (-dy / height));
}

void dragZoom(ViewGeometry& view, ClientSize client, int dy) {
    const double height = std::max(1, client.height);
    view.zoom *= 1 - dy / height * 10;
}

void dragRotate(ViewGeometry& view, ClientSize client, int fromX, int fromY, int toX, int toY) {
    const Vector3 from = trackballPoint(client, fromX, fromY);
    const Vector3 to = trackballPoint(client, toX, toY);
    const Vector3 axis = gpu::cross(from, to);
    const float sine = axis.length();
    if (sine < 1e-7f) return;
    // A rotation about from x to by the angle between them carries `from` onto `to`.
    const float angle = std::atan2(sine, gpu::dot(from, to));
    view.orientation =
        view.orientation.followedBy(Quaternion::rotationAxis(axis, angle)).normalized();
}

int clampLoupe(Loupe& loupe, ClientSize client) {
    const int size =
        std::max(32, std::min(loupe.sizeX, 2 * std::min(client.width, client.height) / 3));
    loupe.sizeX = loupe.sizeY = size;
    loupe.rate = std::clamp(loupe.rate, 0.1, 16.0);
    return size;
}

PixelRect loupeRect(int size, int cursorX, int cursorY, ClientSize client) {
    PixelRect rect;
    rect.left = std::max(0, cursorX - size / 2);
    rect.top = std::max(0, cursorY - size / 2);
    rect.right = std::min(client.width, cursorX - size / 2 + size);
    rect.bottom = std::min(client.height, cursorY - size / 2 + size);
    return rect;
}

SubWindow loupeSubWindow(const PixelRect& rect, int cursorX, int cursorY, double rate,
                         ClientSize client) {
    const double width = std::max(1, client.width), height = std::max(1, client.height);
    const double cx = cursorX, cy = height - cursorY;  // vertical measured from the bottom
    const double rectBottom = height - rect.bottom, rectTop = height - rect.top;
    SubWindow sub;
    sub.a = (cx + (rect.left - cx) / rate) / width;
    sub.b = (cx + (rect.right - cx) / rate) / width;
    sub.c = (cy + (rectBottom - cy) / rate) / height;
    sub.d = (cy + (rectTop - cy) / rate) / height;
    return sub;
}

void dragLoupe(Loupe& loupe, int dx, int dy) {
    if (std::abs(dx) > std::abs(dy)) {
        loupe.sizeX += dx;
        loupe.sizeY += dx;
    } else {
        loupe.rate -= dy * 0.01;
    }
}

namespace {

template <typename T>
T lerp(T a, T b, double t) {
    return T(a + (b - a) * t);
}

}  // namespace

void ViewAnimation::begin(const ViewGeometry& start, const std::vector<DisplayItem>& startItems,
                          const ViewGeometry& target, const std::vector<DisplayItem>& targetItems) {
    start_ = start;
    target_ = target;
    startSizes_.clear();
    targetSizes_.clear();
    for (const DisplayItem& item : startItems)
        startSizes_.push_back({item.quadWidth, item.quadHeight});
    for (const DisplayItem& item : targetItems)
        targetSizes_.push_back({item.quadWidth, item.quadHeight});
    active_ = true;
}

bool ViewAnimation::step(double elapsedMs, ViewGeometry& view, std::vector<DisplayItem>& items) {
    if (!active_) return false;
    if (elapsedMs >= kDurationMs) {
        finish(view, items);
        return false;
    }
    stepFraction(elapsedMs / kDurationMs, view, items);
    return true;
}

void ViewAnimation::stepFraction(double t, ViewGeometry& view,
                                 std::vector<DisplayItem>& items) const {
    t = std::clamp(t, 0.0, 1.0);
    // Close orientations (cosine 0.95 and more) blend component-wise, which is steadier there.
    view.orientation = gpu::slerp(start_.orientation, target_.orientation, t, 0.95);
    view.panX = lerp(start_.panX, target_.panX, t);
    view.panY = lerp(start_.panY, target_.panY, t);
    view.cameraZ = lerp(start_.cameraZ, target_.cameraZ, t);
    view.zoom = lerp(start_.zoom, target_.zoom, t);
    view.fieldOfView = lerp(start_.fieldOfView, target_.fieldOfView, t);
    const size_t count = std::min({items.size(), startSizes_.size(), targetSizes_.size()});
    for (size_t i = 0; i < count; ++i) {
        items[i].quadWidth = lerp(startSizes_[i].width, targetSizes_[i].width, t);
        items[i].quadHeight = lerp(startSizes_[i].height, targetSizes_[i].height, t);
    }
}

void ViewAnimation::finish(ViewGeometry& view, std::vector<DisplayItem>& items) {
    if (!active_) return;
    view.orientation = target_.orientation;
    view.panX = target_.panX;
    view.panY = target_.panY;
    view.cameraZ = target_.cameraZ;
    view.zoom = target_.zoom;
    view.fieldOfView = target_.fieldOfView;
    const size_t count = std::min(items.size(), targetSizes_.size());
    for (size_t i = 0; i < count; ++i) {
        items[i].quadWidth = targetSizes_[i].width;
        items[i].quadHeight = targetSizes_[i].height;
    }
    active_ = false;
}

}  // namespace tesuvo::display
