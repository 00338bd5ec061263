#include "platform/Physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace engine {

// ---- layers ---------------------------------------------------------------------------------
namespace {
std::array<std::string, 32>& LayerNames() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n{};
    n[0] = "Default";
    return n;
  }();
  return names;
}
}  // namespace

int Layers::NameToLayer(std::string_view name) {
  auto& names = LayerNames();
  for (int i = 0; i < 32; ++i)
    if (names[static_cast<size_t>(i)] == name) return i;
  for (int i = 1; i < 32; ++i)
    if (names[static_cast<size_t>(i)].empty()) {
      names[static_cast<size_t>(i)] = std::string(name);
      return i;
    }
  return -1;
}

std::string Layers::LayerToName(int layer) {
  if (layer < 0 || layer >= 32) return {};
  return LayerNames()[static_cast<size_t>(layer)];
}

uint32_t Layers::GetMask(std::initializer_list<std::string_view> names) {
  uint32_t mask = 0;
  for (auto n : names) {
    const int l = NameToLayer(n);
    if (l >= 0) mask |= 1u << l;
  }
  return mask;
}

// ---- geometry -------------------------------------------------------------------------------
namespace {
float MaxAbs(Vec3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

Vec3 ClosestOnSegment(Vec3 p, Vec3 a, Vec3 b) {
  const Vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  if (len2 < 1e-12f) return a;
  const float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
  return a + ab * t;
}

// Squared distance between segments p1q1 and p2q2 (after Ericson, Real-Time Collision Detection 5.1.9).
float SegmentSegmentDist2(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2) {
  const Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
  float s, t;
  if (a <= 1e-12f && e <= 1e-12f) return glm::dot(r, r);
  if (a <= 1e-12f) {
    s = 0;
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= 1e-12f) {
      t = 0;
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = glm::dot(d1, d2), denom = a * e - b * b;
      s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  const Vec3 c1 = p1 + d1 * s, c2 = p2 + d2 * t;
  return glm::dot(c1 - c2, c1 - c2);
}

bool SphereBox(const WorldSphere& s, const WorldBox& b) {
  const Vec3 local = glm::inverse(b.rotation) * (s.center - b.center);
  const Vec3 closest = glm::clamp(local, -b.half, b.half);
  const Vec3 d = local - closest;
  return glm::dot(d, d) <= s.radius * s.radius;
}

bool BoxBox(const WorldBox& A, const WorldBox& B) {
  const glm::mat3 ra = glm::mat3_cast(A.rotation), rb = glm::mat3_cast(B.rotation);
  const Vec3 t = B.center - A.center;
  std::array<Vec3, 15> axes;
  size_t n = 0;
  for (int i = 0; i < 3; ++i) axes[n++] = ra[i];
  for (int i = 0; i < 3; ++i) axes[n++] = rb[i];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const Vec3 c = glm::cross(ra[i], rb[j]);
      if (glm::dot(c, c) > 1e-10f) axes[n++] = glm::normalize(c);
    }
  for (size_t k = 0; k < n; ++k) {
    const Vec3 L = axes[k];
    float pa = 0, pb = 0;
    for (int i = 0; i < 3; ++i) {
      pa += A.half[i] * std::fabs(glm::dot(ra[i], L));
      pb += B.half[i] * std::fabs(glm::dot(rb[i], L));
    }
    if (std::fabs(glm::dot(t, L)) > pa + pb) return false;
  }
  return true;
}

// A capsule against a box, tested as spheres spaced along its segment.
bool CapsuleBox(const WorldCapsule& c, const WorldBox& b) {
  const float len = glm::length(c.b - c.a);
  const int steps = std::clamp(static_cast<int>(std::ceil(len / std::max(c.radius, 1e-3f))), 1, 32);
  for (int i = 0; i <= steps; ++i) {
    const Vec3 p = glm::mix(c.a, c.b, static_cast<float>(i) / static_cast<float>(steps));
    if (SphereBox({p, c.radius}, b)) return true;
  }
  return false;
}

std::optional<float> RaySphere(Vec3 o, Vec3 d, const WorldSphere& s, float maxDistance) {
  const Vec3 m = o - s.center;
  const float b = glm::dot(m, d), c = glm::dot(m, m) - s.radius * s.radius;
  if (c > 0 && b > 0) return std::nullopt;
  const float disc = b * b - c;
  if (disc < 0) return std::nullopt;
  const float t = std::max(0.0f, -b - std::sqrt(disc));
  if (t > maxDistance) return std::nullopt;
  return t;
}

std::optional<float> RayBox(Vec3 o, Vec3 d, const WorldBox& b, float maxDistance) {
  const Quat inv = glm::inverse(b.rotation);
  const Vec3 lo = inv * (o - b.center), ld = inv * d;
  float tmin = 0, tmax = maxDistance;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(ld[i]) < 1e-12f) {
      if (lo[i] < -b.half[i] || lo[i] > b.half[i]) return std::nullopt;
    } else {
      float t1 = (-b.half[i] - lo[i]) / ld[i], t2 = (b.half[i] - lo[i]) / ld[i];
      if (t1 > t2) std::swap(t1, t2);
      tmin = std::max(tmin, t1);
      tmax = std::min(tmax, t2);
      if (tmin > tmax) return std::nullopt;
    }
  }
  return tmin;
}

