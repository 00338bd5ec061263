#include "app/render/ShadowList.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "app/render/DrawList.h"

namespace app::render {

bool AffordsSoftShadows(size_t solids, bool softwareRenderer, bool softBefore) {
  return !softwareRenderer && solids <= (softBefore ? kSoftShadowSolids : kSoftShadowsAgain);
}

bool SoftShadowsFor(ShadowMode mode, size_t solids, bool softwareRenderer, bool depthMapReady, bool softBefore) {
  if (!depthMapReady) return false;
  switch (mode) {
    case ShadowMode::Soft: return true;
    case ShadowMode::Blobs: return false;
    case ShadowMode::Auto: break;
  }
  return AffordsSoftShadows(solids, softwareRenderer, softBefore);
}

glm::mat4 SunBox::MapMatrix() const {
  // Clip space (-1 to 1 on every axis) to the depth map's 0 to 1.
  const glm::mat4 toMap = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
  return toMap * ViewProjection();
}

std::vector<glm::vec3> SeenSlab(const CameraView& view, float groundY, const SunFit& fit) {
  std::vector<glm::vec3> out;
  const glm::mat4 toWorld = glm::inverse(view.projection * view.view);
  const auto world = [&](float x, float y, float z) {
    const glm::vec4 p = toWorld * glm::vec4(x, y, z, 1);
    return glm::vec3(p) / p.w;
  };
  // The view's frustum, its far side cut back to the reach: four corners near, four far. The far
  // side is flat, so its corners lie farther than its middle: far enough that all within reach
  // of the eye is inside.
  const glm::vec3 axis = glm::normalize(world(0, 0, 1) - world(0, 0, -1));
  std::array<glm::vec3, 8> corner;
  for (int i = 0; i < 4; ++i) {
    const float x = (i & 1) ? 1.0f : -1.0f, y = (i & 2) ? 1.0f : -1.0f;
    const glm::vec3 n = world(x, y, -1), f = world(x, y, 1);
    const float nearDistance = glm::length(n - view.position), length = glm::length(f - n);
    const float slant = length > 0 ? std::max(glm::dot((f - n) / length, axis), 0.1f) : 1.0f;
    const float keep = length > 0 ? std::clamp((fit.reach / slant - nearDistance) / length, 0.0f, 1.0f) : 0.0f;
    corner[static_cast<size_t>(i)] = n;
    corner[static_cast<size_t>(i) + 4] = n + (f - n) * keep;
  }
  constexpr std::array<std::array<int, 2>, 12> kEdges{{{0, 1}, {2, 3}, {0, 2}, {1, 3},  // near side
                                                        {4, 5}, {6, 7}, {4, 6}, {5, 7},  // far side
                                                        {0, 4}, {1, 5}, {2, 6}, {3, 7}}};
  const float bottom = groundY, top = groundY + fit.standing;
  // The slab's part of a convex frustum: its corners inside the slab, and where its edges cross
  // the slab's two planes.
  for (const glm::vec3& c : corner)
    if (c.y >= bottom && c.y <= top) out.push_back(c);
  for (const auto& [a, b] : kEdges) {
    const glm::vec3 p = corner[static_cast<size_t>(a)], q = corner[static_cast<size_t>(b)];
    for (const float plane : {bottom, top}) {
      if ((p.y - plane) * (q.y - plane) >= 0 || p.y == q.y) continue;
      out.push_back(p + (q - p) * ((plane - p.y) / (q.y - p.y)));
    }
  }
  return out;
}

SunBox FitSunBox(const CameraView& view, float groundY, glm::vec3 towardSun, const SunBox& previous, const SunFit& fit) {
  SunBox box;
  const float sunLength = glm::length(towardSun);
  if (!(sunLength > 1e-6f) || fit.texels <= 0 || !(fit.step > 0)) return box;
  const std::vector<glm::vec3> seen = SeenSlab(view, groundY, fit);
  if (seen.empty()) return box;
  const glm::vec3 sun = towardSun / sunLength;
  // The sun's view looks down its rays; its axes are the same every frame (the sun does not move),
  // so a texel of the map covers the same patch of ground as long as the box keeps its size.
  const glm::vec3 up = std::abs(sun.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
  box.view = glm::lookAt(glm::vec3(0), -sun, up);
  glm::vec2 low(INFINITY), high(-INFINITY);
  float nearest = INFINITY, farthest = -INFINITY;
  for (const glm::vec3& p : seen) {
    const glm::vec3 s = glm::vec3(box.view * glm::vec4(p, 1));
    low = glm::min(low, glm::vec2(s));
    high = glm::max(high, glm::vec2(s));
    nearest = std::min(nearest, -s.z);
    farthest = std::max(farthest, -s.z);
  }
  const auto texels = static_cast<float>(fit.texels);
  // Room for the soft filter's reach and the snap on each side: a few texels of the box's size.
  const glm::vec2 needed = (high - low) * (1.0f + 8.0f / texels) + glm::vec2(fit.step * 0.05f);
  glm::vec2 size = glm::ceil(needed / fit.step) * fit.step;
  if (previous.valid && glm::all(glm::greaterThanEqual(previous.size, needed)) &&
      glm::all(glm::lessThanEqual(previous.size, needed * 1.3f + glm::vec2(fit.step))))
    size = previous.size;
  box.size = size;
  box.texel = size / texels;
  box.origin = glm::floor(((low + high) * 0.5f - size * 0.5f) / box.texel) * box.texel;
  box.nearDepth = nearest - fit.casters;
  box.farDepth = farthest + 1.0f;
  box.projection = glm::ortho(box.origin.x, box.origin.x + size.x, box.origin.y, box.origin.y + size.y, box.nearDepth, box.farDepth);
  box.reach = fit.reach;
  box.valid = true;
  return box;
}

}  // namespace app::render
