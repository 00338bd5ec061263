#pragma once
// Sensor of an enemy unit with a shooting rider: keeps the nearest player troop in reach in
// `closestTarget` for the rider to aim at, and calms the unit's animation when
// there is none.
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/TypeInfo.h"

namespace game {

class EShootTarget : public engine::Component {
 public:
  float range = 1;                                ///< reach of the query, world units [>= 0]
  engine::Ref<engine::GameObject> closestTarget;  ///< winner of the last query; none when nothing is in reach

  static void Describe(engine::TypeBuilder<EShootTarget>& t);
  void Update() override;
};

}  // namespace game