bool ShapesOverlap(const Collider& x, const Collider& y) {
  const auto* sx = dynamic_cast<const SphereCollider*>(&x);
  const auto* bx = dynamic_cast<const BoxCollider*>(&x);
  const auto* sy = dynamic_cast<const SphereCollider*>(&y);
  const auto* by = dynamic_cast<const BoxCollider*>(&y);
  if (sx) return y.Overlaps(sx->World());
  if (sy) return x.Overlaps(sy->World());
  if (bx && by) return BoxBox(bx->World(), by->World());
  if (bx) return CapsuleBox(y.AsCapsule(), bx->World());
  if (by) return CapsuleBox(x.AsCapsule(), by->World());
  const WorldCapsule cx = x.AsCapsule(), cy = y.AsCapsule();
  const float r = cx.radius + cy.radius;
  return SegmentSegmentDist2(cx.a, cx.b, cy.a, cy.b) <= r * r;
}
}  // namespace

// ---- colliders ------------------------------------------------------------------------------

void Collider::OnEnable() {
  if (Engine* e = Engine::TryCurrent()) e->GetPhysics().Register(*this);
}
void Collider::OnDisable() {
  if (Engine* e = Engine::TryCurrent()) e->GetPhysics().Unregister(*this);
}

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
  DescribeBase(t);
  t.Field("radius", &SphereCollider::radius);
}
WorldSphere SphereCollider::World() const {
  const GameObject& g = Owner();
  const Vec3 s = g.LossyScale();
  return {g.Position() + g.Rotation() * (center * s), radius * MaxAbs(s)};
}
void SphereCollider::Bounds(Vec3& lo, Vec3& hi) const {
  const WorldSphere w = World();
  lo = w.center - Vec3(w.radius);
  hi = w.center + Vec3(w.radius);
}
bool SphereCollider::Overlaps(const WorldSphere& s) const {
  const WorldSphere w = World();
  const float r = w.radius + s.radius;
  const Vec3 d = w.center - s.center;
  return glm::dot(d, d) <= r * r;
}
bool SphereCollider::Overlaps(const Collider& other) const { return ShapesOverlap(*this, other); }
std::optional<float> SphereCollider::Raycast(Vec3 o, Vec3 d, float maxDistance) const {
  return RaySphere(o, d, World(), maxDistance);
}
WorldCapsule SphereCollider::AsCapsule() const {
  const WorldSphere w = World();
  return {w.center, w.center, w.radius};
}

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
  DescribeBase(t);
  t.Field("size", &BoxCollider::size);
}
WorldBox BoxCollider::World() const {
  const GameObject& g = Owner();
  const Vec3 s = g.LossyScale();
  const Quat r = g.Rotation();
  return {g.Position() + r * (center * s), r, glm::abs(size * s) * 0.5f};
}
void BoxCollider::Bounds(Vec3& lo, Vec3& hi) const {
  const WorldBox b = World();
  const glm::mat3 m = glm::mat3_cast(b.rotation);
  Vec3 ext(0);
  for (int i = 0; i < 3; ++i) ext += glm::abs(m[i]) * b.half[i];
  lo = b.center - ext;
  hi = b.center + ext;
}
bool BoxCollider::Overlaps(const WorldSphere& s) const { return SphereBox(s, World()); }
bool BoxCollider::Overlaps(const Collider& other) const { return ShapesOverlap(*this, other); }
std::optional<float> BoxCollider::Raycast(Vec3 o, Vec3 d, float maxDistance) const {
  return RayBox(o, d, World(), maxDistance);
}
WorldCapsule BoxCollider::AsCapsule() const {
  const WorldBox b = World();
  return {b.center, b.center, glm::length(b.half)};
}

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
  DescribeBase(t);
  t.Field("radius", &CapsuleCollider::radius).Field("height", &CapsuleCollider::height).Field("direction", &CapsuleCollider::direction);
}
WorldCapsule CapsuleCollider::AsCapsule() const {
  const GameObject& g = Owner();
  const Vec3 s = g.LossyScale();
  const int axis = std::clamp(direction, 0, 2);
  Vec3 along(0);
  along[axis] = 1;
  const float other = axis == 0 ? std::max(std::fabs(s.y), std::fabs(s.z))
                    : axis == 1 ? std::max(std::fabs(s.x), std::fabs(s.z))
                                : std::max(std::fabs(s.x), std::fabs(s.y));
  const float r = radius * other;
  const float halfSeg = std::max(0.0f, height * std::fabs(s[axis]) * 0.5f - r);
  const Vec3 c = g.Position() + g.Rotation() * (center * s);
  const Vec3 axisWorld = g.Rotation() * along;
  return {c - axisWorld * halfSeg, c + axisWorld * halfSeg, r};
}
void CapsuleCollider::Bounds(Vec3& lo, Vec3& hi) const {
  const WorldCapsule c = AsCapsule();
  lo = glm::min(c.a, c.b) - Vec3(c.radius);
  hi = glm::max(c.a, c.b) + Vec3(c.radius);
}
bool CapsuleCollider::Overlaps(const WorldSphere& s) const {
  const WorldCapsule c = AsCapsule();
  const Vec3 p = ClosestOnSegment(s.center, c.a, c.b);
  const float r = c.radius + s.radius;
  return glm::dot(p - s.center, p - s.center) <= r * r;
}
bool CapsuleCollider::Overlaps(const Collider& other) const { return ShapesOverlap(*this, other); }
std::optional<float> CapsuleCollider::Raycast(Vec3 o, Vec3 d, float maxDistance) const {
  const WorldCapsule c = AsCapsule();
  const float len = glm::length(c.b - c.a);
  const int steps = std::clamp(static_cast<int>(std::ceil(len / std::max(c.radius, 1e-3f))), 1, 32);
  std::optional<float> best;
  for (int i = 0; i <= steps; ++i) {
    const Vec3 p = glm::mix(c.a, c.b, static_cast<float>(i) / static_cast<float>(steps));
    if (auto t = RaySphere(o, d, {p, c.radius}, maxDistance); t && (!best || *t < *best)) best = t;
  }
  return best;
}

