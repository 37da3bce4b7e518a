/*
 * Checks where pictures land on screen for a given view, window and fit mode. Most tests take one
 * path: applyFit sets up the view and the quads, placeTwin puts one or two items in position, and
 * the world, view and projection matrices carry image points to window pixels, where they are
 * compared with rectangles worked out by hand. Dragging, zooming, swapping and turning change the
 * same ViewGeometry, so the matrices have to be built again after each change. The loupe tests
 * reuse the projection with a sub-window, and the animation tests step a view and its items from a
 * start to a target.
 */
#include "display/ViewGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace tesuvo::display {
namespace {

using gpu::Matrix;
using gpu::Vector3;

// A point of an item as the viewer sees it: pixels from the top-left of the viewport, and the
// projected depth (0 near .. 1 far).
struct ScreenPoint {
    double x = 0, y = 0, depth = 0;
};

ScreenPoint project(const Vector3& point, const Matrix& worldViewProjection, ClientSize viewport) {
    // Normalised coordinates run from -1 to 1 with y upwards, while pixels run down from the top,
    // hence the flipped y. In an 800 x 600 window (0, 0) becomes pixel (400, 300) and (-1, 1)
    // becomes (0, 0).
    const Vector3 ndc = gpu::transformCoord(point, worldViewProjection);
    return {(ndc.x + 1) / 2 * viewport.width, (1 - ndc.y) / 2 * viewport.height, ndc.z};
}

Matrix worldViewProjection(const DisplayItem& item, const ViewGeometry& view, ClientSize client) {
    // Points are multiplied from the left, so the factors apply in reading order: item to world,
    // world to camera, camera to screen. Another order gives a different transform.
    return worldMatrix(item) * viewMatrix(view) * projectionMatrix(view, client);
}

struct Rect {
    double left = 0, top = 0, right = 0, bottom = 0;
};

enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

// The on-screen bounding rectangle of an item's quad, and the screen corner that the image's own
// top-left corner ended up at.
std::pair<Rect, Corner> screenRect(const DisplayItem& item, const ViewGeometry& view,
                                   ClientSize client) {
    const Matrix all = worldViewProjection(item, view, client);
    // The quad is centred on the item's own origin, so its corners lie half a width and half a
    // height away.
    const float w = float(item.quadWidth / 2), h = float(item.quadHeight / 2);
    // The rectangle starts inside out, so that the first corner replaces all four sides.
    Rect rect{1e9, 1e9, -1e9, -1e9};
    for (const Vector3& corner :
         {Vector3{-w, -h, 0}, Vector3{w, -h, 0}, Vector3{-w, h, 0}, Vector3{w, h, 0}}) {
        const ScreenPoint p = project(corner, all, client);
        rect.left = std::min(rect.left, p.x);
        rect.right = std::max(rect.right, p.x);
        rect.top = std::min(rect.top, p.y);
        rect.bottom = std::max(rect.bottom, p.y);
    }
    const ScreenPoint topLeft = project({-w, h, 0}, all, client);
    // The corner is found by asking which side is nearer, not by exact equality, which rounding
    // would upset. With a rectangle from 200 to 1400 and the point at 200, the distances are 0 and
    // 1200, so it counts as left. The answer is only meaningful for quarter turns.
    const bool left = topLeft.x - rect.left < rect.right - topLeft.x;
    const bool top = topLeft.y - rect.top < rect.bottom - topLeft.y;
    const Corner corner = top ? (left ? Corner::TopLeft : Corner::TopRight)
                              : (left ? Corner::BottomLeft : Corner::BottomRight);
    return {rect, corner};
}

void expectRect(const Rect& actual, const Rect& expected, const char* label) {
    // Half a pixel absorbs float rounding and expected edges that are not whole numbers. Tests
    // about exact pixel positions use a tighter limit of their own.
    constexpr double kPixel = 0.5;
    EXPECT_NEAR(actual.left, expected.left, kPixel) << label;
    EXPECT_NEAR(actual.top, expected.top, kPixel) << label;
    EXPECT_NEAR(actual.right, expected.right, kPixel) << label;
    EXPECT_NEAR(actual.bottom, expected.bottom, kPixel) << label;
}

DisplayItem image(int width, int height) {
    // The quad size is left alone here, so a test must call applyFit or computeQuadSize before it
    // projects the item.
    DisplayItem item;
    item.imageWidth = width;
    item.imageHeight = height;
    return item;
}

TEST(ViewGeometry, FitModesPlaceTheImageOnScreen) {
    struct Case {
        int mode;
        // Whether the fit keeps the turn the view already has or straightens the picture first.
        bool preserve;
        double turnedRightBefore;  // degrees about z before the fit
        // Stretches the picture's width against its height: with 2, a 400 x 400 image is fitted
        // like an 800 x 400 one.
        double aspectFactor;
        ClientSize client;
        int imageWidth, imageHeight;
        Rect expected;
        Corner topLeftAt;  // where the image's own top-left corner is shown
    };
    using enum Corner;
    const ClientSize wide{800, 600}, wider{1600, 900}, tall{900, 1600};
    // Worked through for the first row: 1600 x 800 in 800 x 600 scales by min(800 / 1600, 600 /
    // 800) = 0.5 to 800 x 400, leaving (600 - 400) / 2 = 100 above and below. For a turned row,
    // 600 x 800 in 1600 x 900 becomes 800 x 600, scales by 1.5 to 1200 x 900 and starts at (1600 -
    // 1200) / 2 = 200. Mode 42 stands for an unknown mode, which has to act like the plain fit.
    const Case cases[] = {
        // Fit: a wide image spans the width, a tall one the height.
        {kFit, false, 0, 1, wide, 1600, 800, {0, 100, 800, 500}, TopLeft},
        {kFitPreserved, false, 0, 1, wide, 300, 600, {250, 0, 550, 600}, TopLeft},
        {42, false, 0, 1, wide, 1600, 800, {0, 100, 800, 500}, TopLeft},
        {kFit, false, 0, 2, wide, 400, 400, {0, 100, 800, 500}, TopLeft},
        // Preserving keeps a right turn; otherwise the picture is straightened.
        {kFit, true, 90, 1, wide, 300, 600, {0, 100, 800, 500}, TopRight},
        {kFit, false, 90, 1, wide, 300, 600, {250, 0, 550, 600}, TopLeft},
        // Original size: 1:1 and centred; a larger image shows its top-right corner.
        {kFitOriginalSize, true, 90, 1, wide, 200, 100, {300, 250, 500, 350}, TopLeft},
        {kFitOriginalSize, false, 0, 1, wide, 1600, 1200, {-800, 0, 800, 1200}, TopLeft},
        // Only large: a small image 1:1, a large one fitted.
        {kFitOnlyLarge, false, 0, 1, wide, 200, 100, {300, 250, 500, 350}, TopLeft},
        {kFitOnlyLarge, false, 0, 1, wide, 1600, 800, {0, 100, 800, 500}, TopLeft},
        // Width: a tall image starts at its top edge, a flat one is centred.
        {kFitWidth, false, 0, 1, wide, 300, 600, {0, 0, 800, 1600}, TopLeft},
        {kFitWidth, false, 0, 1, wide, 1600, 400, {0, 200, 800, 400}, TopLeft},
        // Height: a very wide image shows its right end.
        {kFitHeight, false, 0, 1, wide, 4000, 500, {-4000, 0, 800, 600}, TopLeft},
        // Rotating: a portrait image in a landscape window (and the other way round) turns; a
        // square one does not.
        {kFitRotatingLeft, false, 0, 1, wider, 600, 800, {200, 0, 1400, 900}, BottomLeft},
        {kFitRotatingLeft, false, 0, 1, wider, 500, 500, {350, 0, 1250, 900}, TopLeft},
        {kFitRotatingLeft, false, 0, 1, tall, 800, 600, {0, 200, 900, 1400}, BottomLeft},
        {kFitRotatingRight, true, 0, 1, wider, 600, 800, {200, 0, 1400, 900}, TopRight},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string label = "case " + std::to_string(i) + ", mode " + std::to_string(c.mode);
        ViewGeometry view;
        view.aspectFactor = c.aspectFactor;
        rotate(view, Axis::Z, c.turnedRightBefore);
        // Leftover pan and zoom from an earlier picture: the fit must overwrite both, or each
        // expected rectangle would be shifted and four times too large.
        view.panX = 0.3f;
        view.zoom = 4;
        std::vector<DisplayItem> items{image(c.imageWidth, c.imageHeight)};
        applyFit(view, items, c.mode, c.preserve, c.client, {});
        placeTwin(items, false);
        const auto [rect, corner] = screenRect(items[0], view, c.client);
        expectRect(rect, c.expected, label.c_str());
        EXPECT_EQ(corner, c.topLeftAt) << label;
    }
}

TEST(ViewGeometry, TwinImagesMeetAtTheCentreOnlyWhenItIsTheBoundary) {
    struct Case {
        const char* label;
        int mode;
        // The first flag makes the window centre the line where the two images meet; the second
        // puts the first image on the right.
        FitOptions options;
        ClientSize client;
        Rect first, second;
    };
    // A 1000 x 1000 image first, a 500 x 1000 one second.
    const ClientSize wide{1600, 600}, tall{600, 1600};
    // Both images scale by 600 / 1000 to 600 and 300 pixels wide. With the centre as boundary the
    // shared edge sits at 800, so the pair spans 200 to 1100. Centred as a whole, its 900 pixels
    // start at (1600 - 900) / 2 = 350 and the images meet at 950.
    const Case cases[] = {
        {"boundary", kFit, {true, false}, wide, {200, 0, 800, 600}, {800, 0, 1100, 600}},
        {"boundary, open left", kFit, {true, true}, wide, {800, 0, 1400, 600}, {500, 0, 800, 600}},
        {"centred", kFit, {false, false}, wide, {350, 0, 950, 600}, {950, 0, 1250, 600}},
        {"centred, open left", kFit, {false, true}, wide, {650, 0, 1250, 600}, {350, 0, 650, 600}},
        // Turned right the first image is on top; the centring follows the turn.
        {"centred, turned", kFitRotatingRight, {}, tall, {0, 350, 600, 950}, {0, 950, 600, 1250}},
        // Side by side the pair is wider than the window, so it is fitted, not shown 1:1.
        {"only large, a pair too wide",
         kFitOnlyLarge,
         {},
         {1600, 1200},
         {0, 200.0 / 3, 3200.0 / 3, 3400.0 / 3},
         {3200.0 / 3, 200.0 / 3, 1600, 3400.0 / 3}},
    };
    for (const Case& c : cases) {
        ViewGeometry view;
        std::vector<DisplayItem> items{image(1000, 1000), image(500, 1000)};
        applyFit(view, items, c.mode, false, c.client, c.options);
        // It has to get the same openLeft as the fit, because the fit's centring already depends
        // on which side the wider image takes.
        placeTwin(items, c.options.openLeft);
        expectRect(screenRect(items[0], view, c.client).first, c.first, c.label);
        expectRect(screenRect(items[1], view, c.client).first, c.second, c.label);
    }
}

TEST(ViewGeometry, MagnificationAndHalfTexelShiftFollowTheScreen) {
    struct Case {
        const char* label;
        int mode;
        int imageWidth, imageHeight;
        double expectedMagnification;
    };
    const ClientSize client{800, 600};
    // Magnification is screen pixels per image pixel: 800 / 1600 = 0.5 for the wide image and 600
    // / 150 = 4 for the small one.
    const Case cases[] = {
        {"original size", kFitOriginalSize, 300, 200, 1},
        {"a large image fitted to the width", kFit, 1600, 800, 0.5},
        {"a small image fitted to the height", kFit, 100, 150, 4},
    };
    for (const Case& c : cases) {
        ViewGeometry view;
        std::vector<DisplayItem> items{image(c.imageWidth, c.imageHeight)};
        applyFit(view, items, c.mode, false, client, {});
        placeTwin(items, false);
        DisplayItem& item = items[0];
        const Matrix world = worldMatrix(item);
        // The result must be stored in the item before halfTexelShift is called, since that
        // function receives nothing but the item and has no other way to learn the screen scale.
        item.magnification =
            magnification(item, world, viewMatrix(view), projectionMatrix(view, client), client);
        EXPECT_NEAR(item.magnification, c.expectedMagnification, 1e-4) << c.label;

        // Whatever the magnification, the shift is half a screen pixel left and up (screen y
        // grows downwards), the way pixel-centred rasterisation needs it.
        const Matrix all = world * viewMatrix(view) * projectionMatrix(view, client);
        const ScreenPoint before = project({}, all, client);
        // Half a screen pixel is a whole image pixel at magnification 0.5 but only an eighth of
        // one at 4, so the shift differs in image terms while the distance on screen stays the
        // same.
        const ScreenPoint after = project(halfTexelShift(item), all, client);
        EXPECT_NEAR(after.x - before.x, -0.5, 1e-3) << c.label;
        EXPECT_NEAR(after.y - before.y, -0.5, 1e-3) << c.label;
    }
}

// At original size the picture lies on whole pixels wherever the window and picture sizes put
// its centre: it starts at (client - picture) / 2 in integer arithmetic, one pixel per pixel.
TEST(ViewGeometry, OriginalSizeLiesOnWholePixels) {
    struct Case {
        ClientSize client;
        int imageWidth, imageHeight;
    };
    // Odd and even sizes are mixed because a difference that is odd would put the centred picture
    // on a half pixel. For 801 - 300 = 501 the left edge has to be 250, not 250.5.
    const Case cases[] = {
        {{800, 600}, 300, 200},  {{640, 480}, 300, 200}, {{801, 601}, 300, 200},
        {{800, 600}, 301, 201},  {{801, 600}, 301, 200}, {{321, 241}, 131, 151},
        {{640, 480}, 1000, 700},  // larger: the top-right corner in view
        {{641, 481}, 1001, 701},
    };
    for (const Case& c : cases) {
        const std::string label =
            std::to_string(c.client.width) + "x" + std::to_string(c.client.height) + " " +
            std::to_string(c.imageWidth) + "x" + std::to_string(c.imageHeight);
        ViewGeometry view;
        std::vector<DisplayItem> items{image(c.imageWidth, c.imageHeight)};
        applyFit(view, items, kFitOriginalSize, false, c.client, {});
        placeTwin(items, false);
        const Rect rect = screenRect(items[0], view, c.client).first;
        // Comparing widths is enough to choose the branch, as the cases that are wider than their
        // window are also taller.
        const bool larger = c.imageWidth > c.client.width;
        const double left =
            larger ? c.client.width - c.imageWidth : (c.client.width - c.imageWidth) / 2;
        const double top = larger ? 0 : (c.client.height - c.imageHeight) / 2;
        // Far below the half pixel allowed elsewhere, because a half-pixel offset is exactly the
        // error to be caught here.
        constexpr double kExact = 2e-3;
        EXPECT_NEAR(rect.left, left, kExact) << label;
        EXPECT_NEAR(rect.top, top, kExact) << label;
        EXPECT_NEAR(rect.right - rect.left, c.imageWidth, kExact) << label;
        EXPECT_NEAR(rect.bottom - rect.top, c.imageHeight, kExact) << label;
    }
}

// A pair at original size is shown one pixel per pixel too, centred as a whole.
TEST(ViewGeometry, OriginalSizeOfAPairIsOnePixelPerPixel) {
    for (const bool openLeft : {false, true}) {
        const ClientSize client{801, 600};
        ViewGeometry view;
        // The heights differ on purpose: both images must keep their own size and not be scaled to
        // a common height.
        std::vector<DisplayItem> items{image(300, 200), image(100, 250)};
        applyFit(view, items, kFitOriginalSize, false, client, {false, openLeft});
        placeTwin(items, openLeft);
        const Rect first = screenRect(items[0], view, client).first;
        const Rect second = screenRect(items[1], view, client).first;
        EXPECT_NEAR(first.right - first.left, 300, 2e-3) << openLeft;
        EXPECT_NEAR(second.bottom - second.top, 250, 2e-3) << openLeft;
        // 400 pixels in 801: they start at 200.
        EXPECT_NEAR(std::min(first.left, second.left), 200, 2e-3) << openLeft;
        EXPECT_NEAR(std::max(first.right, second.right), 600, 2e-3) << openLeft;
        // Opening from the left only changes the order; the pair still covers 200 to 600.
        EXPECT_EQ(first.left < second.left, !openLeft);
    }
}

// Swapping the sides of a pair keeps zoom, rotation and the user's pan: the two images trade
// places and the pair stays where the user had put it.
TEST(ViewGeometry, SwappingTheSidesOfAPairKeepsTheView) {
    struct Case {
        const char* label;
        FitOptions options;
        double turnedRight;
    };
    const Case cases[] = {
        {"centred", {false, false}, 0},
        {"centred, open left", {false, true}, 0},
        {"centred, turned", {false, false}, 90},
        {"centre is the boundary", {true, false}, 0},
    };
    const ClientSize client{1600, 600};
    for (const Case& c : cases) {
        ViewGeometry view;
        std::vector<DisplayItem> items{image(1000, 1000), image(500, 1000)};
        applyFit(view, items, kFit, true, client, c.options);
        rotate(view, Axis::Z, c.turnedRight);
        // The user's own changes come after the fit, which would otherwise wipe them out.
        view.zoom = 1.5;
        view.panX += 0.25f;
        view.panY -= 0.125f;
        placeTwin(items, c.options.openLeft);
        const Rect firstBefore = screenRect(items[0], view, client).first;
        const Rect secondBefore = screenRect(items[1], view, client).first;
        const ViewGeometry before = view;

        // This call takes the options as they were before the swap and corrects the view for the
        // change. The items are then placed again with the opposite side, and both steps are
        // needed before projecting.
        swapTwinSides(view, items, c.options);
        placeTwin(items, !c.options.openLeft);
        // Compared exactly, since the swap has no reason to recompute zoom or orientation; only
        // the pan may change.
        EXPECT_EQ(view.zoom, before.zoom) << c.label;
        EXPECT_EQ(view.orientation.z, before.orientation.z) << c.label;
        EXPECT_EQ(view.orientation.w, before.orientation.w) << c.label;
        const Rect firstAfter = screenRect(items[0], view, client).first;
        const Rect secondAfter = screenRect(items[1], view, client).first;
        // The pair covers the same screen span; the images changed ends.
        const double spanBefore = std::min(firstBefore.left, secondBefore.left);
        const double spanAfter = std::min(firstAfter.left, secondAfter.left);
        // With the meeting line fixed at the window centre, images of different widths reach out
        // differently after a swap. In the fit test above the same pair covers 200 to 1100 one way
        // and 500 to 1400 the other, so equal spans can't be asked for.
        if (!c.options.twinCentreIsBoundary) {
            EXPECT_NEAR(spanAfter, spanBefore, 0.05) << c.label;
            EXPECT_NEAR(std::min(firstAfter.top, secondAfter.top),
                        std::min(firstBefore.top, secondBefore.top), 0.05)
                << c.label;
        }
        // After a quarter turn the images lie one above the other, so their order shows in the top
        // edges instead of the left ones.
        if (c.turnedRight == 0)
            EXPECT_NE(firstAfter.left < secondAfter.left, firstBefore.left < secondBefore.left)
                << c.label;
        else
            EXPECT_NE(firstAfter.top < secondAfter.top, firstBefore.top < secondBefore.top)
                << c.label;
    }
}

TEST(ViewGeometry, WindowQuartersSplitAtHalfTheSize) {
    struct Case {
        int extent, lastOfFirst;
    };
    // Even sizes: two equal halves; odd: the middle pixel counts to the first half.
    for (const Case c :
         {Case{800, 399}, Case{600, 299}, Case{2, 0}, Case{801, 400}, Case{1, 0}, Case{0, 0}}) {
        // The listed results equal (extent - 1) / 2 in integer arithmetic: 799 / 2 = 399 and 800 /
        // 2 = 400. An extent of 0 gives 0 because the division rounds towards zero.
        EXPECT_EQ(lastOfFirstHalf(c.extent), c.lastOfFirst) << c.extent;
        // For 800 the second half starts at 400 and holds 800 - 400 = 400 pixels, as many as the
        // first. An extent of 0 has no halves to compare.
        if (c.extent % 2 == 0 && c.extent > 0) {
            const int first = lastOfFirstHalf(c.extent) + 1;
            EXPECT_EQ(first, c.extent - first) << c.extent;
        }
    }
}

// The screen direction of the image's top-centre point from the window centre, in a square window
// where it starts straight up at the top edge.
TEST(ViewGeometry, RotationAboutZTurnsThePictureClockwise) {
    struct Case {
        double degrees;
        double x, y;  // normalised device coordinates, y up
    };
    // Angles past a full turn have to wrap: 450 is 360 + 90 and ends where 90 does.
    const Case cases[] = {
        {90, 1, 0}, {-90, -1, 0}, {180, 0, -1}, {450, 1, 0}, {-450, -1, 0}, {45, 0.7071, 0.7071},
    };
    // The window is square so that x and y have the same scale in normalised coordinates;
    // otherwise the angle would come out distorted.
    const ClientSize client{600, 600};
    for (const Case& c : cases) {
        ViewGeometry view;
        std::vector<DisplayItem> items{image(100, 100)};
        computeQuadSize(items[0], 1);
        rotate(view, Axis::Z, c.degrees);
        const Vector3 top =
            gpu::transformCoord({0, 1, 0}, worldViewProjection(items[0], view, client));
        // Dividing by the length leaves only the direction, so the check does not depend on how
        // large the picture is drawn.
        const double length = std::hypot(top.x, top.y);
        EXPECT_NEAR(top.x / length, c.x, 1e-4) << c.degrees;
        EXPECT_NEAR(top.y / length, c.y, 1e-4) << c.degrees;
    }
}

TEST(ViewGeometry, RotationsTurnAboutFixedScreenAxes) {
    struct Case {
        const char* label;
        std::vector<std::pair<Axis, double>> turns;
        Vector3 nearer, farther;  // points of the image
    };
    const Vector3 top{0, 1, 0}, bottom{0, -1, 0}, left{-1, 0, 0}, right{1, 0, 0};
    // The last two rows tell screen axes from image axes. A right turn carries the image's left
    // edge to the top and its bottom edge to the left. If the x axis turned along with the image,
    // the third-to-last pair of edges would still decide, and the expected left edge would not
    // come forward.
    const Case cases[] = {
        {"x: the top edge comes towards the viewer", {{Axis::X, 30}}, top, bottom},
        {"x, negative: the bottom edge comes", {{Axis::X, -30}}, bottom, top},
        {"y: the right edge moves away", {{Axis::Y, 30}}, left, right},
        {"y, negative: the right edge comes", {{Axis::Y, -30}}, right, left},
        // After a right turn the image's left edge is at the screen's top.
        {"x after a right turn", {{Axis::Z, 90}, {Axis::X, 30}}, left, right},
        {"y after a right turn", {{Axis::Z, 90}, {Axis::Y, 30}}, bottom, top},
    };
    const ClientSize client{800, 600};
    for (const Case& c : cases) {
        ViewGeometry view;
        std::vector<DisplayItem> items{image(100, 100)};
        computeQuadSize(items[0], 1);
        // The turns are applied in the listed order, which matters because rotations about
        // different axes do not commute.
        for (const auto& [axis, degrees] : c.turns) rotate(view, axis, degrees);
        const Matrix all = worldViewProjection(items[0], view, client);
        // A smaller depth is nearer. Only the order of the two points is checked, so the amount of
        // turning stays open.
        EXPECT_LT(project(c.nearer, all, client).depth, project(c.farther, all, client).depth)
            << c.label;
    }
}

TEST(ViewGeometry, DragPanMovesThePictureWithTheCursor) {
    struct Case {
        double zoom;
        float cameraZ;
        double turnedRight;
        int dx, dy;
    };
    // The rows vary zoom, camera distance and turn because a pixel's worth of pan depends on the
    // first two and must not depend on the third. A drag of (40, -25) moves the picture 40 right
    // and 25 up.
    const Case cases[] = {
        {1, ViewGeometry::kResetCameraZ, 0, 40, -25},
        {2.5, ViewGeometry::kResetCameraZ, 0, -13, 70},
        {0.5, -6, 90, 100, 100},
    };
    const ClientSize client{800, 600};
    for (const Case& c : cases) {
        ViewGeometry view;
        view.zoom = c.zoom;
        view.cameraZ = c.cameraZ;
        rotate(view, Axis::Z, c.turnedRight);
        DisplayItem item = image(100, 100);
        computeQuadSize(item, 1);
        // The point lies off the centre, yet moves by the same amount: the picture faces the
        // camera, so all of its points are at one distance.
        const Vector3 point{0.2f, -0.1f, 0};
        const ScreenPoint before = project(point, worldViewProjection(item, view, client), client);
        dragPan(view, client, c.dx, c.dy);
        const ScreenPoint after = project(point, worldViewProjection(item, view, client), client);
        EXPECT_NEAR(after.x - before.x, c.dx, 1e-2) << c.zoom;
        EXPECT_NEAR(after.y - before.y, c.dy, 1e-2) << c.zoom;
    }
}

TEST(ViewGeometry, DragUpByATenthOfTheHeightDoublesTheZoom) {
    for (const auto& [height, zoom] : {std::pair{600, 1.0}, {1000, 3.0}, {250, 0.25}}) {
        ViewGeometry view;
        view.zoom = zoom;
        // Upward movement is negative in window coordinates. The step scales with the window
        // height: 60 pixels of 600 and 25 of 250 both double the zoom, whatever it was before.
        dragZoom(view, {800, height}, -height / 10);
        EXPECT_DOUBLE_EQ(view.zoom, 2 * zoom) << height;
    }
}

TEST(ViewGeometry, ZoomFactorsBelowAThousandthCountAsAThousandth) {
    for (const auto& [factor, expected] :
         {std::pair{0.0, 0.001}, {-3.0, 0.001}, {0.0001, 0.001}, {1.1, 1.1}}) {
        ViewGeometry view;
        view.zoom = 2;
        // The lower limit applies to the factor and not to the resulting zoom, so 2 times 0 gives
        // 0.002. Without it a factor of 0 would collapse the picture and a negative one would
        // mirror it.
        zoomBy(view, factor);
        EXPECT_DOUBLE_EQ(view.zoom, 2 * expected) << factor;
    }
}

TEST(ViewGeometry, TrackballTurnsTheSceneTheWayTheCursorMoves) {
    struct Case {
        const char* label;
        int fromX, fromY, toX, toY;
        Vector3 nearer, farther;
    };
    const Vector3 top{0, 1, 0}, bottom{0, -1, 0}, left{-1, 0, 0}, right{1, 0, 0};
    // The last row starts away from the centre to show that the direction of the movement decides,
    // not the half of the window it happens in.
    const Case cases[] = {
        {"right: the right edge recedes", 400, 300, 460, 300, left, right},
        {"left: the left edge recedes", 400, 300, 330, 300, right, left},
        {"up: the top edge recedes", 400, 300, 400, 250, bottom, top},
        {"down, off the centre: the bottom edge recedes", 700, 100, 700, 180, top, bottom},
    };
    const ClientSize client{800, 600};
    for (const Case& c : cases) {
        ViewGeometry view;
        DisplayItem item = image(100, 100);
        computeQuadSize(item, 1);
        // It takes both cursor positions, old and new, in window pixels, unlike dragPan, which
        // takes only the difference.
        dragRotate(view, client, c.fromX, c.fromY, c.toX, c.toY);
        const Matrix all = worldViewProjection(item, view, client);
        EXPECT_LT(project(c.nearer, all, client).depth, project(c.farther, all, client).depth)
            << c.label;
    }
}

TEST(ViewGeometry, ResetLeavesProjectionAndAspectAlone) {
    ViewGeometry view;
    view.perspective = false;
    view.aspectFactor = 2;
    view.panX = 3;
    view.cameraZ = -9;
    view.zoom = 5;
    view.fieldOfView = 70;
    rotate(view, Axis::Y, 40);
    view.reset();
    // Comparing matrices with those of a new view covers whatever goes into the view matrix at
    // once, instead of naming each field.
    const Matrix fresh = viewMatrix(ViewGeometry{});
    const Matrix after = viewMatrix(view);
    for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(after.m[i], fresh.m[i], 1e-6) << i;
    // The field of view is reset too, but is checked by value, to 45 degrees.
    EXPECT_DOUBLE_EQ(view.fieldOfView, 45);
    EXPECT_FALSE(view.perspective);
    EXPECT_DOUBLE_EQ(view.aspectFactor, 2);
}

TEST(Loupe, ClampsSizeAndRate) {
    struct Case {
        ClientSize client;
        int size;
        double rate;
        int expectedSize;
        double expectedRate;
    };
    // The size is held between 32 and two thirds of the shorter side, the rate between 0.1 and 16.
    // For 40 x 40 two thirds would be 26, so the lower limit has to win over the upper one.
    const Case cases[] = {
        {{800, 600}, 150, 2, 150, 2},
        {{800, 600}, 1000, 2, 400, 2},  // two thirds of the shorter side
        {{600, 900}, 1000, 0.01, 400, 0.1},
        {{800, 600}, 5, 50, 32, 16},
        {{40, 40}, 150, 1, 32, 1},  // never below 32, even in a tiny window
    };
    for (const Case& c : cases) {
        // The height starts at an unrelated 77 to show that it is replaced by the clamped width,
        // which keeps the loupe square.
        Loupe loupe{c.size, 77, c.rate};
        EXPECT_EQ(clampLoupe(loupe, c.client), c.expectedSize) << c.size;
        EXPECT_EQ(loupe.sizeX, c.expectedSize) << c.size;
        EXPECT_EQ(loupe.sizeY, c.expectedSize) << c.size;
        EXPECT_DOUBLE_EQ(loupe.rate, c.expectedRate) << c.size;
    }
}

TEST(Loupe, DragGrowsTheSizeSidewaysAndChangesTheRateVertically) {
    struct Case {
        int dx, dy;
        int size;
        double rate;
    };
    // The larger movement decides what changes. With (30, 10) only the size grows, from 150 to
    // 180; with (5, -20) only the rate rises, by 0.01 per pixel from 2 to 2.2. Equal distances
    // count as vertical, so (10, 10) lowers the rate to 1.9.
    for (const Case& c : {Case{30, 10, 180, 2}, Case{-40, 0, 110, 2}, Case{5, -20, 150, 2.2},
                          Case{10, 10, 150, 1.9}}) {
        Loupe loupe;
        dragLoupe(loupe, c.dx, c.dy);
        EXPECT_EQ(loupe.sizeX, c.size) << c.dx << "," << c.dy;
        EXPECT_EQ(loupe.sizeY, c.size) << c.dx << "," << c.dy;
        EXPECT_NEAR(loupe.rate, c.rate, 1e-12) << c.dx << "," << c.dy;
    }
}

// Drawn into the loupe rectangle through its sub-window, a point appears `rate` times as far
// from the cursor as in the full view, and the cursor's point stays put.
TEST(Loupe, MagnifiesAroundTheCursor) {
    struct Case {
        const char* label;
        bool perspective;
        int cursorX, cursorY, size;
        double rate;
        Rect expectedRect;
    };
    const ClientSize client{800, 600};
    // The rectangle is centred on the cursor and cut off at the window edge: 150 pixels around
    // (10, 20) would run from -65 to 85 and from -55 to 95, leaving 0 to 85 and 0 to 95.
    const Case cases[] = {
        {"centre", true, 400, 300, 200, 2, {300, 200, 500, 400}},
        {"clipped at the top-left", true, 10, 20, 150, 4, {0, 0, 85, 95}},
        {"clipped at the bottom-right, orthographic",
         false,
         790,
         550,
         120,
         0.5,
         {730, 490, 800, 600}},
    };
    for (const Case& c : cases) {
        ViewGeometry view;
        view.perspective = c.perspective;
        view.panX = 0.2f;
        view.zoom = 1.5;
        const PixelRect rect = loupeRect(c.size, c.cursorX, c.cursorY, client);
        expectRect({double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)},
                   c.expectedRect, c.label);

        // The cursor is passed along with the rectangle because after clipping it is no longer in
        // the rectangle's middle, and the magnified view must stay anchored to it.
        const SubWindow sub = loupeSubWindow(rect, c.cursorX, c.cursorY, c.rate, client);
        const Matrix full = viewMatrix(view) * projectionMatrix(view, client);
        const Matrix loupe = viewMatrix(view) * projectionMatrix(view, client, sub);
        // The loupe is drawn into a viewport of its own size, so projected points count from the
        // rectangle's corner and need its left and top added.
        const ClientSize loupeViewport{rect.width(), rect.height()};
        for (const Vector3& point :
             {Vector3{0, 0, 0}, Vector3{0.3f, -0.2f, 0}, Vector3{-1, 1, 0}}) {
            const ScreenPoint p = project(point, full, client);
            const ScreenPoint l = project(point, loupe, loupeViewport);
            // At rate 2 with the cursor at 400, a point at 450 in the full view moves to 400 + 50
            // * 2 = 500, while a point under the cursor stays where it is.
            EXPECT_NEAR(rect.left + l.x, c.cursorX + (p.x - c.cursorX) * c.rate, 1e-2) << c.label;
            EXPECT_NEAR(rect.top + l.y, c.cursorY + (p.y - c.cursorY) * c.rate, 1e-2) << c.label;
        }
    }
}

