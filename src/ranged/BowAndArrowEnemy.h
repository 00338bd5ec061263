#pragma once
// The enemy's arrow (archer units, enemy riders): turns once to face the point above its target
// and flies straight along that heading; hits player troops for 500 and passes through
// everything else.
#include "ranged/LobbedProjectile.h"

namespace game {

class BowAndArrowEnemy : public LobbedProjectile {
 public:
  ProjectileKind FeelKind() const override { return ProjectileKind::Arrow; }
  float arrowSpeed = 20;  ///< straight flight, world units per second [>= 0]

  static void Describe(engine::TypeBuilder<BowAndArrowEnemy>& t);
  void Update() override;

 protected:
  bool IsOpponent(const engine::GameObject& unit) const override;
  int32_t Damage() const override { return 500; }
  TargetRegistry* KillRegistry() const override;
};

}  // namespace game
