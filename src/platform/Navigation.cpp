#include "platform/Navigation.h"
#include "platform/Trig.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <queue>

#include "platform/GameObject.h"
#include "platform/SceneHost.h"

namespace engine {

namespace {
constexpr float kAcceleration = 8;  // braking: agents slow down this hard when they near their goal
NavigationSystem* SystemOf(const Component& c) {
  SceneHost* h = c.Owner().Host();
  return h ? &h->GetNavigation() : nullptr;
}
template <class T>
void AddOnce(std::vector<Ref<T>>& list, T& item) {
  Ref<T> r(&item);
  if (std::find(list.begin(), list.end(), r) == list.end()) list.push_back(r);
}
template <class T>
void RemoveId(std::vector<Ref<T>>& list, const T& item) {
  const ObjectId id = item.Id();
  std::erase_if(list, [&](const Ref<T>& r) { return r.Id() == id; });
}
}  // namespace

// ---- components -------------------------------------------------------------------------------

void NavMeshAgent::Describe(TypeBuilder<NavMeshAgent>& t) {
  t.Field("speed", &NavMeshAgent::speed)
      .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .Field("radius", &NavMeshAgent::radius)
      .Field("angularSpeed", &NavMeshAgent::angularSpeed)
      .Field("destination", &NavMeshAgent::destination)
      .Field("hasPath", &NavMeshAgent::hasPath)
      .Field("velocity", &NavMeshAgent::velocity);
}
void NavMeshAgent::OnEnable() {
  if (auto* s = SystemOf(*this)) s->Register(*this);
}
void NavMeshAgent::OnDisable() {
  velocity = Vec3(0);
  if (auto* s = SystemOf(*this)) s->Unregister(*this);
}
void NavMeshAgent::SetDestination(Vec3 target) {
  destination = target;
  hasPath = true;
}
void NavMeshAgent::ResetPath() {
  hasPath = false;
  corners.clear();
  pathFor = Vec3(1e30f, 0, 0);
  velocity = Vec3(0);
}
float NavMeshAgent::RemainingDistance() const { return glm::length(destination - Owner().Position()); }

void NavSurface::Describe(TypeBuilder<NavSurface>& t) {
  t.Field("size", &NavSurface::size).Field("cellSize", &NavSurface::cellSize).Field("agentRadius", &NavSurface::agentRadius);
}
void NavSurface::OnEnable() {
  if (auto* s = SystemOf(*this)) s->Register(*this);
}

void NavObstacle::Describe(TypeBuilder<NavObstacle>& t) {
  t.Field("center", &NavObstacle::center).Field("size", &NavObstacle::size);
}
void NavObstacle::OnEnable() {
  if (auto* s = SystemOf(*this)) s->Register(*this);
}
void NavObstacle::OnDisable() {
  if (auto* s = SystemOf(*this)) s->Unregister(*this);
}

// ---- the system -------------------------------------------------------------------------------

void NavigationSystem::Register(NavMeshAgent& a) { agents_.Add(a); }
void NavigationSystem::Unregister(NavMeshAgent& a) { agents_.Remove(a); }
void NavigationSystem::Register(NavSurface& s) {
  AddOnce(surfaces_, s);
  gridDirty_ = true;
}
void NavigationSystem::Register(NavObstacle& o) {
  AddOnce(obstacles_, o);
  gridDirty_ = true;
}
void NavigationSystem::Unregister(NavObstacle& o) {
  RemoveId(obstacles_, o);
  gridDirty_ = true;
}

void NavigationSystem::Clear() {
  agents_.Clear();
  walked_.agents.clear();
  surfaces_.clear();
  obstacles_.clear();
  grid_ = Grid{};
  gridDirty_ = true;
}

uint64_t NavigationSystem::ObstacleSignature() {
  // A cheap fingerprint of where the obstacles and the surface are; a change re-plans the grid.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const void* data, size_t n) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  for (const auto& r : obstacles_)
    if (NavObstacle* o = r.Get(); o && o->IsActiveAndEnabled()) {
      const Vec3 p = o->Owner().Position(), s = o->Owner().LossyScale();
      const Quat q = o->Owner().Rotation();
      mix(&p, sizeof p);
      mix(&s, sizeof s);
      mix(&q, sizeof q);
    }
  for (const auto& r : surfaces_)
    if (NavSurface* s = r.Get(); s && s->IsActiveAndEnabled()) {
      const Vec3 p = s->Owner().Position();
      mix(&p, sizeof p);
    }
  return h;
}

void NavigationSystem::Rebuild() {
  grid_ = Grid{};
  NavSurface* surface = nullptr;
  for (const auto& r : surfaces_)
    if (NavSurface* s = r.Get(); s && s->IsActiveAndEnabled()) {
      surface = s;
      break;
    }
  if (!surface || surface->cellSize <= 0 || surface->size.x <= 0 || surface->size.y <= 0) return;
  const Vec3 c = surface->Owner().Position();
  grid_.cell = surface->cellSize;
  // Clamped before the conversion: a huge surface or a tiny cell must not overflow the int.
  grid_.w = static_cast<int>(std::clamp(std::ceil(static_cast<double>(surface->size.x) / grid_.cell), 1.0, 2048.0));
  grid_.h = static_cast<int>(std::clamp(std::ceil(static_cast<double>(surface->size.y) / grid_.cell), 1.0, 2048.0));
  grid_.origin = Vec3(c.x - surface->size.x * 0.5f, c.y, c.z - surface->size.y * 0.5f);
  grid_.height = c.y;
  grid_.blocked.assign(static_cast<size_t>(grid_.w) * static_cast<size_t>(grid_.h), 0);
  grid_.valid = true;
  const float grow = surface->agentRadius;
  for (const auto& r : obstacles_) {
    NavObstacle* o = r.Get();
    if (!o || !o->IsActiveAndEnabled()) continue;
    const GameObject& g = o->Owner();
    const Vec3 s = g.LossyScale();
    const Quat rot = g.Rotation();
    const Vec3 centre = g.Position() + rot * (o->center * s);
    const Vec3 half = glm::abs(o->size * s) * 0.5f + Vec3(grow, 0, grow);
    const Vec3 ax = rot * Vec3(1, 0, 0), az = rot * Vec3(0, 0, 1);
    const float reach = std::fabs(ax.x) * half.x + std::fabs(az.x) * half.z;
    const float reachZ = std::fabs(ax.z) * half.x + std::fabs(az.z) * half.z;
    int x0, z0, x1, z1;
    CellOf(centre - Vec3(reach, 0, reachZ), x0, z0);
    CellOf(centre + Vec3(reach, 0, reachZ), x1, z1);
    for (int z = std::max(0, z0); z <= std::min(grid_.h - 1, z1); ++z)
      for (int x = std::max(0, x0); x <= std::min(grid_.w - 1, x1); ++x) {
        const Vec3 d = CellCenter(x, z) - centre;
        const float lx = glm::dot(d, Vec3(ax.x, 0, ax.z)) / std::max(1e-6f, glm::length(Vec2(ax.x, ax.z)));
        const float lz = glm::dot(d, Vec3(az.x, 0, az.z)) / std::max(1e-6f, glm::length(Vec2(az.x, az.z)));
        if (std::fabs(lx) <= half.x && std::fabs(lz) <= half.z) grid_.blocked[static_cast<size_t>(z * grid_.w + x)] = 1;
      }
  }
}

bool NavigationSystem::CellOf(Vec3 p, int& x, int& z) const {
  // The quotient stays a float, as before; only its conversion saturates.
  x = FloorToCell((p.x - grid_.origin.x) / grid_.cell);
  z = FloorToCell((p.z - grid_.origin.z) / grid_.cell);
  return x >= 0 && z >= 0 && x < grid_.w && z < grid_.h;
}

bool NavigationSystem::Blocked(int x, int z) const {
  if (x < 0 || z < 0 || x >= grid_.w || z >= grid_.h) return true;  // off the walkable area
  return grid_.blocked[static_cast<size_t>(z * grid_.w + x)] != 0;
}

Vec3 NavigationSystem::CellCenter(int x, int z) const {
  return Vec3(grid_.origin.x + (static_cast<float>(x) + 0.5f) * grid_.cell, grid_.height,
              grid_.origin.z + (static_cast<float>(z) + 0.5f) * grid_.cell);
}

bool NavigationSystem::BlockedAt(Vec3 p) const {
  if (!grid_.valid) return false;
  int x, z;
  CellOf(p, x, z);
  return Blocked(x, z);
}

bool NavigationSystem::IsBlocked(Vec3 p) {
  if (gridDirty_ || ObstacleSignature() != obstacleSignature_) {
    obstacleSignature_ = ObstacleSignature();
    Rebuild();
    gridDirty_ = false;
  }
  return BlockedAt(p);
}

bool NavigationSystem::LineClear(Vec3 a, Vec3 b) const {
  if (!grid_.valid) return true;
  const float len = glm::length(Vec2(b.x - a.x, b.z - a.z));
  if (!std::isfinite(len)) return false;
  // A line longer than the grid's edges has an end off the walkable area, which is sampled anyway.
  const double most = 2.0 * (grid_.w + grid_.h) + 2;
  const int steps = static_cast<int>(std::clamp(std::ceil(static_cast<double>(len) / (grid_.cell * 0.5)), 1.0, most));
  for (int i = 0; i <= steps; ++i) {
    const Vec3 p = glm::mix(a, b, static_cast<float>(i) / static_cast<float>(steps));
    int x, z;
    CellOf(p, x, z);
    if (Blocked(x, z)) return false;
  }
  return true;
}

bool NavigationSystem::SegmentClear(Vec3 a, Vec3 b) const {
  // Every cell the segment passes through, in order (a grid walk), where LineClear only samples
  // it: going straight on from right beside a corner, a line can clip the corner's cell between
  // two samples, and the agent would walk into the obstacle's margin.
  if (!grid_.valid) return true;
  // In cells, worked out as CellOf does, so both ends lie in the cells CellOf gives.
  const double ax = (a.x - grid_.origin.x) / grid_.cell, az = (a.z - grid_.origin.z) / grid_.cell;
  const double bx = (b.x - grid_.origin.x) / grid_.cell, bz = (b.z - grid_.origin.z) / grid_.cell;
  if (!std::isfinite(ax) || !std::isfinite(az) || !std::isfinite(bx) || !std::isfinite(bz)) return false;
  int x = FloorToCell(ax), z = FloorToCell(az);
  const int ex = FloorToCell(bx), ez = FloorToCell(bz);
  const double dx = bx - ax, dz = bz - az;
  const int sx = dx > 0 ? 1 : -1, sz = dz > 0 ? 1 : -1;
  constexpr double kNever = 1e300;
  const double stepX = dx != 0 ? 1 / std::fabs(dx) : kNever, stepZ = dz != 0 ? 1 / std::fabs(dz) : kNever;
  double nextX = dx != 0 ? (sx > 0 ? x + 1 - ax : ax - x) * stepX : kNever;
  double nextZ = dz != 0 ? (sz > 0 ? z + 1 - az : az - z) * stepZ : kNever;
  // Off the grid counts as blocked, so the walk ends within the grid's cells.
  for (;;) {
    if (Blocked(x, z)) return false;
    if ((x == ex && z == ez) || (nextX > 1 && nextZ > 1)) return true;
    if (nextX < nextZ) {
      x += sx;
      nextX += stepX;
    } else if (nextZ < nextX) {
      z += sz;
      nextZ += stepZ;
    } else {  // through a cell's corner: the cells on both sides count
      if (Blocked(x + sx, z) || Blocked(x, z + sz)) return false;
      x += sx;
      z += sz;
      nextX += stepX;
      nextZ += stepZ;
    }
  }
}

bool NavigationSystem::NearestFree(int& x, int& z) const {
  // Rings of growing size around the cell; the first free cell in scan order wins.
  for (int r = 0; r < std::max(grid_.w, grid_.h); ++r) {
    int best = -1;
    float bestD = 1e30f;
    for (int dz = -r; dz <= r; ++dz)
      for (int dx = -r; dx <= r; ++dx) {
        if (std::max(std::abs(dx), std::abs(dz)) != r) continue;
        const int cx = x + dx, cz = z + dz;
        if (Blocked(cx, cz)) continue;
        const float d = static_cast<float>(dx * dx + dz * dz);
        if (d < bestD) {
          bestD = d;
          best = cz * grid_.w + cx;
        }
      }
    if (best >= 0) {
      x = best % grid_.w;
      z = best / grid_.w;
      return true;
    }
  }
  return false;
}

std::vector<Vec3> NavigationSystem::AStar(Vec3 from, Vec3 to) {
  int sx, sz, tx, tz;
  CellOf(from, sx, sz);
  CellOf(to, tx, tz);
  sx = std::clamp(sx, 0, grid_.w - 1);
  sz = std::clamp(sz, 0, grid_.h - 1);
  tx = std::clamp(tx, 0, grid_.w - 1);
  tz = std::clamp(tz, 0, grid_.h - 1);
  const bool targetFree = !Blocked(tx, tz);
  if (Blocked(sx, sz) && !NearestFree(sx, sz)) return {};
  if (!targetFree && !NearestFree(tx, tz)) return {};
  const int n = grid_.w * grid_.h;
  std::vector<float> g(static_cast<size_t>(n), 1e30f);
  std::vector<int> parent(static_cast<size_t>(n), -1);
  std::vector<uint8_t> closed(static_cast<size_t>(n), 0);
  auto heuristic = [&](int x, int z) {
    const float dx = static_cast<float>(std::abs(x - tx)), dz = static_cast<float>(std::abs(z - tz));
    return (dx + dz) + (1.41421356f - 2) * std::min(dx, dz);
  };
  using Node = std::tuple<float, int, int>;  // f, insertion order (ties: first in), cell
  std::priority_queue<Node, std::vector<Node>, std::greater<>> open;
  int order = 0;
  const int start = sz * grid_.w + sx, goal = tz * grid_.w + tx;
  g[static_cast<size_t>(start)] = 0;
  open.emplace(heuristic(sx, sz), order++, start);
  while (!open.empty()) {
    const int cur = std::get<2>(open.top());
    open.pop();
    if (closed[static_cast<size_t>(cur)]) continue;
    closed[static_cast<size_t>(cur)] = 1;
    if (cur == goal) break;
    const int cx = cur % grid_.w, cz = cur / grid_.w;
    for (int dz = -1; dz <= 1; ++dz)
      for (int dx = -1; dx <= 1; ++dx) {
        if (!dx && !dz) continue;
        const int nx = cx + dx, nz = cz + dz;
        if (Blocked(nx, nz)) continue;
        if (dx && dz && (Blocked(cx + dx, cz) || Blocked(cx, cz + dz))) continue;  // no corner cutting
        const int ni = nz * grid_.w + nx;
        const float cost = g[static_cast<size_t>(cur)] + (dx && dz ? 1.41421356f : 1.0f);
        if (cost < g[static_cast<size_t>(ni)]) {
          g[static_cast<size_t>(ni)] = cost;
          parent[static_cast<size_t>(ni)] = cur;
          open.emplace(cost + heuristic(nx, nz), order++, ni);
        }
      }
  }
  if (parent[static_cast<size_t>(goal)] < 0 && goal != start) return {};
  std::vector<Vec3> cells;
  for (int at = goal; at != -1; at = parent[static_cast<size_t>(at)]) cells.push_back(CellCenter(at % grid_.w, at / grid_.w));
  std::reverse(cells.begin(), cells.end());
  if (targetFree) cells.back() = Vec3(to.x, grid_.height, to.z);
  // Pull the string: keep only the corners that a straight line cannot skip.
  std::vector<Vec3> out;
  Vec3 anchor = from;
  size_t i = 0;
  while (i < cells.size()) {
    size_t far = i;
    for (size_t j = cells.size(); j-- > i;)
      if (LineClear(anchor, cells[j])) {
        far = j;
        break;
      }
    out.push_back(cells[far]);
    anchor = cells[far];
    i = far + 1;
  }
  return out;
}

std::vector<Vec3> NavigationSystem::PlanPath(Vec3 from, Vec3 to) {
  IsBlocked(from);  // brings the grid up to date
  if (!grid_.valid) return {to};
  int tx, tz;
  const bool inside = CellOf(to, tx, tz);
  if (inside && !Blocked(tx, tz) && LineClear(from, to)) return {Vec3(to.x, grid_.height, to.z)};
  return AStar(from, to);
}

void NavigationSystem::PushOutOfObstacles(NavMeshAgent& a, Vec3 p) {
  if (!grid_.valid) return;
  int x, z;
  CellOf(p, x, z);
  if (!Blocked(x, z)) return;
  if (!NearestFree(x, z)) return;
  const Vec3 c = CellCenter(x, z);
  p.x = c.x;
  p.z = c.z;
  a.Owner().SetPosition(p);
  // The path was pulled from where the agent stood when it was planned; from here its first leg
  // may cut the obstacle again, and walking it would bring the agent back in every frame; a crowd
  // pressing at a rock's corner does the same. Plan again from here.
  a.corners.clear();
}

void NavigationSystem::Separate() {
  Walked& w = walked_;
  const size_t n = w.agents.size();
  if (n < 2) return;
  float maxR = 0;
  for (size_t i = 0; i < n; ++i) maxR = std::max(maxR, w.radius[i]);
  if (maxR <= 0) return;
  const float cell = 2 * maxR;
  std::vector<Vec3>& pos = w.pos;
  // Agents bucketed by cell of a dense grid over their bounding box (counting sort: each cell
  // lists its agents in registration order, so the pushes add up in the same order as before).
  std::vector<int>& cxs = w.cellX;
  std::vector<int>& czs = w.cellZ;
  cxs.resize(n);
  czs.resize(n);
  int minX = INT32_MAX, maxX = INT32_MIN, minZ = INT32_MAX, maxZ = INT32_MIN;
  for (size_t i = 0; i < n; ++i) {
    cxs[i] = FloorToCell(pos[i].x / cell);
    czs[i] = FloorToCell(pos[i].z / cell);
    minX = std::min(minX, cxs[i]);
    maxX = std::max(maxX, cxs[i]);
    minZ = std::min(minZ, czs[i]);
    maxZ = std::max(maxZ, czs[i]);
  }
  const int64_t gw = static_cast<int64_t>(maxX) - minX + 1, gh = static_cast<int64_t>(maxZ) - minZ + 1;
  // A few far-flung agents would make the grid huge: then cells are found through a map.
  const int64_t limit = static_cast<int64_t>(4 * n + 4096);
  const bool dense = gw <= limit && gh <= limit && gw * gh <= limit;
  std::vector<uint32_t>& start = w.cellStart;
  std::vector<uint32_t>& members = w.members;
  members.resize(n);
  std::unordered_map<int64_t, std::vector<size_t>> buckets;
  auto key = [&](int cx, int cz) { return (static_cast<int64_t>(cx) << 32) ^ static_cast<int64_t>(static_cast<uint32_t>(cz)); };
  auto cellIndex = [&](int cx, int cz) { return static_cast<size_t>((static_cast<int64_t>(cz) - minZ) * gw + (cx - minX)); };
  if (dense) {
    start.assign(static_cast<size_t>(gw * gh) + 1, 0);
    for (size_t i = 0; i < n; ++i) ++start[cellIndex(cxs[i], czs[i]) + 1];
    for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
    w.fill.assign(start.begin(), start.end() - 1);
    for (size_t i = 0; i < n; ++i) members[w.fill[cellIndex(cxs[i], czs[i])]++] = static_cast<uint32_t>(i);
  } else {
    buckets.reserve(n);
    for (size_t i = 0; i < n; ++i) buckets[key(cxs[i], czs[i])].push_back(i);
  }
  std::vector<Vec3>& push = w.push;
  push.assign(n, Vec3(0));
  const std::vector<float>& radius = w.radius;
  const std::vector<Vec3>& velocity = w.velocity;
  auto pair = [&](size_t i, size_t j) {
    Vec3 d = pos[j] - pos[i];
    d.y = 0;
    const float r = radius[i] + radius[j];
    // Most neighbours in the cells around stand farther off than that: the square of the distance
    // tells them without the root (in double, the square of r is exact, so this only returns
    // where the rounded root would have been at least r as well).
    const double rr = static_cast<double>(r) * static_cast<double>(r);
    if (static_cast<double>(glm::dot(d, d)) >= rr) return;
    float dist = glm::length(d);
    if (dist >= r) return;
    if (dist < 1e-5f) {  // on the same spot: split along X by registration order
      d = Vec3(1, 0, 0);
      dist = 0;
    } else {
      d /= dist;
    }
    // Agents that have stopped hold their ground (they must stay within their stopping
    // distance); moving ones make way.
    const bool si = velocity[i] == Vec3(0), sj = velocity[j] == Vec3(0);
    if (si && sj) return;
    const float share = si || sj ? 1.0f : 0.5f;
    const Vec3 moveBy = d * ((r - dist) * share);
    if (!si) push[i] -= moveBy;
    if (!sj) push[j] += moveBy;
    // Put straight back, an agent walking into ones that stand (a pair shoulder to shoulder) would
    // press at them for ever. It steps aside to its right as far as it is pushed back, and so goes
    // round them.
    auto aside = [&](size_t k, Vec3 ahead) {
      const Vec3 v(velocity[k].x, 0, velocity[k].z);
      const float speed = glm::length(v);
      if (speed < 1e-5f || glm::dot(v, ahead) <= 0) return;  // only one standing in its way
      const Vec3 heading = v / speed;
      push[k] += Vec3(heading.z, 0, -heading.x) * (r - dist);
    };
    if (sj && !si) aside(i, d);
    if (si && !sj) aside(j, -d);
  };
  if (dense) {
    // Each cell lists its agents in registration order, so those after agent i are the end of the
    // list, and from one agent to the next that end only shortens: each cell keeps where it
    // begins. The candidates' positions and radii are copied in the cells' order, so the test of
    // the distance reads them one after another; only a pair that may touch is looked at whole.
    std::vector<uint32_t>& after = w.fill;
    after.assign(start.begin(), start.end() - 1);
    std::vector<float>& xs = w.memberX;
    std::vector<float>& zs = w.memberZ;
    std::vector<float>& rs = w.memberRadius;
    xs.resize(n);
    zs.resize(n);
    rs.resize(n);
    for (size_t k = 0; k < n; ++k) {
      xs[k] = pos[members[k]].x;
      zs[k] = pos[members[k]].z;
      rs[k] = radius[members[k]];
    }
    for (size_t i = 0; i < n; ++i) {
      const int cx = cxs[i], cz = czs[i];
      const float px = pos[i].x, pz = pos[i].z, pr = radius[i];
      for (int dz = -1; dz <= 1; ++dz) {
        const int z = cz + dz;
        if (z < minZ || z > maxZ) continue;
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = cx + dx;
          if (x < minX || x > maxX) continue;
          const size_t c = cellIndex(x, z);
          uint32_t k = after[c];
          const uint32_t end = start[c + 1];
          while (k < end && members[k] <= i) ++k;
          after[c] = k;
          for (; k < end; ++k) {
            // As pair() tells them apart: the square of the flat distance (y is 0, and adding its
            // zero square changes no sum) against the square of the radii's sum, in double.
            const float ddx = xs[k] - px, ddz = zs[k] - pz;
            const float r = pr + rs[k];
            if (static_cast<double>(ddx * ddx + ddz * ddz) >= static_cast<double>(r) * static_cast<double>(r)) continue;
            pair(i, members[k]);
          }
        }
      }
    }
  } else {
    for (size_t i = 0; i < n; ++i) {
      const int cx = cxs[i], cz = czs[i];
      for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = cx + dx, z = cz + dz;
          auto it = buckets.find(key(x, z));
          if (it == buckets.end()) continue;
          for (size_t j : it->second)
            if (j > i) pair(i, j);
        }
    }
  }
  // A shove never puts an agent inside an obstacle: it would be put back out on a cell of its
  // own and, in a crowd at a rock's corner, shoved in again every frame. What of the shove keeps
  // it on free ground stays.
  auto freeAt = [&](Vec3 p) {
    if (!grid_.valid) return true;
    int x, z;
    CellOf(p, x, z);
    return !Blocked(x, z);
  };
  for (size_t i = 0; i < n; ++i) {
    if (push[i] == Vec3(0)) continue;
    Vec3 to = pos[i] + push[i];
    if (!freeAt(to) && freeAt(pos[i])) {
      const Vec3 alongX = pos[i] + Vec3(push[i].x, 0, 0), alongZ = pos[i] + Vec3(0, 0, push[i].z);
      to = freeAt(alongX) ? alongX : freeAt(alongZ) ? alongZ : pos[i];
    }
    if (to != pos[i]) {
      GameObject& g = w.agents[i]->Owner();
      g.SetPosition(to);
      pos[i] = g.Position();  // what the object reads back (its parent's transform applied)
    }
  }
}

