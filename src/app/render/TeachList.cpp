#include "app/render/TeachList.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "feel/WallsPulse.h"
#include "platform/GameObject.h"

namespace app::render {

void CollectWallsPulse(float unit, std::vector<UiCommand>& ui) {
  const game::WallsPulse* pulse = game::WallsPulse::instance.Get();
  if (!pulse || !(pulse->strength > 0)) return;
  const engine::GameObject* button = pulse->button.Get();
  if (!button || !button->ActiveInHierarchy()) return;
  const auto rect = engine::ScreenRectOf(*button);
  if (!rect || rect->IsEmpty()) return;  // the action row is folded away (before the tap, after a loss)
  const float s = std::clamp(pulse->strength, 0.0f, 1.0f);
  const engine::Vec2 size = rect->Size();
  // A wide soft halo and a tighter bright ring, both growing with the pulse.
  const struct {
    float grow, alpha;
    engine::Color color;
  } layers[] = {{34, 0.35f, {1.0f, 0.78f, 0.2f, 1}}, {14, 0.75f, {1.0f, 0.92f, 0.45f, 1}}};
  for (const auto& layer : layers) {
    const float grow = (6 + layer.grow * s) * unit;
    UiCommand cmd;
    cmd.rect = {rect->min - engine::Vec2(grow), rect->max + engine::Vec2(grow)};
    cmd.color = layer.color;
    cmd.color.a = layer.alpha * s;
    cmd.radius = std::min(size.x, size.y) * 0.22f + grow;
    ui.push_back(std::move(cmd));
  }
}

CameraView PictureView(const DrawList& unit, const engine::ScreenRect& rect, engine::Vec3 forward, float yaw, float pitch) {
  CameraView v;
  v.viewportOrigin = rect.min;
  v.viewportSize = glm::max(rect.Size(), engine::Vec2(1, 1));
  // Every corner of every solid (each unit mesh fills [-0.5, 0.5]^3).
  const auto eachCorner = [&unit](auto&& visit) {
    for (const auto& list : unit.solids)
      for (const Instance& it : list)
        for (int k = 0; k < 8; ++k)
          visit(engine::Vec3(it.model * glm::vec4((k & 1) ? 0.5f : -0.5f, (k & 2) ? 0.5f : -0.5f, (k & 4) ? 0.5f : -0.5f, 1)));
  };
  engine::Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  eachCorner([&](engine::Vec3 c) {
    lo = glm::min(lo, c);
    hi = glm::max(hi, c);
  });
  if (lo.x > hi.x) return v;  // nothing to frame
  const engine::Vec3 centre = (lo + hi) * 0.5f;
  engine::Vec3 flat(forward.x, 0, forward.z);
  flat = glm::length(flat) > 1e-4f ? glm::normalize(flat) : engine::Vec3(0, 0, 1);
  const float y = glm::radians(yaw), p = glm::radians(std::clamp(pitch, -80.0f, 80.0f));
  // Turned about the up axis (left-handed: a positive turn brings +z towards +x).
  const engine::Vec3 side(flat.z, 0, -flat.x);
  const engine::Vec3 around = flat * std::cos(y) - side * std::sin(y);
  const engine::Vec3 toEye = glm::normalize(around * std::cos(p) + engine::Vec3(0, 1, 0) * std::sin(p));
  const float reach = std::max(glm::length(hi - lo), 0.1f);
  // Start well outside the unit, then step back until every corner is inside the view.
  const engine::Vec3 start = centre + toEye * reach * 2.0f;
  const glm::mat4 look = glm::lookAtLH(start, centre, engine::Vec3(0, 1, 0));
  const float fovY = glm::radians(24.0f);
  const float aspect = v.viewportSize.x / v.viewportSize.y;
  const float t = std::tan(fovY * 0.5f) / 1.06f;  // a little room round the edges
  float back = -std::numeric_limits<float>::max(), nearest = std::numeric_limits<float>::max(), farthest = 0;
  eachCorner([&](engine::Vec3 c) {
    const glm::vec4 q = look * glm::vec4(c, 1);
    back = std::max(back, std::max(std::fabs(q.x) / (t * aspect), std::fabs(q.y) / t) - q.z);
    nearest = std::min(nearest, q.z);
    farthest = std::max(farthest, q.z);
  });
  v.position = start + toEye * back;
  v.view = glm::scale(glm::mat4(1.0f), engine::Vec3(1, 1, -1)) * glm::lookAtLH(v.position, centre, engine::Vec3(0, 1, 0));
  const float nearPlane = std::max(0.01f, nearest + back - reach * 0.1f);
  const float farPlane = std::max(nearPlane * 2, farthest + back + reach * 0.1f);
  v.projection = glm::perspective(fovY, aspect, nearPlane, farPlane);
  return v;
}

}  // namespace app::render
