#pragma once
// Sensor on the rider of an enemy horse unit: lists the unit in targetsForPlayer on its first
// frame, hands the nearest troop in reach to the unit's EnemyAi, turns the rider to face it,
// deals the rider's melee blow (10) and releases its arrow at the target of the unit's shooting
// sensor.
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/TypeInfo.h"

namespace game {

class E_RiderTargetRange : public engine::Component {
 public:
  float range = 1;         ///< reach of the query, world units [>= 0]
  float HurdlesRange = 1;  ///< declared reach for hurdles; neither the query nor the blows read it
  engine::Ref<engine::GameObject> closestTarget;  ///< winner of the last query

  static constexpr int32_t kBlow = 10;

  static void Describe(engine::TypeBuilder<E_RiderTargetRange>& t);
  void Start() override;
  void Update() override;
  void HitTheTarget();
  void ArrowShootSyncAnim();
};

}  // namespace game