// ---- the physics world ------------------------------------------------------------------------

void Physics::Register(Collider& c) {
  Ref<Collider> r(&c);
  if (std::find(colliders_.begin(), colliders_.end(), r) == colliders_.end()) colliders_.push_back(r);
}

void Physics::Unregister(Collider& c) {
  const ObjectId id = c.Id();
  std::erase_if(colliders_, [&](const Ref<Collider>& r) { return r.Id() == id; });
}

namespace {
bool Usable(const Collider* c) { return c && c->IsActiveAndEnabled() && !c->Owner().IsDestroyPending(); }
}  // namespace

std::optional<RaycastHit> Physics::Raycast(Vec3 origin, Vec3 direction, uint32_t mask, float maxDistance) const {
  const float len = glm::length(direction);
  if (len < 1e-12f) return std::nullopt;
  const Vec3 d = direction / len;
  std::optional<RaycastHit> best;
  for (const auto& r : colliders_) {
    Collider* c = r.Get();
    if (!Usable(c) || !(mask & (1u << c->Owner().layer))) continue;
    if (auto t = c->Raycast(origin, d, maxDistance); t && (!best || *t < best->distance))
      best = RaycastHit{c, origin + d * *t, *t};
  }
  return best;
}

std::vector<Collider*> Physics::OverlapSphere(Vec3 center, float radius, uint32_t mask) const {
  std::vector<Collider*> out;
  for (const auto& r : colliders_) {
    Collider* c = r.Get();
    if (!Usable(c) || !(mask & (1u << c->Owner().layer))) continue;
    if (c->Overlaps(WorldSphere{center, radius})) out.push_back(c);
  }
  return out;
}

