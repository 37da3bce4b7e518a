/*
 * Builds the scene's transforms, inverts and combines them, and applies them to points. Since
 * points are rows, the images of the axes stand in rows 0 to 2 and translation in row 3; the
 * perspective matrices also fill column 3, so that w carries the depth. Rotations about a free
 * axis pass through a quaternion, and the quaternion code uses the same sense of rotation as the
 * matrices. Degenerate input is handled case by case: inversion reports it, while normalising
 * returns a default value.
 */
#include "display/gpu/Matrix.h"

#include <algorithm>

namespace tesuvo::display::gpu {

Matrix Matrix::identity() {
    Matrix result;
    for (int i = 0; i < 4; ++i) result.at(i, i) = 1;
    return result;
}

Matrix Matrix::translation(float x, float y, float z) {
    Matrix result = identity();
    result.at(3, 0) = x;
    result.at(3, 1) = y;
    result.at(3, 2) = z;
    return result;
}

Matrix Matrix::scaling(float x, float y, float z) {
    Matrix result = identity();
    result.at(0, 0) = x;
    result.at(1, 1) = y;
    result.at(2, 2) = z;
    return result;
}

// Turns y towards z: at 90 degrees row 1 is (0, 0, 1), so the point (0, 1, 0) lands on (0, 0, 1).
Matrix Matrix::rotationX(float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    Matrix result = identity();
    result.at(1, 1) = c;
    result.at(1, 2) = s;
    result.at(2, 1) = -s;
    result.at(2, 2) = c;
    return result;
}

// The signs sit the other way round than in the X and Z rotations because this one turns z towards
// x: at 90 degrees (0, 0, 1) becomes (1, 0, 0).
Matrix Matrix::rotationY(float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    Matrix result = identity();
    result.at(0, 0) = c;
    result.at(0, 2) = -s;
    result.at(2, 0) = s;
    result.at(2, 2) = c;
    return result;
}

Matrix Matrix::rotationZ(float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    Matrix result = identity();
    result.at(0, 0) = c;
    result.at(0, 1) = s;
    result.at(1, 0) = -s;
    result.at(1, 1) = c;
    return result;
}

// An axis of length zero yields a quaternion without a vector part, which toMatrix turns into the
// identity.
Matrix Matrix::rotationAxis(const Vector3& axis, float radians) {
    return Quaternion::rotationAxis(axis, radians).toMatrix();
}

// The view axes go into columns, so each output coordinate is a dot product with one axis, and row
// 3 brings the eye to the origin. With the eye at (0, 0, -5) looking at the origin, the origin
// gets depth 5. `up` must not be parallel to the viewing direction: the cross product would vanish
// and x and y would collapse to zero.
Matrix Matrix::lookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up) {
    const Vector3 zAxis = (at - eye).normalized();
    const Vector3 xAxis = cross(up, zAxis).normalized();
    const Vector3 yAxis = cross(zAxis, xAxis);
    Matrix result = identity();
    const Vector3 axes[3] = {xAxis, yAxis, zAxis};
    for (int column = 0; column < 3; ++column) {
        result.at(0, column) = axes[column].x;
        result.at(1, column) = axes[column].y;
        result.at(2, column) = axes[column].z;
        result.at(3, column) = -dot(axes[column], eye);
    }
    return result;
}

Matrix Matrix::perspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
    const float yScale = 1.0f / std::tan(fovY / 2);
    // Starts from zeros, not the identity, because element (3, 3) must stay 0 for w to equal z.
    // With near 1 and far 11 the depth terms are 1.1 and -1.1: z = 1 gives 0 / 1 = 0, and z = 11
    // gives 11 / 11 = 1.
    Matrix result;
    result.at(0, 0) = yScale / aspect;
    result.at(1, 1) = yScale;
    result.at(2, 2) = zFar / (zFar - zNear);
    result.at(2, 3) = 1;
    result.at(3, 2) = -zNear * zFar / (zFar - zNear);
    return result;
}

Matrix Matrix::orthoLH(float width, float height, float zNear, float zFar) {
    Matrix result = identity();
    result.at(0, 0) = 2 / width;
    result.at(1, 1) = 2 / height;
    result.at(2, 2) = 1 / (zFar - zNear);
    result.at(3, 2) = zNear / (zNear - zFar);
    return result;
}

Matrix Matrix::orthoOffCenterLH(float left, float right, float bottom, float top, float zNear,
                                float zFar) {
    Matrix result = identity();
    result.at(0, 0) = 2 / (right - left);
    result.at(1, 1) = 2 / (top - bottom);
    result.at(2, 2) = 1 / (zFar - zNear);
    result.at(3, 0) = (left + right) / (left - right);
    result.at(3, 1) = (top + bottom) / (bottom - top);
    result.at(3, 2) = zNear / (zNear - zFar);
    return result;
}

Matrix Matrix::perspectiveOffCenterLH(float left, float right, float bottom, float top, float zNear,
                                      float zFar) {
    Matrix result;
    result.at(0, 0) = 2 * zNear / (right - left);
    result.at(1, 1) = 2 * zNear / (top - bottom);
    // The window's offset stands in row 2, not row 3, so it grows with z and is constant again
    // after the division by w. With left -1, right 3 and near 1, x = 3 on the near plane gives 1.5
    // - 0.5 = 1.
    result.at(2, 0) = (left + right) / (left - right);
    result.at(2, 1) = (top + bottom) / (bottom - top);
    result.at(2, 2) = zFar / (zFar - zNear);
    result.at(2, 3) = 1;
    result.at(3, 2) = zNear * zFar / (zNear - zFar);
    return result;
}

