#pragma once
// Which hidden enemies drawn whole can show through anything at all. An enemy's see-through tint
// lands only where something that is not an enemy is nearer than it (what an enemy hides, the
// enemy's own mark keeps untinted), so an enemy whose rectangle on the screen meets no troop's,
// wall's, hurdle's or scenery's, and that reaches below neither the road nor the ground, needs no
// see-through draw. Plain arithmetic on the frame's list, no graphics API.
#include <cstdint>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "app/render/DrawList.h"

namespace app::render {

/// A rectangle in normalised device coordinates (x and y from -1 to 1).
struct ScreenRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Meets(const ScreenRect& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
};

/// The screen rectangle of the world box `lo`..`hi` seen through `viewProj`: the whole screen when
/// a corner lies at or behind the eye.
ScreenRect ScreenRectOf(const glm::mat4& viewProj, glm::vec3 lo, glm::vec3 hi);

/// The entries of `list.posedSeeThrough` that something not an enemy may cover, in their order.
/// What it works with is kept from frame to frame.
struct SeeThroughCull {
  void Keep(const DrawList& list, const glm::mat4& viewProj, std::vector<uint32_t>& out);

 private:
  std::vector<ScreenRect> covers_;
  std::vector<std::pair<Mesh, glm::mat4>> parts_;
  std::vector<uint8_t> enemy_;
};

}  // namespace app::render