void NavigationSystem::Step(const Scene& /*scene*/, float dt) {
  agents_.Compact();
  std::erase_if(surfaces_, [](const Ref<NavSurface>& r) { return !r; });
  std::erase_if(obstacles_, [](const Ref<NavObstacle>& r) { return !r; });
  if (agents_.empty()) return;
  IsBlocked(Vec3(0));  // rebuild the grid when obstacles moved
  Walked& w = walked_;
  w.agents.clear();
  w.pos.clear();
  w.radius.clear();
  w.velocity.clear();
  // The walk, the separation and the push out of obstacles each take one pass over packed
  // arrays: every agent's position is read back once, right after its walk wrote it, rather than
  // in each later pass. That holds only while no agent moves another, which one would by walking
  // an object above another agent's: when an agent has one above it, the later passes read every
  // position again. Most agents share their parent (an army), whose line up is looked at once.
  bool nested = false;
  const GameObject* clearAbove = nullptr;  // a parent with no agent on it or above it
  // The agents lie all over memory: start loading the slots, the agents and their objects a few
  // entries ahead, so a crowd's loads overlap (hints only; nothing is read early).
  constexpr size_t kSlotAhead = 12, kAgentAhead = 6, kOwnerAhead = 3;
  const size_t count = agents_.size();
  for (size_t at = 0; at < count; ++at) {
    if (at + kSlotAhead < count) Object::PrefetchSlot(agents_[at + kSlotAhead].Id());
    if (at + kAgentAhead < count)
      if (const NavMeshAgent* next = agents_[at + kAgentAhead].Get()) __builtin_prefetch(next);
    if (at + kOwnerAhead < count)
      if (const NavMeshAgent* next = agents_[at + kOwnerAhead].Get()) next->Owner().PrefetchTransform();
    NavMeshAgent* a = agents_[at].Get();
    if (!a || !a->IsActiveAndEnabled() || a->Owner().IsDestroyPending()) continue;
    GameObject& g = a->Owner();
    if (!nested && g.Parent() && g.Parent() != clearAbove) {
      for (const GameObject* up = g.Parent(); up && !nested; up = up->Parent()) nested = up->GetComponent<NavMeshAgent>() != nullptr;
      if (!nested) clearAbove = g.Parent();
    }
    Walk(*a, dt);
    w.agents.push_back(a);
    w.pos.push_back(g.Position());
    w.radius.push_back(a->radius);
    w.velocity.push_back(a->velocity);
  }
  if (nested)
    for (size_t i = 0; i < w.agents.size(); ++i) w.pos[i] = w.agents[i]->Owner().Position();
  Separate();
  for (size_t i = 0; i < w.agents.size(); ++i) {
    NavMeshAgent* a = w.agents[i];
    PushOutOfObstacles(*a, nested ? a->Owner().Position() : w.pos[i]);
  }
  w.agents.clear();  // no pointer outlives the step
}

