#include "platform/Math.h"
#include "platform/Trig.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace engine {

Quat FromEuler(Vec3 d) {
  const Vec3 r = glm::radians(d);
  return AngleAxis(r.y, kUp) * AngleAxis(r.x, kRight) * AngleAxis(r.z, kForward);
}

namespace {
float Wrap360(float deg) {
  float w = std::fmod(deg, 360.0f);
  if (w < 0) w += 360.0f;
  if (w >= 360.0f) w -= 360.0f;
  // Tiny values left by float round-off read better as zero.
  if (std::fabs(w) < 1e-4f || std::fabs(w - 360.0f) < 1e-4f) w = 0;
  return w;
}
}  // namespace

Vec3 ToEuler(Quat q) {
  // Matrix of R = Ry * Rx * Rz: m[2][1] (row 1 of column 2 in glm's column-major) = -sin(x).
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  const float sx = -m[2][1];
  float x, y, z;
  if (std::fabs(sx) < 0.99999f) {
    x = Asin(sx);
    y = Atan2(m[2][0], m[2][2]);
    z = Atan2(m[0][1], m[1][1]);
  } else {  // gimbal lock: fold Z into Y
    x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
    y = Atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

Quat LookRotation(Vec3 direction, Vec3 up) {
  const float len = glm::length(direction);
  if (len < 1e-12f) return Identity();
  const Vec3 f = direction / len;
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) r = kRight;  // looking straight along up: any right axis will do
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  glm::mat3 m;
  m[0] = r;
  m[1] = u;
  m[2] = f;
  return glm::normalize(glm::quat_cast(m));
}

}  // namespace engine
