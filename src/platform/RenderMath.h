// Vectors, 4x4 matrices and planes for the render device and the graphics
// device, in the row-vector convention the game was written for: a point p is
// transformed as p * M, so M1 * M2 applies M1 first.
//
// Right-handed look-at and perspective produce depth in 0..1 (near..far).
// Plain value types; no state, usable from any thread.
#pragma once

#include <array>

namespace velmora::platform {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

struct Matrix4 {
  float m[4][4] = {};

  static Matrix4 Identity();
  static Matrix4 Translation(float x, float y, float z);
  static Matrix4 Scaling(float x, float y, float z);
  // Rotation about the z axis; positive angles turn x toward y.
  static Matrix4 RotationZ(float radians);
  // Rotation about an arbitrary axis (normalised here).
  static Matrix4 RotationAxis(Vec3 axis, float radians);
  static Matrix4 LookAtRH(Vec3 eye, Vec3 at, Vec3 up);
  static Matrix4 PerspectiveFovRH(float fovY, float aspect, float zNear, float zFar);

  Matrix4 operator*(const Matrix4& o) const;
  bool operator==(const Matrix4& o) const;
};

// The inverse, or false (and `out` untouched) when the matrix is singular.
bool Inverse(const Matrix4& m, Matrix4* out);
// A 4x4 matrix in double precision, rows first.
using MatrixD = std::array<std::array<double, 4>, 4>;
// Gauss-Jordan elimination with partial pivoting in double precision; false
// (out untouched) when a pivot's size is below `minPivot`.
bool InverseDouble(const MatrixD& in, MatrixD* out, double minPivot);
// (x, y, z, 1) * m.
Vec4 Transform(Vec3 p, const Matrix4& m);
// (x, y, z, w) * m.
Vec4 Transform(Vec4 p, const Matrix4& m);
// (x, y, z, 1) * m followed by the division by w.
Vec3 TransformCoord(Vec3 p, const Matrix4& m);

Vec3 Cross(Vec3 a, Vec3 b);
float Dot(Vec3 a, Vec3 b);
Vec3 Normalize(Vec3 v);

// The plane a*x + b*y + c*z + d = 0 through three points, normalised, whose
// positive side is the one from which a -> b -> c runs counter-clockwise
// (the normal is (b - a) x (c - a)).
Vec4 PlaneFromPoints(Vec3 a, Vec3 b, Vec3 c);
float PlaneDot(Vec4 plane, Vec3 p);

}  // namespace velmora::platform
