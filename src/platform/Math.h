#pragma once
// Vectors, rotations and colours of the engine. Y is up, Z is forward, X is right; Euler angles are
// in degrees and applied Z, then X, then Y. `Forward` is the rotation applied to (0, 0, 1).
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kRight{1, 0, 0};

inline Quat Identity() { return Quat(1, 0, 0, 0); }

/// Rotation from Euler angles in degrees (Z first, then X, then Y).
Quat FromEuler(Vec3 degrees);
/// Euler angles in degrees of a rotation, each in [0, 360).
Vec3 ToEuler(Quat q);
/// Rotation whose forward axis points along `direction`, with `up` as up. Identity for a zero direction.
Quat LookRotation(Vec3 direction, Vec3 up = kUp);
inline Vec3 Forward(Quat q) { return q * kForward; }

/// floor(v) as an int for grid cells, saturated to [-2^30, 2^30] with NaN as 0: a position of any
/// size has a cell, and a neighbour (+-1) of it still fits an int.
inline int FloorToCell(double v) {
  constexpr double kLim = 1073741824.0;
  if (!(v > -kLim)) return v != v ? 0 : -static_cast<int>(kLim);
  if (!(v < kLim)) return static_cast<int>(kLim);
  return static_cast<int>(std::floor(v));
}

}  // namespace engine
