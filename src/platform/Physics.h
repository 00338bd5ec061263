#pragma once
// Colliders (sphere, box, capsule) on named layers, raycasts and sphere overlaps against layer
// masks, rigid bodies driven by continuous forces, and trigger entry: each frame the physics step
// moves the bodies, then finds pairs that began to overlap, where at least one side is a trigger
// volume, and the engine calls OnTriggerEnter on both objects.
//
// Trigger entry is swept: each trigger volume's movement since the previous step is sampled
// finely enough (half the thinner shape's thickness) that a fast arrow or bullet cannot pass
// through a unit between two frames unnoticed. Solid bodies are taken where they stand. Each entry is reported once; a pair that is still
// overlapping at the end of the step is not reported again until it has separated. Entries of
// one step are reported in the order in which they happened along the movement.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/Layers.h"
#include "platform/Math.h"
#include "platform/TypeInfo.h"

namespace engine {

class Scene;

struct WorldSphere {
  Vec3 center;
  float radius;
};
struct WorldBox {
  Vec3 center;
  Quat rotation;
  Vec3 half;
};
struct WorldCapsule {
  Vec3 a, b;  ///< segment ends
  float radius;
};

class Collider : public Component {
 public:
  bool isTrigger = false;
  Vec3 center{0, 0, 0};  ///< offset in the object's local space

  void OnEnable() override;
  void OnDisable() override;

  /// World-space bounds for the broad phase.
  virtual void Bounds(Vec3& lo, Vec3& hi) const = 0;
  virtual bool Overlaps(const WorldSphere& s) const = 0;
  virtual bool Overlaps(const Collider& other) const = 0;
  /// Distance along the ray to the first hit, when there is one within maxDistance.
  virtual std::optional<float> Raycast(Vec3 origin, Vec3 direction, float maxDistance) const = 0;
  /// The shape in world space, for other colliders' tests.
  virtual WorldCapsule AsCapsule() const = 0;

 protected:
  static void DescribeBase(auto& t) { t.Field("isTrigger", &Collider::isTrigger).Field("center", &Collider::center); }

 private:
  friend class Physics;
  // Where the physics step last found this collider, and that step's number (0: never): a trigger
  // sweeps from there to where it is now.
  Vec3 stepPosition_{0, 0, 0};
  uint64_t stepSeen_ = 0;
};

class SphereCollider final : public Collider {
 public:
  float radius = 0.5f;  ///< local units, scaled by the largest axis of the object's scale. [>= 0]
  static void Describe(TypeBuilder<SphereCollider>& t);
  WorldSphere World() const;
  void Bounds(Vec3& lo, Vec3& hi) const override;
  bool Overlaps(const WorldSphere& s) const override;
  bool Overlaps(const Collider& other) const override;
  std::optional<float> Raycast(Vec3 origin, Vec3 direction, float maxDistance) const override;
  WorldCapsule AsCapsule() const override;
};

class BoxCollider final : public Collider {
 public:
  Vec3 size{1, 1, 1};  ///< local units, scaled by the object's scale. [>= 0 each]
  static void Describe(TypeBuilder<BoxCollider>& t);
  WorldBox World() const;
  void Bounds(Vec3& lo, Vec3& hi) const override;
  bool Overlaps(const WorldSphere& s) const override;
  bool Overlaps(const Collider& other) const override;
  std::optional<float> Raycast(Vec3 origin, Vec3 direction, float maxDistance) const override;
  WorldCapsule AsCapsule() const override;
};

class CapsuleCollider final : public Collider {
 public:
  float radius = 0.5f;  ///< [>= 0]
  float height = 2;     ///< total height including the caps, along `direction`. [>= 2 * radius]
  int32_t direction = 1;  ///< axis: 0 = X, 1 = Y, 2 = Z
  static void Describe(TypeBuilder<CapsuleCollider>& t);
  void Bounds(Vec3& lo, Vec3& hi) const override;
  bool Overlaps(const WorldSphere& s) const override;
  bool Overlaps(const Collider& other) const override;
  std::optional<float> Raycast(Vec3 origin, Vec3 direction, float maxDistance) const override;
  WorldCapsule AsCapsule() const override;
};

/// A body moved by the physics step: continuous forces added during a frame are integrated at the
/// next step (semi-implicit Euler), then cleared. It moves its object's world position; it does
/// not collide (the game needs only trigger entries).
class Rigidbody : public Component {
 public:
  float mass = 1;           ///< [> 0]
  float drag = 0;           ///< linear damping per second [>= 0]
  bool useGravity = false;  ///< the battlefield has no ground response, so bodies do not fall unless asked
  bool isKinematic = false; ///< moved by others only; forces are dropped
  Vec3 velocity{0, 0, 0};   ///< world units per second

