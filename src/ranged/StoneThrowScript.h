#pragma once
// The stone of the stone-throwing troops: turns towards its target, then makes one jump (3 units
// high) onto the spot where the target stood at launch and vanishes when it lands. Hits enemy
// units for 100 and ends at the first such hit.
#include "ranged/LobbedProjectile.h"

namespace game {

class StoneThrowScript : public LobbedProjectile {
 public:
  ProjectileKind FeelKind() const override { return ProjectileKind::Stone; }
  float arrowSpeed = 20;  ///< declared like the arrows'; the stone does not fly straight

  static constexpr float kJumpHeight = 3;

  static void Describe(engine::TypeBuilder<StoneThrowScript>& t);
  void Update() override;

 protected:
  bool IsOpponent(const engine::GameObject& unit) const override;
  int32_t Damage() const override { return 100; }
  TargetRegistry* KillRegistry() const override;

 private:
  float jumpSpeed = 0;     // declared; nothing reads or writes it
  float jumpDistance = 0;  // declared; nothing reads or writes it
};

}  // namespace game
