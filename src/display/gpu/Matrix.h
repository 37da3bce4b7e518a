#pragma once

#include <array>
#include <cmath>

namespace tesuvo::display::gpu {

// The math of the scene, in the convention the rest of the display code is written in:
// left-handed coordinates (x right, y up, z into the screen) and row vectors, so a point is
// transformed as p x M and "first A, then B" is A * B. A matrix is stored row by row; uploaded
// unchanged into a GLSL mat4 and applied there as M * p, it computes exactly p x M.
//
// Projections map depth to 0 (near) .. 1 (far) like the design expects; the shader turns that
// into OpenGL's -1 .. 1 range.

struct Vector3 {
    float x = 0, y = 0, z = 0;

    Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    Vector3 normalized() const {
        const float l = length();
        return l > 0 ? Vector3{x / l, y / l, z / l} : Vector3{};
    }
};

inline float dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3 cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
};

struct Matrix {
    std::array<float, 16> m{};  // row-major: m[row * 4 + column]

    float& at(int row, int column) { return m[size_t(row * 4 + column)]; }
    float at(int row, int column) const { return m[size_t(row * 4 + column)]; }

    static Matrix identity();
    static Matrix translation(float x, float y, float z);
    static Matrix scaling(float x, float y, float z);
    static Matrix rotationX(float radians);
    static Matrix rotationY(float radians);
    static Matrix rotationZ(float radians);
    static Matrix rotationAxis(const Vector3& axis, float radians);
    static Matrix lookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);
    static Matrix perspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
    static Matrix orthoLH(float width, float height, float zNear, float zFar);
    static Matrix orthoOffCenterLH(float left, float right, float bottom, float top, float zNear,
                                   float zFar);
    // The frustum through the near-plane window left..right, bottom..top (not necessarily centred
    // on the axis); the loupe draws through a piece of the full window this way.
    static Matrix perspectiveOffCenterLH(float left, float right, float bottom, float top,
                                         float zNear, float zFar);

    Matrix operator*(const Matrix& other) const;  // this first, then other
    bool inverse(Matrix& out) const;              // false when singular
};

// p x M for a point (w = 1) and the full four-component result.
Vector4 transform(const Vector3& point, const Matrix& matrix);
// p x M followed by the division by w.
Vector3 transformCoord(const Vector3& point, const Matrix& matrix);

// A rotation as a unit quaternion.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    static Quaternion rotationAxis(const Vector3& axis, float radians);
    // "first this rotation, then `then`".
    Quaternion followedBy(const Quaternion& then) const;
    Quaternion normalized() const;
    Matrix toMatrix() const;
};

// Spherical interpolation along the shorter arc: t = 0 gives a, t = 1 gives b. When the cosine
// between the two reaches `linearFrom`, the components are blended linearly (and normalised),
// which is steadier than the sine ratio for nearly equal rotations.
Quaternion slerp(const Quaternion& a, const Quaternion& b, double t, double linearFrom = 0.9995);

}  // namespace tesuvo::display::gpu
