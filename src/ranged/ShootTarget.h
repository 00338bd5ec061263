#pragma once
// Sensor of a player troop that shoots or throws: keeps the nearest enemy unit in reach in
// `closestTarget` for the troop and its rider to aim at, and calms the troop's animation when
// there is none.
#include "combat/Launch.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/TypeInfo.h"

namespace game {

class ShootTarget : public engine::Component, public TargetSensor {
 public:
  float range = 1;                                ///< reach of the query, world units [>= 0]
  engine::Ref<engine::GameObject> closestTarget;  ///< winner of the last query; none when nothing is in reach

  static void Describe(engine::TypeBuilder<ShootTarget>& t);
  void Update() override;
  engine::GameObject* SensedTarget() const override { return closestTarget.Get(); }
};

}  // namespace game