bool Physics::CheckSphere(Vec3 center, float radius, uint32_t mask) const {
  for (const auto& r : colliders_) {
    Collider* c = r.Get();
    if (!Usable(c) || !(mask & (1u << c->Owner().layer))) continue;
    if (c->Overlaps(WorldSphere{center, radius})) return true;
  }
  return false;
}

std::span<const TriggerContact> Physics::Step(float /*dt*/) {
  contacts_.clear();
  std::erase_if(colliders_, [](const Ref<Collider>& r) { return !r; });

  struct Item {
    Collider* c;
    Vec3 lo, hi;
  };
  std::vector<Item> items;
  items.reserve(colliders_.size());
  for (const auto& r : colliders_) {
    Collider* c = r.Get();
    if (!Usable(c)) continue;
    Item it{c, {}, {}};
    c->Bounds(it.lo, it.hi);
    items.push_back(it);
  }
  // Sweep and prune on X; ties keep registration order so results are deterministic.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.lo.x < b.lo.x; });

  auto key = [](const Collider* a, const Collider* b) {
    ObjectId x = a->Id(), y = b->Id();
    if (y.index < x.index) std::swap(x, y);
    // Generations are folded in so that a reused slot reads as a new collider.
    return (static_cast<uint64_t>(x.index) << 40) ^ (static_cast<uint64_t>(y.index) << 16) ^
           (static_cast<uint64_t>(x.generation) * 0x9E3779B1u) ^ (static_cast<uint64_t>(y.generation) * 0x85EBCA77u << 1);
  };
  std::unordered_set<uint64_t> now;
  for (size_t i = 0; i < items.size(); ++i) {
    for (size_t j = i + 1; j < items.size() && items[j].lo.x <= items[i].hi.x; ++j) {
      const Item& A = items[i];
      const Item& B = items[j];
      if (!A.c->isTrigger && !B.c->isTrigger) continue;
      if (&A.c->Owner() == &B.c->Owner()) continue;
      if (A.hi.y < B.lo.y || B.hi.y < A.lo.y || A.hi.z < B.lo.z || B.hi.z < A.lo.z) continue;
      if (!A.c->Overlaps(*B.c)) continue;
      const uint64_t k = key(A.c, B.c);
      now.insert(k);
      if (!touching_.count(k)) {
        // Report in a stable order: the earlier-registered collider first.
        contacts_.push_back(TriggerContact{A.c, B.c});
      }
    }
  }
  touching_ = std::move(now);
  return contacts_;
}

}  // namespace engine