Matrix Matrix::operator*(const Matrix& other) const {
    Matrix result;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += at(row, k) * other.at(k, column);
            result.at(row, column) = sum;
        }
    return result;
}

// Works on a copy in double and writes `out` only at the end, so `out` may be this same matrix and
// keeps its old values when the result is false.
bool Matrix::inverse(Matrix& out) const {
    // Gauss-Jordan elimination with partial pivoting on [M | I].
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) a[r][c] = c < 4 ? at(r, c) : (c - 4 == r ? 1.0 : 0.0);
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        for (int r = column + 1; r < 4; ++r)
            if (std::fabs(a[r][column]) > std::fabs(a[pivot][column])) pivot = r;
        // The limit is absolute, not relative to the size of the elements, so a matrix with
        // extremely small scales also counts as singular.
        if (std::fabs(a[pivot][column]) < 1e-12) return false;
        if (pivot != column)
            for (int c = 0; c < 8; ++c) std::swap(a[pivot][c], a[column][c]);
        // Copied first, because the loop overwrites the pivot element itself; the same holds for
        // `factor` below.
        const double scale = a[column][column];
        for (int c = 0; c < 8; ++c) a[column][c] /= scale;
        for (int r = 0; r < 4; ++r) {
            if (r == column) continue;
            const double factor = a[r][column];
            for (int c = 0; c < 8; ++c) a[r][c] -= factor * a[column][c];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.at(r, c) = float(a[r][c + 4]);
    return true;
}

Vector4 transform(const Vector3& point, const Matrix& matrix) {
    const float in[4] = {point.x, point.y, point.z, 1};
    float out[4] = {};
    for (int column = 0; column < 4; ++column)
        for (int k = 0; k < 4; ++k) out[column] += in[k] * matrix.at(k, column);
    return {out[0], out[1], out[2], out[3]};
}

Vector3 transformCoord(const Vector3& point, const Matrix& matrix) {
    const Vector4 v = transform(point, matrix);
    // A point with w = 0 has no finite image; its undivided coordinates are returned instead of
    // infinities.
    const float w = v.w != 0 ? v.w : 1;
    return {v.x / w, v.y / w, v.z / w};
}

Quaternion Quaternion::rotationAxis(const Vector3& axis, float radians) {
    const Vector3 unit = axis.normalized();
    const float s = std::sin(radians / 2);
    return {unit.x * s, unit.y * s, unit.z * s, std::cos(radians / 2)};
}

// The product is not normalised again, so rounding builds up over a long chain, while toMatrix
// counts on unit length.
Quaternion Quaternion::followedBy(const Quaternion& then) const {
    // The Hamilton product then * this: applied to a row vector, this rotation acts first.
    const Quaternion& a = then;
    const Quaternion& b = *this;
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quaternion Quaternion::normalized() const {
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    // A zero quaternion becomes the identity rotation, since w defaults to 1.
    if (length <= 0) return {};
    return {x / length, y / length, z / length, w / length};
}

Matrix Quaternion::toMatrix() const {
    Matrix result = Matrix::identity();
    result.at(0, 0) = 1 - 2 * (y * y + z * z);
    result.at(0, 1) = 2 * (x * y + z * w);
    result.at(0, 2) = 2 * (x * z - y * w);
    result.at(1, 0) = 2 * (x * y - z * w);
    result.at(1, 1) = 1 - 2 * (x * x + z * z);
    result.at(1, 2) = 2 * (y * z + x * w);
    result.at(2, 0) = 2 * (x * z + y * w);
    result.at(2, 1) = 2 * (y * z - x * w);
    result.at(2, 2) = 1 - 2 * (x * x + y * y);
    return result;
}

Quaternion slerp(const Quaternion& a, const Quaternion& b, double t, double linearFrom) {
    double cosine = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
    Quaternion target = b;
    // A quaternion and its negative are the same rotation, so the sign can be flipped freely. At t
    // = 1 the components may therefore come out as -b.
    if (cosine < 0) {  // the shorter arc
        cosine = -cosine;
        target = {-b.x, -b.y, -b.z, -b.w};
    }
    double wa = 1 - t, wb = t;
    // For a cosine of 0.5 the angle is 60 degrees, and t = 0.5 weights both ends by sin 30 / sin
    // 60 = 0.577. Near a cosine of 1 the sine approaches 0, hence the plain blend with the weights
    // set above.
    if (cosine < linearFrom) {
        const double angle = std::acos(std::min(cosine, 1.0));
        const double sine = std::sin(angle);
        wa = std::sin((1 - t) * angle) / sine;
        wb = std::sin(t * angle) / sine;
    }
    return Quaternion{float(wa * a.x + wb * target.x), float(wa * a.y + wb * target.y),
                      float(wa * a.z + wb * target.z), float(wa * a.w + wb * target.w)}
        .normalized();
}

}  // namespace tesuvo::display::gpu
