#include "app/render/CullList.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

#include "app/render/PosedList.h"

namespace app::render {
namespace {

constexpr ScreenRect kWholeScreen{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                                  std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};

// Grows `lo`..`hi` by the world box of a unit mesh under `m` (every unit mesh lies in [-0.5, 0.5]^3).
void AddPart(const glm::mat4& m, glm::vec3& lo, glm::vec3& hi) {
  const glm::vec3 middle(m[3]);
  const glm::vec3 half = 0.5f * (glm::abs(glm::vec3(m[0])) + glm::abs(glm::vec3(m[1])) + glm::abs(glm::vec3(m[2])));
  lo = glm::min(lo, middle - half);
  hi = glm::max(hi, middle + half);
}

constexpr glm::vec3 kEmptyLo(std::numeric_limits<float>::max());
constexpr glm::vec3 kEmptyHi(-std::numeric_limits<float>::max());

}  // namespace

ScreenRect ScreenRectOf(const glm::mat4& viewProj, glm::vec3 lo, glm::vec3 hi) {
  ScreenRect r{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
               -std::numeric_limits<float>::max()};
  for (int i = 0; i < 8; ++i) {
    const glm::vec4 c = viewProj * glm::vec4((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z, 1.0f);
    if (c.w <= 1e-4f) return kWholeScreen;
    const float x = c.x / c.w, y = c.y / c.w;
    r.x0 = std::min(r.x0, x);
    r.y0 = std::min(r.y0, y);
    r.x1 = std::max(r.x1, x);
    r.y1 = std::max(r.y1, y);
  }
  return r;
}

void SeeThroughCull::Keep(const DrawList& list, const glm::mat4& viewProj, std::vector<uint32_t>& out) {
  out.clear();
  if (list.posedSeeThrough.empty()) return;
  const size_t kindCount = list.kinds ? list.kinds->kinds.size() : 0;
  enemy_.assign(list.posed.size(), 0);
  for (const uint32_t i : list.posedSeeThrough)
    if (i < enemy_.size()) enemy_[i] = 1;
  const auto unitBox = [&](const PosedInstance& p, glm::vec3& lo, glm::vec3& hi) {
    lo = kEmptyLo;
    hi = kEmptyHi;
    parts_.clear();
    if (p.kind < kindCount) ExpandPosed(list.kinds->kinds[p.kind], p, parts_);
    for (const auto& part : parts_) AddPart(part.second, lo, hi);
  };

  // What may be nearer than an enemy and is not one: every solid drawn part by part (the enemies
  // among them too, which only keeps more), and the units drawn whole that are not enemies.
  covers_.clear();
  for (const auto& solids : list.solids)
    for (const Instance& s : solids) {
      glm::vec3 lo = kEmptyLo, hi = kEmptyHi;
      AddPart(s.model, lo, hi);
      covers_.push_back(ScreenRectOf(viewProj, lo, hi));
    }
  for (size_t i = 0; i < list.posed.size(); ++i) {
    if (enemy_[i]) continue;
    glm::vec3 lo, hi;
    unitBox(list.posed[i], lo, hi);
    if (lo.x <= hi.x) covers_.push_back(ScreenRectOf(viewProj, lo, hi));
  }
  const size_t solidCovers = covers_.size();
  // The road's middle lies on the ground a little above it: a part below its top may be behind it.
  for (size_t v = 0; v + 2 < list.roadMiddle && v + 2 < list.road.size(); v += 3) {
    glm::vec3 lo = kEmptyLo, hi = kEmptyHi;
    for (size_t k = v; k < v + 3; ++k) {
      const glm::vec3 at(list.road[k].x, list.road[k].y, list.road[k].z);
      lo = glm::min(lo, at);
      hi = glm::max(hi, at);
    }
    covers_.push_back(ScreenRectOf(viewProj, lo, hi));
  }
  float roadTop = -std::numeric_limits<float>::max();
  for (size_t k = 0; k < list.roadMiddle && k < list.road.size(); ++k) roadTop = std::max(roadTop, list.road[k].y);

  for (const uint32_t i : list.posedSeeThrough) {
    if (i >= list.posed.size()) continue;
    glm::vec3 lo, hi;
    unitBox(list.posed[i], lo, hi);
    if (lo.x > hi.x) continue;  // nothing of it is drawn
    // A part below the ground's top may be behind the ground, which covers everything.
    if (!list.ground.empty() && lo.y < list.groundY) {
      out.push_back(i);
      continue;
    }
    const ScreenRect r = ScreenRectOf(viewProj, lo, hi);
    const size_t reach = lo.y < roadTop ? covers_.size() : solidCovers;
    const auto meets = [&](const ScreenRect& c) { return r.Meets(c); };
    if (std::any_of(covers_.begin(), covers_.begin() + static_cast<std::ptrdiff_t>(reach), meets)) out.push_back(i);
  }
}

}  // namespace app::render
