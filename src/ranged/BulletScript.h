#pragma once
// The bullet of the gun troops: given no target, it flies straight along the direction its fire
// point faced, hits the first enemy unit it touches for 500 and ends there; troops, hurdles and
// scenery do not stop it.
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Physics.h"
#include "platform/TypeInfo.h"

namespace game {

class BulletScript : public engine::Component {
 public:
  float speed = 10;  ///< world units per second [>= 0]

  static constexpr int32_t kDamage = 500;

  static void Describe(engine::TypeBuilder<BulletScript>& t);
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;
  /// Clean-up of a unit just hit: a dead one leaves targetsForPlayer and is destroyed.
  void DestroyTheTarget(engine::GameObject* gO);
};

}  // namespace game