void NavigationSystem::Walk(NavMeshAgent& agent, float dt) {
  NavMeshAgent* a = &agent;
  GameObject& g = a->Owner();
  Vec3 p = g.Position();
  if (grid_.valid) p.y = grid_.height;
  if (!a->hasPath || dt <= 0) {
    a->velocity = Vec3(0);
    return;
  }
  // Re-plan when the destination moved by more than a cell (units chase moving targets).
  const float moved = glm::length(a->destination - a->pathFor);
  if (a->corners.empty() || moved > std::max(0.25f, grid_.cell)) {
    a->corners = PlanPath(p, a->destination);
    a->pathFor = a->destination;
  }
  if (a->corners.empty()) {
    a->velocity = Vec3(0);
    return;
  }
  // Agents bound for the same corner (a crowd coming round a rock) can stand round it for ever,
  // each put back by the others as far as it steps. Near its corner, an agent that already sees
  // the next one goes straight on to it.
  if (a->corners.size() > 1) {
    const Vec3 c = a->corners.front();
    if (glm::length(Vec2(c.x - p.x, c.z - p.z)) <= 2 * a->radius + grid_.cell && SegmentClear(p, a->corners[1]))
      a->corners.erase(a->corners.begin());
  }
  // Distance along what is left of the path, to judge the stop.
  float toEnd = 0;
  Vec3 at = p;
  for (const Vec3& c : a->corners) {
    toEnd += glm::length(Vec2(c.x - at.x, c.z - at.z));
    at = c;
  }
  const float straight = glm::length(a->destination - p);
  // Aim a hair inside the stopping distance, so that a stopped agent is always within it. The
  // distance counts height too (a wall raised off the ground), so the agent walks on over the
  // ground until the straight line to its destination is short enough.
  constexpr float kInside = 1e-3f;
  const float inside = std::max(0.0f, a->stoppingDistance - kInside);
  const float rise = std::fabs(a->destination.y - p.y);
  const float reach = inside > rise ? std::sqrt(inside * inside - rise * rise) : 0.0f;
  const float flat = glm::length(Vec2(a->destination.x - p.x, a->destination.z - p.z));
  // A destination that drifted less than a re-plan leaves the last corner behind; near the end
  // of a direct path, walk to where the destination is now.
  if (a->corners.size() == 1 && toEnd <= reach + grid_.cell && flat > reach) {
    const Vec3 goal(a->destination.x, p.y, a->destination.z);
    if (LineClear(p, goal)) {
      a->corners[0] = goal;
      toEnd = flat;
    }
  }
  // A destination in an obstacle's margin (a hurdle set against a rock) has the path end on the
  // nearest free cell: that end is walked to, since stopping short of it would leave the agent
  // out of its stopping distance of the destination, standing there for good. It still stops as
  // soon as it is within that distance.
  const Vec3 end = a->corners.back();
  const bool endsShort =
      (std::fabs(end.x - a->destination.x) >= 1e-4f || std::fabs(end.z - a->destination.z) >= 1e-4f) && BlockedAt(a->destination);
  const float room = endsShort ? toEnd : (a->corners.size() == 1 ? std::min(toEnd, flat) : toEnd) - reach;
  if (straight <= a->stoppingDistance || room <= 1e-5f) {
    a->velocity = Vec3(0);
    g.SetPosition(p);
    return;
  }
  const float allowed = std::min(a->speed, std::sqrt(2 * kAcceleration * room));
  float step = std::min(allowed * dt, room);
  Vec3 moveDir(0);
  Vec3 np = p;
  while (step > 1e-6f && !a->corners.empty()) {
    Vec3 target = a->corners.front();
    Vec3 d = Vec3(target.x - np.x, 0, target.z - np.z);
    const float dl = glm::length(d);
    if (dl <= step) {
      np.x = target.x;
      np.z = target.z;
      step -= dl;
      if (dl > 1e-6f) moveDir = d / dl;
      if (a->corners.size() > 1) a->corners.erase(a->corners.begin());
      else break;
    } else {
      moveDir = d / dl;
      np += moveDir * step;
      step = 0;
    }
  }
  a->velocity = dt > 0 ? (np - p) / dt : Vec3(0);
  a->velocity.y = 0;
  g.SetPosition(np);
  if (glm::length(moveDir) > 0.5f && a->angularSpeed > 0) {
    const Quat want = LookRotation(moveDir);
    const Quat now = g.Rotation();
    const float half = HalfArc(now, want);
    const float angle = glm::degrees(half * 2);
    const float t = angle <= 1e-3f ? 1.0f : std::min(1.0f, a->angularSpeed * dt / angle);
    g.SetRotation(Slerp(now, want, t, half));
  }
}

}  // namespace engine
