/*
 * Builds and combines 4x4 float matrices in the row-vector layout, so translation sits in row 3
 * and a point is the row (x, y, z, 1) multiplied on the left. Each builder starts from a zero or
 * identity matrix and fills only the cells it needs. Transform and operator* do plain
 * row-by-column sums, and TransformCoord adds the division by w. Inversion widens to double, runs
 * Gauss-Jordan elimination and narrows back to float only on success.
 */
#include "platform/RenderMath.h"

#include <cmath>

namespace velmora::platform {

Matrix4 Matrix4::Identity() {
  Matrix4 r;
  // The member initializer has already zeroed every cell, so only the diagonal needs setting.
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
  return r;
}

Matrix4 Matrix4::Translation(float x, float y, float z) {
  Matrix4 r = Identity();
  // Points are rows, so (x, y, z, 1) * M adds row 3 to the position.
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

Matrix4 Matrix4::Scaling(float x, float y, float z) {
  // Starts from all zeros, so m[3][3] must be set below or every transformed w would be 0.
  Matrix4 r;
  r.m[0][0] = x;
  r.m[1][1] = y;
  r.m[2][2] = z;
  r.m[3][3] = 1;
  return r;
}

Matrix4 Matrix4::RotationZ(float radians) {
  Matrix4 r = Identity();
  float c = std::cos(radians), s = std::sin(radians);
  // Row 0 is the image of x: at 90 degrees (c, s) = (0, 1), so x maps to y.
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  return r;
}

Matrix4 Matrix4::RotationAxis(Vec3 axis, float radians) {
  Vec3 v = Normalize(axis);
  float c = std::cos(radians), s = std::sin(radians), t = 1 - c;
  Matrix4 r = Identity();
  // The axis-angle formula, with the sign order of the s terms transposed to suit row vectors.
  // Axis (0, 0, 1) gives exactly the cells of RotationZ.
  r.m[0][0] = t * v.x * v.x + c;
  r.m[0][1] = t * v.x * v.y + s * v.z;
  r.m[0][2] = t * v.x * v.z - s * v.y;
  r.m[1][0] = t * v.x * v.y - s * v.z;
  r.m[1][1] = t * v.y * v.y + c;
  r.m[1][2] = t * v.y * v.z + s * v.x;
  r.m[2][0] = t * v.x * v.z + s * v.y;
  r.m[2][1] = t * v.y * v.z - s * v.x;
  r.m[2][2] = t * v.z * v.z + c;
  return r;
}

Matrix4 Matrix4::LookAtRH(Vec3 eye, Vec3 at, Vec3 up) {
  // z points from the target back to the eye, so the camera looks down -z.
  Vec3 z = Normalize({eye.x - at.x, eye.y - at.y, eye.z - at.z});
  // y is rebuilt as z x x, which keeps the basis orthonormal even when `up` is not perpendicular
  // to the view direction.
  Vec3 x = Normalize(Cross(up, z));
  Vec3 y = Cross(z, x);
  Matrix4 r;
  // The axes go into columns, so p * M dots p with each axis; row 3 then moves the eye to the
  // origin.
  r.m[0][0] = x.x, r.m[0][1] = y.x, r.m[0][2] = z.x;
  r.m[1][0] = x.y, r.m[1][1] = y.y, r.m[1][2] = z.y;
  r.m[2][0] = x.z, r.m[2][1] = y.z, r.m[2][2] = z.z;
  r.m[3][0] = -Dot(x, eye), r.m[3][1] = -Dot(y, eye), r.m[3][2] = -Dot(z, eye);
  r.m[3][3] = 1;
  return r;
}

Matrix4 Matrix4::PerspectiveFovRH(float fovY, float aspect, float zNear, float zFar) {
  // The cotangent of half the field of view: fovY = pi/2 gives 1.
  float yScale = 1.0f / std::tan(fovY / 2);
  Matrix4 r;
  r.m[0][0] = yScale / aspect;
  r.m[1][1] = yScale;
  // Trace: view z = -zNear gives clip z 0 and w zNear, so depth 0; z = -zFar gives clip z zFar and
  // w zFar, so depth 1.
  r.m[2][2] = zFar / (zNear - zFar);
  // Copies -z into w, the positive distance in front of the camera.
  r.m[2][3] = -1;
  r.m[3][2] = zNear * zFar / (zNear - zFar);
  return r;
}

Matrix4 Matrix4::operator*(const Matrix4& o) const {
  Matrix4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      // Row i of this times column j of o, so A * B applied to a row vector applies A first.
      for (int k = 0; k < 4; ++k) s += m[i][k] * o.m[k][j];
      r.m[i][j] = s;
    }
  }
  return r;
}

