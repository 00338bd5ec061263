#pragma once
// Colliders (sphere, box, capsule) on named layers, raycasts and sphere overlaps against layer
// masks, and trigger entry: each frame the physics step finds pairs that began to overlap, where
// at least one side is a trigger volume, and the engine calls OnTriggerEnter on both objects.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/TypeInfo.h"

namespace engine {

/// Named layers 0..31. "Default" is 0; other names get the next free index when first named.
class Layers {
 public:
  static int NameToLayer(std::string_view name);  ///< -1 when all 32 are taken
  static std::string LayerToName(int layer);
  static uint32_t GetMask(std::initializer_list<std::string_view> names);
};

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
};

class SphereCollider : public Collider {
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

class BoxCollider : public Collider {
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

class CapsuleCollider : public Collider {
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

class Physics {
 public:
  /// Nearest hit along the ray on the layers of `mask` (triggers included), with no distance limit by default.
  std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, uint32_t mask = ~0u,
                                    float maxDistance = 1e30f) const;
  /// Every enabled collider on the layers of `mask` that overlaps the sphere.
  std::vector<Collider*> OverlapSphere(Vec3 center, float radius, uint32_t mask = ~0u) const;
  bool CheckSphere(Vec3 center, float radius, uint32_t mask = ~0u) const;

  /// Finds the trigger pairs that began to overlap since the last step.
  std::span<const TriggerContact> Step(float dt);

  void Register(Collider& c);
  void Unregister(Collider& c);
  size_t ColliderCount() const { return colliders_.size(); }

 private:
  std::vector<Ref<Collider>> colliders_;
  std::unordered_set<uint64_t> touching_;  // pairs overlapping at the last step
  std::vector<TriggerContact> contacts_;
};

}  // namespace engine
