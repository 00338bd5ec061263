#pragma once
// The structure the player defends. The first enemy that touches it loses the level: it shatters
// into its pieces, the enemies stop and cheer, every troop is struck down and hidden, and one
// second later the game enters the fail state.
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/TypeInfo.h"

namespace game {

class BreakableDamage : public engine::Component {
 public:
  bool HasBroken = false;
  engine::Ref<engine::GameObject> g1, g2, g3;  ///< the pieces, each with a fracturable body

  static constexpr int32_t kTroopStrike = 500;
  static constexpr double kFailDelay = 1.0;

  static void Describe(engine::TypeBuilder<BreakableDamage>& t);
  void OnTriggerEnter(engine::Collider& other) override;
  void RecheckTheAvailablePlayer();
  void ActivateEffects();

 private:
  void LossSequence();
};

}  // namespace game