bool Matrix4::operator==(const Matrix4& o) const {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // Exact float comparison with no tolerance.
      if (m[i][j] != o.m[i][j]) return false;
    }
  }
  return true;
}

bool InverseDouble(const MatrixD& in, MatrixD* out, double minPivot) {
  double a[4][8];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // Identity in columns 4..7; once the left half is reduced to identity, the right half holds
      // the inverse.
      a[i][j] = in[i][j];
      a[i][j + 4] = i == j ? 1.0 : 0.0;
    }
  }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r) {
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    }
    // The threshold is absolute, and returning here leaves `out` unwritten.
    if (std::fabs(a[pivot][col]) < minPivot) return false;
    if (pivot != col) {
      for (int j = 0; j < 8; ++j) std::swap(a[pivot][j], a[col][j]);
    }
    // Scales the pivot row to a leading 1, then clears this column from every other row, above as
    // well as below.
    double inv = 1.0 / a[col][col];
    for (int j = 0; j < 8; ++j) a[col][j] *= inv;
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      double f = a[r][col];
      if (f == 0) continue;
      for (int j = 0; j < 8; ++j) a[r][j] -= f * a[col][j];
    }
  }
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) (*out)[i][j] = a[i][j + 4];
  }
  return true;
}

bool Inverse(const Matrix4& in, Matrix4* out) {
  MatrixD a, inv;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) a[i][j] = in.m[i][j];
  }
  // The 1e-12 threshold applies to the unscaled values, so a matrix whose entries are all very
  // small can be refused.
  if (!InverseDouble(a, &inv, 1e-12)) return false;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) out->m[i][j] = static_cast<float>(inv[i][j]);
  }
  return true;
}

Vec4 Transform(Vec4 p, const Matrix4& m) {
  Vec4 r;
  r.x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + p.w * m.m[3][0];
  r.y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + p.w * m.m[3][1];
  r.z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + p.w * m.m[3][2];
  r.w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + p.w * m.m[3][3];
  return r;
}

Vec4 Transform(Vec3 p, const Matrix4& m) { return Transform(Vec4{p.x, p.y, p.z, 1}, m); }

Vec3 TransformCoord(Vec3 p, const Matrix4& m) {
  Vec4 r = Transform(p, m);
  // w = 0 yields the origin instead of infinities.
  float inv = r.w != 0 ? 1.0f / r.w : 0.0f;
  return {r.x * inv, r.y * inv, r.z * inv};
}

Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 Normalize(Vec3 v) {
  float len = std::sqrt(Dot(v, v));
  // A zero vector comes back as zero instead of dividing by zero.
  if (len == 0) return v;
  return {v.x / len, v.y / len, v.z / len};
}

Vec4 PlaneFromPoints(Vec3 a, Vec3 b, Vec3 c) {
  // Collinear or coincident points give a zero normal, and so the plane (0, 0, 0, 0).
  Vec3 n = Normalize(Cross({b.x - a.x, b.y - a.y, b.z - a.z}, {c.x - a.x, c.y - a.y, c.z - a.z}));
  // d = -n.a puts a on the plane; with a unit normal, PlaneDot is the signed distance.
  return {n.x, n.y, n.z, -Dot(n, a)};
}

float PlaneDot(Vec4 plane, Vec3 p) { return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w; }

}  // namespace velmora::platform
