/*
 * Checks the matrix and quaternion arithmetic against values worked out by hand, with no window or
 * graphics context. Points are row vectors, so a product applies its left factor first; the space
 * is left-handed and projected depth runs from 0 to 1. Most cases send a point through
 * transformCoord and compare the result within a small tolerance. The quaternion cases are
 * converted to matrices and compared with the matrix functions, so they rely on those being right.
 */
#include "display/gpu/Matrix.h"

#include <gtest/gtest.h>

#include <numbers>

namespace tesuvo::display::gpu {
namespace {

// A quarter turn carries one axis onto another, so expected coordinates are whole numbers. The
// float cosine of this angle is not exactly zero, hence the tolerance in the comparisons.
constexpr float kQuarter = std::numbers::pi_v<float> / 2;

void expectNear(const Vector3& actual, const Vector3& expected, const char* label) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << label;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << label;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << label;
}

void expectNear(const Matrix& actual, const Matrix& expected) {
    for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], 1e-5f) << i;
}

TEST(Matrix, RowVectorRotationsTurnAxesTheLeftHandedWay) {
    struct Case {
        const char* label;
        Matrix matrix;
        Vector3 in, out;
    };
    // The axis {0, 0, 2} has length 2 on purpose: it must turn like a unit axis. In the scaling
    // row, z is 2 * 0.5 = 1.
    const Case cases[] = {
        {"z: x to y", Matrix::rotationZ(kQuarter), {1, 0, 0}, {0, 1, 0}},
        {"x: y to z", Matrix::rotationX(kQuarter), {0, 1, 0}, {0, 0, 1}},
        {"y: z to x", Matrix::rotationY(kQuarter), {0, 0, 1}, {1, 0, 0}},
        {"axis z equals rotationZ",
         Matrix::rotationAxis({0, 0, 2}, kQuarter),
         {1, 0, 0},
         {0, 1, 0}},
        {"translation", Matrix::translation(1, 2, 3), {1, 1, 1}, {2, 3, 4}},
        {"scaling", Matrix::scaling(2, -1, 0.5f), {1, 1, 2}, {2, -1, 1}},
    };
    for (const Case& c : cases) expectNear(transformCoord(c.in, c.matrix), c.out, c.label);
}

TEST(Matrix, ProductAppliesTheLeftMatrixFirst) {
    // (1, 0, 0) turns to (0, 1, 0), then moves to (10, 1, 0). In the other order it moves to (11,
    // 0, 0), then turns to (0, 11, 0).
    const Matrix rotateThenMove = Matrix::rotationZ(kQuarter) * Matrix::translation(10, 0, 0);
    expectNear(transformCoord({1, 0, 0}, rotateThenMove), {10, 1, 0}, "rotate, then move");
    const Matrix moveThenRotate = Matrix::translation(10, 0, 0) * Matrix::rotationZ(kQuarter);
    expectNear(transformCoord({1, 0, 0}, moveThenRotate), {0, 11, 0}, "move, then rotate");

    Matrix inverse;
    ASSERT_TRUE(rotateThenMove.inverse(inverse));
    expectNear(rotateThenMove * inverse, Matrix::identity());
    // A zero scale flattens y, which cannot be undone, so inverse must report failure.
    EXPECT_FALSE(Matrix::scaling(1, 0, 1).inverse(inverse));
}

TEST(Matrix, ViewAndProjectionsMapDepthFromZeroToOne) {
    const Matrix view = Matrix::lookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0});
    expectNear(transformCoord({0, 0, -5}, view), {0, 0, 0}, "the eye is the origin");
    expectNear(transformCoord({0, 0, 0}, view), {0, 0, 5}, "the target lies ahead, on +z");
    expectNear(transformCoord({1, 0, 0}, view), {1, 0, 5}, "x stays to the right");

    // Depth d maps to 100/99 * (1 - 1/d): 0 at d = 1, 1 at d = 100 and about 0.909 at d = 10.
    const Matrix perspective = Matrix::perspectiveFovLH(kQuarter, 2.0f, 1, 100);
    expectNear(transformCoord({0, 0, 1}, perspective), {0, 0, 0}, "near plane");
    expectNear(transformCoord({0, 0, 100}, perspective), {0, 0, 1}, "far plane");
    // A 90-degree field of view: at depth d the top edge is at y = d.
    expectNear(transformCoord({0, 10, 10}, perspective), {0, 1, 1.0f * 100 / 99 * (1 - 1.0f / 10)},
               "top edge");
    // With aspect 2 the right edge at depth 10 is x = 20. Depth does not depend on x, so the
    // expected z comes from a point on the axis.
    expectNear(transformCoord({20, 0, 10}, perspective),
               {1, 0, transformCoord({0, 0, 10}, perspective).z}, "the aspect widens x");

    // Bottom is 600 and top is 0, so y grows downwards as in pixel coordinates.
    const Matrix ortho = Matrix::orthoOffCenterLH(0, 800, 600, 0, 0, 1);
    expectNear(transformCoord({0, 0, 0}, ortho), {-1, 1, 0}, "top-left pixel corner");
    expectNear(transformCoord({800, 600, 1}, ortho), {1, -1, 1}, "bottom-right pixel corner");
    expectNear(transformCoord({2, -3, 0.5f}, Matrix::orthoLH(4, 6, 0, 1)), {1, -1, 0.5f},
               "centred");
}

TEST(Quaternion, MatchesMatricesAndInterpolatesAlongTheShortArc) {
    const Quaternion quarterZ = Quaternion::rotationAxis({0, 0, 1}, kQuarter);
    expectNear(quarterZ.toMatrix(), Matrix::rotationZ(kQuarter));

    // "first x, then z" as quaternions and as matrices.
    const Quaternion quarterX = Quaternion::rotationAxis({1, 0, 0}, kQuarter);
    expectNear(quarterX.followedBy(quarterZ).toMatrix(),
               Matrix::rotationX(kQuarter) * Matrix::rotationZ(kQuarter));

    // A default Quaternion is the identity, so halfway to a quarter turn is 45 degrees.
    const Quaternion halfway = slerp(Quaternion(), quarterZ, 0.5f);
    expectNear(halfway.toMatrix(), Matrix::rotationZ(kQuarter / 2));
    expectNear(slerp(Quaternion(), quarterZ, 0).toMatrix(), Matrix::identity());
    expectNear(slerp(Quaternion(), quarterZ, 1).toMatrix(), quarterZ.toMatrix());
    // The same rotation written with the opposite sign still takes the short way.
    const Quaternion negated{-quarterZ.x, -quarterZ.y, -quarterZ.z, -quarterZ.w};
    // Here w is about -0.707, so the dot product with the identity is negative. Without flipping
    // one sign, the halfway point would be a turn of -135 degrees instead of 45.
    expectNear(slerp(Quaternion(), negated, 0.5f).toMatrix(), Matrix::rotationZ(kQuarter / 2));
}

}  // namespace
}  // namespace tesuvo::display::gpu
