/*
 * Maps between screen pixels and world space through the drawn pose, which is the owner's pose
 * plus the view offset. ScreenPointToRay and WorldToScreenPoint share the same viewport, field of
 * view and pose helpers, so they stay inverse to each other; a change to one projection must be
 * matched in the other.
 */
#include "platform/Camera.h"
#include "platform/Trig.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace engine {

Ref<Camera> Camera::main;

Vec2 Screen::Size() { return Engine::Current().screenSize; }

void Screen::SetSize(Vec2 pixels) {
  // A zero size would divide by zero in every projection; a window being minimised reports it.
  Engine::Current().screenSize = {std::max(pixels.x, 1.0f), std::max(pixels.y, 1.0f)};
}

void Camera::Describe(TypeBuilder<Camera>& t) {
  t.Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("viewportOrigin", &Camera::viewportOrigin)
      .Field("viewportSize", &Camera::viewportSize);
}

// A camera tagged MainCamera takes over whenever it wakes, even from another tagged one; an
// untagged camera only fills an empty place.
void Camera::Awake() {
  if (!main || Owner().tag == "MainCamera") main = this;
}

void Camera::OnDestroy() {
  if (main.Get() == this) main = nullptr;
}

bool Camera::ViewOffset::IsNone() const {
  return shift == Vec3(0, 0, 0) && turn == Quat(1, 0, 0, 0) && zoom == 1;
}

float Camera::DrawnFieldOfView() const {
  // Zoom 0.5 turns 60 degrees into 30; the floor of 0.05 keeps the angle from collapsing to zero.
  return viewOffset.IsNone() ? fieldOfView : fieldOfView * std::clamp(viewOffset.zoom, 0.05f, 1.0f);
}

Vec3 Camera::DrawnPosition() const {
  return viewOffset.IsNone() ? Owner().Position() : Owner().Position() + viewOffset.shift;
}

Quat Camera::DrawnRotation() const {
  return viewOffset.IsNone() ? Owner().Rotation() : glm::normalize(Owner().Rotation() * viewOffset.turn);
}

void Camera::ViewportPixels(Vec2& origin, Vec2& size) const {
  const Vec2 screen = Screen::Size();
  origin = viewportOrigin * screen;
  // At least one pixel each way, because callers divide by both the size and its height.
  size = glm::max(viewportSize * screen, Vec2(1, 1));
}

namespace {
float TanHalfFov(float degrees) {
  // The clamp keeps the tangent above zero and finite, since it reaches zero at 0 degrees and has
  // no limit towards 180.
  const float fov = std::clamp(degrees, 0.01f, 179.0f);
  return Tan(glm::radians(fov) * 0.5f);
}
}  // namespace

Ray Camera::ScreenPointToRay(Vec2 screenPoint) const {
  Vec2 origin, size;
  ViewportPixels(origin, size);
  // Maps the viewport to [-1, 1]: in a 1080 pixel wide one starting at 0, x = 810 gives 0.5.
  const Vec2 ndc = (screenPoint - origin) / size * 2.0f - Vec2(1, 1);
  const float tanHalf = TanHalfFov(DrawnFieldOfView());
  const float aspect = size.x / size.y;
  const Vec3 local{ndc.x * tanHalf * aspect, ndc.y * tanHalf, 1};
  const Quat rotation = DrawnRotation();
  const Vec3 direction = glm::normalize(rotation * local);
  // The unnormalised local vector has z = 1, so scaling it by nearClipPlane lands exactly on the
  // near plane; the unit direction would fall short off centre.
  return Ray{DrawnPosition() + rotation * (local * nearClipPlane), direction};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  Vec2 origin, size;
  ViewportPixels(origin, size);
  const Vec3 local = glm::inverse(DrawnRotation()) * (world - DrawnPosition());
  const float tanHalf = TanHalfFov(DrawnFieldOfView());
  const float aspect = size.x / size.y;
  // A point in the camera's own plane has no projection; push it just in front so nothing divides by 0.
  const float depth = std::fabs(local.z) < 1e-6f ? 1e-6f : local.z;
  const Vec2 ndc{local.x / (depth * tanHalf * aspect), local.y / (depth * tanHalf)};
  const Vec2 pixel = origin + (ndc + Vec2(1, 1)) * 0.5f * size;
  // Returns the true depth, not the nudged one. Behind the camera the division mirrors x and y, so
  // callers need the sign of z.
  return {pixel.x, pixel.y, local.z};
}

}  // namespace engine
