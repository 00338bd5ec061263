#pragma once
// Sensor of an enemy unit: lists the unit in targetsForPlayer on its first frame (the only way an
// enemy becomes a target of the troops), hands the nearest troop in reach to the unit's EnemyAi,
// turns the unit to face it and deals the unit's melee blow (10).
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/TypeInfo.h"

namespace game {

class EnemiesObjectRange : public engine::Component {
 public:
  float range = 1;         ///< reach of the query, world units [>= 0]
  float HurdlesRange = 1;  ///< declared reach for hurdles; neither the query nor the blows read it
  engine::Ref<engine::GameObject> closestTarget;  ///< winner of the last query

  static constexpr int32_t kBlow = 10;

  static void Describe(engine::TypeBuilder<EnemiesObjectRange>& t);
  void Start() override;
  void Update() override;
  void HitTheTarget();
};

}  // namespace game