  static constexpr float kGravity = 9.81f;

  static void Describe(TypeBuilder<Rigidbody>& t);
  void OnEnable() override;
  void OnDisable() override;
  /// Adds a continuous force (world axes) for the coming physics step.
  void AddForce(Vec3 force) { pendingForce_ += force; }
  /// The force gathered since the last step.
  Vec3 PendingForce() const { return pendingForce_; }

 private:
  friend class Physics;
  Vec3 pendingForce_{0, 0, 0};
};

struct RaycastHit {
  Collider* collider = nullptr;
  Vec3 point{0, 0, 0};
  float distance = 0;
};

/// A pair that began to overlap in this step. Valid until the next step; nobody keeps it.
struct TriggerContact {
  Ref<Collider> a;
  Ref<Collider> b;
};

/// The order in which the physics step sweeps its colliders: their places sorted by the left
/// edge `lo`, ties (and both zeros) in the order given, as a stable sort by `<` makes it, into
/// `out`; the other lists are working room. [Limit: fewer than 2^32 edges]
void SweepOrder(std::span<const float> lo, std::vector<uint64_t>& order, std::vector<uint64_t>& spare,
                std::vector<std::pair<float, uint32_t>>& keys, std::vector<uint32_t>& out);

class Physics {
 public:
  /// Nearest hit along the ray on the layers of `mask` (triggers included), with no distance limit by default.
  std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, uint32_t mask = ~0u,
                                    float maxDistance = 1e30f) const;
  /// Every enabled collider on the layers of `mask` that overlaps the sphere.
  std::vector<Collider*> OverlapSphere(Vec3 center, float radius, uint32_t mask = ~0u) const;
  bool CheckSphere(Vec3 center, float radius, uint32_t mask = ~0u) const;

  /// Moves the scene's rigid bodies by dt, then finds the trigger pairs that began to overlap
  /// since the last step, earliest along the movement first. The bodies and colliders are those
  /// the scene's components registered; the step asks nothing of whoever runs it.
  std::span<const TriggerContact> Step(const Scene& scene, float dt);

  void Register(Collider& c);
  void Unregister(Collider& c);
  void Register(Rigidbody& b);
  void Unregister(Rigidbody& b);
  size_t ColliderCount() const { return colliders_.Listed(); }

 private:
  using PairKey = std::pair<uint64_t, uint64_t>;  // the two colliders' ids, smaller first
  void Integrate(float dt);

  Registrations<Collider> colliders_;
  Registrations<Rigidbody> bodies_;
  std::vector<PairKey> touching_;  // pairs overlapping at the end of the last step, sorted
  uint64_t steps_ = 0;             // steps taken; each collider remembers the last one it was in
  std::vector<TriggerContact> contacts_;
  // The step's working lists, kept from step to step so that a step allocates nothing once the
  // field's size has been reached.
  struct Scratch;
  struct ScratchDeleter {
    void operator()(Scratch* s) const;
  };
  std::unique_ptr<Scratch, ScratchDeleter> scratch_;
};

}  // namespace engine
