#pragma once
// Sensor on the rider of a player horse troop: hands the nearest enemy unit in reach to the
// troop's PlayerForce, turns the troop (the rider's parent) to face it, deals the rider's melee
// blow (30) and releases the rider's arrow at the target of the troop's shooting sensor.
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/TypeInfo.h"

namespace game {

class RiderTargetRange : public engine::Component {
 public:
  float range = 1;  ///< reach of the query, world units [>= 0]

  static constexpr int32_t kBlow = 30;

  static void Describe(engine::TypeBuilder<RiderTargetRange>& t);
  void Update() override;
  void HitTheTarget();
  void ArrowShootSyncAnim();

 private:
  engine::Ref<engine::GameObject> closestTarget;
};

}  // namespace game
