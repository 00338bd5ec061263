#pragma once
// The bomb of the bomb troops: one high jump (14 units) onto the spot where the target stood at
// launch, without turning. Hits every enemy unit it passes through for 500, once per entry, and
// flies on; it vanishes when the jump ends.
#include "ranged/LobbedProjectile.h"

namespace game {

class BombThrowScript : public LobbedProjectile {
 public:
  ProjectileKind FeelKind() const override { return ProjectileKind::Bomb; }
  float destroyRange = 10;  ///< declared; the bomb has no blast area and nothing reads it

  static constexpr float kJumpHeight = 14;

  static void Describe(engine::TypeBuilder<BombThrowScript>& t);
  void Update() override;

 protected:
  bool IsOpponent(const engine::GameObject& unit) const override;
  int32_t Damage() const override { return 500; }
  TargetRegistry* KillRegistry() const override;
  bool EndsOnContact() const override { return false; }
};

}  // namespace game
