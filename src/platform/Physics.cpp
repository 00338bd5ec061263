#include "platform/Physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "platform/GameObject.h"
#include "platform/SceneHost.h"

namespace engine {

// ---- geometry -------------------------------------------------------------------------------
namespace {
float MaxAbs(Vec3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// Projects p onto the line and clamps to the ends; a segment too short to divide by counts as the
// point a.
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
      // Parallel segments have no single closest pair, so s starts at 0 and t follows from it.
      s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      // The closest point fell beyond an end of the second segment: pin t there and solve s again,
      // since the old s belonged to the unpinned t.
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

// Works in the box's own frame, where clamping the centre to the half extents gives the nearest
// point of the box. A centre inside clamps to itself, so its distance is 0 and it overlaps.
bool SphereBox(const WorldSphere& s, const WorldBox& b) {
  const Vec3 local = glm::inverse(b.rotation) * (s.center - b.center);
  const Vec3 closest = glm::clamp(local, -b.half, b.half);
  const Vec3 d = local - closest;
  return glm::dot(d, d) <= s.radius * s.radius;
}

// Separating axis test: boxes are apart exactly when their projections are apart on a face normal
// of either (3 + 3) or on a cross product of two edges (9). Boxes that just touch count as
// overlapping.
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
      // Near-parallel edges give a cross product too short to normalise; the face normals cover
      // that case.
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
  // Steps are about one radius long: a segment of 4 with radius 1 gets 4 steps and 5 spheres. The
  // lower limit of 1 keeps the division by steps valid for a segment of no length.
  const int steps = std::clamp(static_cast<int>(std::ceil(len / std::max(c.radius, 1e-3f))), 1, 32);
  for (int i = 0; i <= steps; ++i) {
    const Vec3 p = glm::mix(c.a, c.b, static_cast<float>(i) / static_cast<float>(steps));
    if (SphereBox({p, c.radius}, b)) return true;
  }
  return false;
}

// Solves |m + d t| = r for its nearer root, with d of unit length. From 5 away and straight at a
// radius of 1, b = -5, c = 24, disc = 1 and t = 4. A start inside gives a negative root, raised to
// 0.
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
  // Narrows [tmin, tmax] to the stretch of ray inside each pair of faces; an empty stretch is a
  // miss. Starting tmin at 0 makes an origin inside hit at 0 and rules out a box behind.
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
// The bounds of each kind's world shape: the colliders' own and the physics step's.
void SphereBounds(const WorldSphere& w, Vec3& lo, Vec3& hi) {
  lo = w.center - Vec3(w.radius);
  hi = w.center + Vec3(w.radius);
}
void BoxBounds(const WorldBox& b, Vec3& lo, Vec3& hi) {
  const glm::mat3 m = glm::mat3_cast(b.rotation);
  Vec3 ext(0);
  for (int i = 0; i < 3; ++i) ext += glm::abs(m[i]) * b.half[i];
  lo = b.center - ext;
  hi = b.center + ext;
}
void CapsuleBounds(const WorldCapsule& c, Vec3& lo, Vec3& hi) {
  lo = glm::min(c.a, c.b) - Vec3(c.radius);
  hi = glm::max(c.a, c.b) + Vec3(c.radius);
}
}  // namespace

// ---- colliders ------------------------------------------------------------------------------

void Collider::OnEnable() {
  if (SceneHost* h = Owner().Host()) h->GetPhysics().Register(*this);
}
void Collider::OnDisable() {
  if (SceneHost* h = Owner().Host()) h->GetPhysics().Unregister(*this);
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
void SphereCollider::Bounds(Vec3& lo, Vec3& hi) const { SphereBounds(World(), lo, hi); }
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
void BoxCollider::Bounds(Vec3& lo, Vec3& hi) const { BoxBounds(World(), lo, hi); }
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
void CapsuleCollider::Bounds(Vec3& lo, Vec3& hi) const { CapsuleBounds(AsCapsule(), lo, hi); }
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

void Physics::Register(Collider& c) { colliders_.Add(c); }

void Physics::Unregister(Collider& c) { colliders_.Remove(c); }

namespace {
// Null stands for a destroyed collider: the const queries cannot purge the list as Step does, so
// they can meet dead entries.
bool Usable(const Collider* c) { return c && c->IsActiveAndEnabled() && !c->Owner().IsDestroyPending(); }
}  // namespace

// direction is normalised so that distances are world units. Triggers are hit like solid
// colliders, and on equal distances the earlier registered collider stays.
std::optional<RaycastHit> Physics::Raycast(Vec3 origin, Vec3 direction, uint32_t mask, float maxDistance) const {
  const float len = glm::length(direction);
  if (len < 1e-12f) return std::nullopt;
  const Vec3 d = direction / len;
  std::optional<RaycastHit> best;
  for (const auto& r : colliders_) {
    Collider* c = r.Get();
    // The owner's layer must lie in 0 to 31 for this shift.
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

// ---- rigid bodies --------------------------------------------------------------------------

void Rigidbody::Describe(TypeBuilder<Rigidbody>& t) {
  t.Field("mass", &Rigidbody::mass)
      .Field("drag", &Rigidbody::drag)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("isKinematic", &Rigidbody::isKinematic)
      .Field("velocity", &Rigidbody::velocity);
}
void Rigidbody::OnEnable() {
  if (SceneHost* h = Owner().Host()) h->GetPhysics().Register(*this);
}
void Rigidbody::OnDisable() {
  if (SceneHost* h = Owner().Host()) h->GetPhysics().Unregister(*this);
}

void Physics::Register(Rigidbody& b) { bodies_.Add(b); }

void Physics::Unregister(Rigidbody& b) { bodies_.Remove(b); }

void Physics::Integrate(float dt) {
  bodies_.Compact();
  for (const auto& r : bodies_) {
    Rigidbody* b = r.Get();
    if (!b || !b->IsActiveAndEnabled() || b->Owner().IsDestroyPending()) continue;
    if (b->isKinematic) {
      b->pendingForce_ = Vec3(0);
      continue;
    }
    Vec3 accel = b->mass > 0 ? b->pendingForce_ / b->mass : Vec3(0);
    if (b->useGravity) accel.y -= Rigidbody::kGravity;
    b->velocity += accel * dt;
    if (b->drag > 0) b->velocity *= 1.0f / (1.0f + b->drag * dt);
    b->pendingForce_ = Vec3(0);
    if (dt > 0) b->Owner().SetPosition(b->Owner().Position() + b->velocity * dt);
  }
}

// ---- swept trigger entry ------------------------------------------------------------------------
namespace {

// Index in the upper half, generation in the lower: index 5, generation 2 is 0x500000002. A new
// collider in a reused slot has another generation and so does not inherit the old one's touching
// pairs.
uint64_t IdKey(ObjectId id) { return (static_cast<uint64_t>(id.index) << 32) | id.generation; }

// A collider's shape in world space at this step, which can be moved back along its path.
struct Shape {
  enum Kind { kSphere, kBox, kCapsule } kind = kSphere;
  WorldSphere sphere{};
  WorldBox box{};
  WorldCapsule capsule{};

  Shape At(Vec3 offset) const {
    Shape s = *this;
    s.sphere.center += offset;
    s.box.center += offset;
    s.capsule.a += offset;
    s.capsule.b += offset;
    return s;
  }
  // The smallest extent through the shape: sampling a path at half of it cannot step over it.
  float Thickness() const {
    switch (kind) {
      case kSphere: return 2 * sphere.radius;
      case kBox: return 2 * std::min({box.half.x, box.half.y, box.half.z});
      case kCapsule: return 2 * capsule.radius;
    }
    return 0;
  }
};

// The shape and its bounds, the bounds from the shape where the collider's kind is known (its
// own Bounds works them out of the same world shape; the kinds are final).
Shape ShapeOf(const Collider& c, Vec3& lo, Vec3& hi) {
  Shape s;
  if (const auto* sc = GameObject::As<SphereCollider>(&c)) {
    s.kind = Shape::kSphere;
    s.sphere = sc->World();
    SphereBounds(s.sphere, lo, hi);
  } else if (const auto* bc = GameObject::As<BoxCollider>(&c)) {
    s.kind = Shape::kBox;
    s.box = bc->World();
    BoxBounds(s.box, lo, hi);
  } else {
    s.kind = Shape::kCapsule;
    s.capsule = c.AsCapsule();
    if (GameObject::As<CapsuleCollider>(&c)) CapsuleBounds(s.capsule, lo, hi);
    else c.Bounds(lo, hi);
  }
  return s;
}

// Follows the same pair rules as ShapesOverlap, but on snapshots that can be shifted; a change to
// one needs the other, or queries and contacts would disagree.
bool Overlap(const Shape& x, const Shape& y) {
  if (x.kind == Shape::kSphere && y.kind == Shape::kSphere) {
    const float r = x.sphere.radius + y.sphere.radius;
    const Vec3 d = x.sphere.center - y.sphere.center;
    return glm::dot(d, d) <= r * r;
  }
  if (x.kind == Shape::kSphere || y.kind == Shape::kSphere) {
    const Shape& s = x.kind == Shape::kSphere ? x : y;
    const Shape& o = x.kind == Shape::kSphere ? y : x;
    if (o.kind == Shape::kBox) return SphereBox(s.sphere, o.box);
    const Vec3 p = ClosestOnSegment(s.sphere.center, o.capsule.a, o.capsule.b);
    const float r = o.capsule.radius + s.sphere.radius;
    return glm::dot(p - s.sphere.center, p - s.sphere.center) <= r * r;
  }
  if (x.kind == Shape::kBox && y.kind == Shape::kBox) return BoxBox(x.box, y.box);
  if (x.kind == Shape::kBox) return CapsuleBox(y.capsule, x.box);
  if (y.kind == Shape::kBox) return CapsuleBox(x.capsule, y.box);
  const float r = x.capsule.radius + y.capsule.radius;
  return SegmentSegmentDist2(x.capsule.a, x.capsule.b, y.capsule.a, y.capsule.b) <= r * r;
}

constexpr int kMaxSamples = 256;  // bounds the work of one pair in one step

}  // namespace

struct Physics::Scratch {
  struct Item {
    Collider* c;
    Shape shape;
    Vec3 moved;  // world displacement since the last step
    Vec3 lo, hi; // bounds of the whole sweep
    // What the pair sweep asks of the collider, copied while it is at hand: the sweep meets each
    // item many times, and the colliders lie all over memory.
    const GameObject* owner = nullptr;
    uint64_t key = 0;  // IdKey of the collider
    bool trigger = false;
  };
  struct Entry {
    float when;  // fraction of the step's movement at which the pair began to touch
    size_t order;
    TriggerContact contact;
  };
  std::vector<Item> items, sorted;
  std::vector<float> edges;
  std::vector<uint64_t> order, spare;
  std::vector<std::pair<float, uint32_t>> keys;
  std::vector<uint32_t> at;
  // The sweep's view of the sorted items, side by side: most candidate pairs are told apart by
  // their bounds and owners alone.
  struct Box {
    Vec3 lo, hi;
    const GameObject* owner;
    bool trigger;
  };
  std::vector<Box> boxes;
  std::vector<Entry> entries;
  std::vector<PairKey> now;
  std::vector<size_t> nextTrigger;
};

// Scratch is complete only in this file, so the delete has to be compiled here.
void Physics::ScratchDeleter::operator()(Scratch* s) const { delete s; }

void SweepOrder(std::span<const float> lo, std::vector<uint64_t>& order, std::vector<uint64_t>& spare,
                std::vector<std::pair<float, uint32_t>>& keys, std::vector<uint32_t>& out) {
  // Each key is the edge as an unsigned number in the order of the floats (both zeros alike)
  // above its place, so sorting the numbers gives the stable order: by their digits from the
  // lowest up, each pass keeping the order of the one before. A NaN has no place among the
  // floats: then the comparison sort is used as it stands.
  out.clear();
  order.resize(lo.size());
  bool numbers = true;
  for (size_t k = 0; k < lo.size(); ++k) {
    const float v = lo[k];
    if (v != v) numbers = false;
    const float edge = v == 0 ? 0.0f : v;
    uint32_t bits;
    std::memcpy(&bits, &edge, sizeof bits);
    const uint32_t rank = bits & 0x80000000u ? ~bits : bits | 0x80000000u;
    order[k] = static_cast<uint64_t>(rank) << 32 | k;
  }
  if (numbers) {
    constexpr int kDigit = 11;
    constexpr uint32_t kBuckets = 1u << kDigit;
    spare.resize(order.size());
    std::vector<uint32_t> count(kBuckets);
    for (int shift = 32; shift < 64; shift += kDigit) {  // the edge's 32 bits, 11 at a time
      std::fill(count.begin(), count.end(), 0u);
      for (uint64_t o : order) ++count[(o >> shift) & (kBuckets - 1)];
      uint32_t sum = 0;
      for (uint32_t& c : count) sum += std::exchange(c, sum);
      for (uint64_t o : order) spare[count[(o >> shift) & (kBuckets - 1)]++] = o;
      order.swap(spare);
    }
    for (uint64_t o : order) out.push_back(static_cast<uint32_t>(o));
    return;
  }
  keys.resize(lo.size());
  for (size_t k = 0; k < lo.size(); ++k) keys[k] = {lo[k], static_cast<uint32_t>(k)};
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& k : keys) out.push_back(k.second);
}

std::span<const TriggerContact> Physics::Step(const Scene& /*scene*/, float dt) {
  Integrate(dt);
  contacts_.clear();
  colliders_.Compact();
  if (!scratch_) scratch_.reset(new Scratch);
  using Item = Scratch::Item;
  using Entry = Scratch::Entry;
  std::vector<Item>& items = scratch_->items;
  items.clear();
  ++steps_;
  // Colliders lie all over memory: start loading the slot, the collider and its object a few
  // entries ahead so a crowd's loads overlap (hints only; nothing is read early).
  constexpr size_t kSlotAhead = 12, kColliderAhead = 6, kOwnerAhead = 3;
  const size_t count = colliders_.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + kSlotAhead < count) Object::PrefetchSlot(colliders_[i + kSlotAhead].Id());
    if (i + kColliderAhead < count)
      if (const Collider* next = colliders_[i + kColliderAhead].Get()) __builtin_prefetch(next);
    if (i + kOwnerAhead < count)
      if (const Collider* next = colliders_[i + kOwnerAhead].Get()) next->PrefetchOwner();
    Collider* c = colliders_[i].Get();
    if (!Usable(c)) continue;
    const Vec3 at = c->Owner().Position();
    Item it{c, {}, Vec3(0), {}, {}, &c->Owner(), IdKey(c->Id()), c->isTrigger};
    it.shape = ShapeOf(*c, it.lo, it.hi);
    // Only trigger volumes (projectiles, zones) are swept, from where the last step found them:
    // solid bodies walk far slower than one unit per frame, and a unit placed somewhere by a
    // script must not sweep across the field.
    if (c->isTrigger && c->stepSeen_ != 0 && c->stepSeen_ + 1 == steps_) it.moved = at - c->stepPosition_;
    c->stepPosition_ = at;
    c->stepSeen_ = steps_;
    it.lo = glm::min(it.lo, it.lo - it.moved);
    it.hi = glm::max(it.hi, it.hi - it.moved);
    items.push_back(it);
  }
  // Sweep and prune on X; ties keep registration order so results are deterministic. The sort
  // moves small keys, then the items once (the same stable order as sorting the items themselves).
  {
    std::vector<float>& edges = scratch_->edges;
    edges.resize(items.size());
    for (size_t k = 0; k < items.size(); ++k) edges[k] = items[k].lo.x;
    SweepOrder(edges, scratch_->order, scratch_->spare, scratch_->keys, scratch_->at);
    std::vector<Item>& sorted = scratch_->sorted;
    sorted.clear();
    for (uint32_t k : scratch_->at) sorted.push_back(items[k]);
    items.swap(sorted);
  }

  std::vector<Entry>& entries = scratch_->entries;
  entries.clear();
  std::vector<PairKey>& now = scratch_->now;
  now.clear();
  // Only pairs with a trigger volume count. A crowd of solid bodies overlaps on X a great deal,
  // so a solid item jumps straight from trigger to trigger (same pairs, same order as a full walk).
  const size_t n = items.size();
  std::vector<size_t>& nextTrigger = scratch_->nextTrigger;
  nextTrigger.assign(n + 1, n);
  for (size_t k = n; k-- > 0;) nextTrigger[k] = items[k].trigger ? k : nextTrigger[k + 1];
  std::vector<Scratch::Box>& boxes = scratch_->boxes;
  boxes.resize(n);
  for (size_t k = 0; k < n; ++k) boxes[k] = Scratch::Box{items[k].lo, items[k].hi, items[k].owner, items[k].trigger};
  for (size_t i = 0; i < n; ++i) {
    const Scratch::Box a = boxes[i];
    const bool solidA = !a.trigger;
    for (size_t j = solidA ? nextTrigger[i + 1] : i + 1; j < n && boxes[j].lo.x <= a.hi.x;
         j = solidA ? nextTrigger[j + 1] : j + 1) {
      const Scratch::Box& b = boxes[j];
      if (a.owner == b.owner) continue;
      if (a.hi.y < b.lo.y || b.hi.y < a.lo.y || a.hi.z < b.lo.z || b.hi.z < a.lo.z) continue;
      const Item& A = items[i];
      const Item& B = items[j];
      const uint64_t ka = A.key, kb = B.key;
      const PairKey key = ka < kb ? PairKey{ka, kb} : PairKey{kb, ka};
      const bool touchingBefore = std::binary_search(touching_.begin(), touching_.end(), key);
      const bool touchingNow = Overlap(A.shape, B.shape);
      if (touchingNow) now.push_back(key);
      if (touchingBefore) continue;
      // Sample the relative movement from the last step's positions to this step's.
      const Vec3 relative = A.moved - B.moved;
      const float spacing = 0.5f * std::max(std::min(A.shape.Thickness(), B.shape.Thickness()), 1e-3f);
      const int samples = std::clamp(static_cast<int>(std::ceil(glm::length(relative) / spacing)), 1, kMaxSamples);
      std::optional<float> when;
      for (int k = 1; k < samples && !when; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(samples);
        if (Overlap(A.shape.At(-A.moved * (1 - t)), B.shape.At(-B.moved * (1 - t)))) when = t;
      }
      if (!when && touchingNow) when = 1.0f;
      if (when) entries.push_back(Entry{*when, entries.size(), TriggerContact{A.c, B.c}});
    }
  }
  std::sort(now.begin(), now.end());
  touching_.swap(now);
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.when != b.when ? a.when < b.when : a.order < b.order; });
  for (const Entry& e : entries) contacts_.push_back(e.contact);
  // The lists keep their room, not their contents: nothing points into the scene between steps.
  entries.clear();
  items.clear();
  scratch_->sorted.clear();
  return contacts_;
}

}  // namespace engine
