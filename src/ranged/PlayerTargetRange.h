#pragma once
// Sensor of a player melee troop: hands the nearest enemy unit in reach to the troop's
// PlayerForce (target and CanAttack), turns the troop to face it and deals the troop's melee
// blow (10) when the attack animation calls HitTheTarget. On creation the troop may draw one of
// four interchangeable animation controllers so that a crowd does not move in lockstep.
#include "platform/Animation.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/TypeInfo.h"

namespace game {

class PlayerTargetRange : public engine::Component {
 public:
  float range = 1;  ///< reach of the query, world units [>= 0]
  engine::ControllerAsset animator1, animator2, animator3, animator4;
  bool keepRealAnimator = false;  ///< keep the controller the troop was built with

  static constexpr int32_t kBlow = 10;

  static void Describe(engine::TypeBuilder<PlayerTargetRange>& t);
  void Awake() override;
  void Update() override;
  void HitTheTarget();

 private:
  engine::Ref<engine::GameObject> closestTarget;
};

}  // namespace game