TEST(ViewAnimation, PassesHalfwayAndEndsExactlyOnTheTarget) {
    struct Case {
        const char* label;
        double turnedRight;
        double turnShown;  // clockwise on screen, the way the animation goes
    };
    // 270 degrees clockwise ends in the same position as 90 anticlockwise, and the animation has
    // to take the shorter of the two.
    const Case cases[] = {
        {"a quarter turn", 90, 90},
        {"three quarters go the short way round", 270, -90},
        {"a small turn", 20, 20},
    };
    for (const Case& c : cases) {
        ViewGeometry start;
        std::vector<DisplayItem> startItems{image(200, 100)};
        computeQuadSize(startItems[0], 1);
        ViewGeometry target = start;
        rotate(target, Axis::Z, c.turnedRight);
        target.panX = 1;
        target.panY = -2;
        target.cameraZ = -5;
        target.zoom = 3;
        target.fieldOfView = 60;
        // The target items are a copy of the start items, so both lists match one to one and only
        // the quad sizes differ.
        std::vector<DisplayItem> targetItems = startItems;
        targetItems[0].quadWidth = 4;
        targetItems[0].quadHeight = 3;

        ViewAnimation animation;
        animation.begin(start, startItems, target, targetItems);
        ASSERT_TRUE(animation.active());
        ViewGeometry view = start;
        std::vector<DisplayItem> items = startItems;

        for (const double elapsed : {125.0, 250.0}) {
            // The argument is the total time since the start, not the time since the last step.
            // The result stays true while the animation has further to go.
            EXPECT_TRUE(animation.step(elapsed, view, items)) << c.label;
            const Vector3 up = gpu::transformCoord({0, 1, 0}, view.orientation.toMatrix());
            // The angle grows evenly over 500 milliseconds: a quarter turn shows 22.5 degrees at
            // 125 and 45 at 250. A clockwise angle a moves the up direction to (sin a, cos a).
            const double radians = c.turnShown * elapsed / 500 * std::numbers::pi / 180;
            EXPECT_NEAR(up.x, std::sin(radians), 5e-4) << c.label << " at " << elapsed;
            EXPECT_NEAR(up.y, std::cos(radians), 5e-4) << c.label << " at " << elapsed;
        }
        // The loop ended at 250 milliseconds, so these values are the means of start and target:
        // the zoom is (1 + 3) / 2 = 2, the field of view (45 + 60) / 2 = 52.5 and the quad (2 + 4)
        // / 2 = 3 wide.
        EXPECT_NEAR(view.panX, 0.5, 1e-6) << c.label;
        EXPECT_NEAR(view.panY, -1, 1e-6) << c.label;
        EXPECT_NEAR(view.cameraZ, (ViewGeometry::kResetCameraZ - 5) / 2, 1e-5) << c.label;
        EXPECT_NEAR(view.zoom, 2, 1e-12) << c.label;
        EXPECT_NEAR(view.fieldOfView, 52.5, 1e-12) << c.label;
        EXPECT_NEAR(items[0].quadWidth, 3, 1e-12) << c.label;
        EXPECT_NEAR(items[0].quadHeight, 2, 1e-12) << c.label;

        EXPECT_FALSE(animation.step(500, view, items)) << c.label;
        EXPECT_FALSE(animation.active()) << c.label;
        // Exact comparison from here on: the last step must leave the target's own values, without
        // the rounding that interpolation would bring.
        EXPECT_EQ(view.panX, target.panX) << c.label;
        EXPECT_EQ(view.panY, target.panY) << c.label;
        EXPECT_EQ(view.cameraZ, target.cameraZ) << c.label;
        EXPECT_EQ(view.zoom, target.zoom) << c.label;
        EXPECT_EQ(view.fieldOfView, target.fieldOfView) << c.label;
        // A quaternion and its negation describe the same turn, so comparing the components also
        // pins the sign, even when the short way round was taken.
        EXPECT_EQ(view.orientation.z, target.orientation.z) << c.label;
        EXPECT_EQ(view.orientation.w, target.orientation.w) << c.label;
        EXPECT_EQ(items[0].quadWidth, 4) << c.label;
        EXPECT_EQ(items[0].quadHeight, 3) << c.label;
    }
}

}  // namespace
}  // namespace tesuvo::display
