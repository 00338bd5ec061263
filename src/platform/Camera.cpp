/*
 * Converts between screen pixels and world space for a perspective camera, and tracks which camera
 * is the main one. Both conversions use the same viewport rectangle and half-angle tangent, so
 * they mirror each other. The screen size is held by the running engine, so neither works without
 * one.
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

void Camera::Awake() {
  // A tagged camera takes the slot even from an earlier tagged one; an untagged camera just fills
  // an empty slot.
  if (!main || Owner().tag == "MainCamera") main = this;
}

void Camera::OnDestroy() {
  // No other camera is promoted here, so the slot stays empty until another one wakes.
  if (main.Get() == this) main = nullptr;
}

void Camera::ViewportPixels(Vec2& origin, Vec2& size) const {
  const Vec2 screen = Screen::Size();
  origin = viewportOrigin * screen;
  size = glm::max(viewportSize * screen, Vec2(1, 1));
}

namespace {
float TanHalfFov(float degrees) {
  // At 180 degrees the half angle would be 90, where the tangent is unbounded; at 0
  // WorldToScreenPoint would divide by zero.
  const float fov = std::clamp(degrees, 0.01f, 179.0f);
  return Tan(glm::radians(fov) * 0.5f);
}
}  // namespace

Ray Camera::ScreenPointToRay(Vec2 screenPoint) const {
  Vec2 origin, size;
  ViewportPixels(origin, size);
  // Maps the viewport to -1..1 on each axis: with origin 0 and width 1080, x = 810 gives 810 /
  // 1080 * 2 - 1 = 0.5.
  const Vec2 ndc = (screenPoint - origin) / size * 2.0f - Vec2(1, 1);
  const float tanHalf = TanHalfFov(fieldOfView);
  const float aspect = size.x / size.y;
  const Vec3 local{ndc.x * tanHalf * aspect, ndc.y * tanHalf, 1};
  const Quat rotation = Owner().Rotation();
  const Vec3 direction = glm::normalize(rotation * local);
  // The unnormalized vector has z = 1, so scaling it lands on the near plane itself, not at that
  // distance along the ray.
  return Ray{Owner().Position() + rotation * (local * nearClipPlane), direction};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  Vec2 origin, size;
  ViewportPixels(origin, size);
  const Vec3 local = glm::inverse(Owner().Rotation()) * (world - Owner().Position());
  const float tanHalf = TanHalfFov(fieldOfView);
  const float aspect = size.x / size.y;
  // A point in the camera's own plane has no projection; push it just in front so nothing divides by 0.
  const float depth = std::fabs(local.z) < 1e-6f ? 1e-6f : local.z;
  const Vec2 ndc{local.x / (depth * tanHalf * aspect), local.y / (depth * tanHalf)};
  const Vec2 pixel = origin + (ndc + Vec2(1, 1)) * 0.5f * size;
  return {pixel.x, pixel.y, local.z};
}

}  // namespace engine
