/*
 * Supplies the enemy side of the shared arrow flight: PlayerForce marks an opponent, and kills
 * belong to targetsForEnemy. These two choices must stay on the same side. KillRegistry gives null
 * without a GameManager.
 */
#include "ranged/BowAndArrowEnemy.h"

#include "combat/PlayerForce.h"

namespace game {

void BowAndArrowEnemy::Describe(engine::TypeBuilder<BowAndArrowEnemy>& t) {
  DescribeHead(t);
  t.Field("arrowSpeed", &BowAndArrowEnemy::arrowSpeed);
  DescribeTail(t);
}

void BowAndArrowEnemy::Update() { ArrowStep(arrowSpeed); }

bool BowAndArrowEnemy::IsOpponent(const engine::GameObject& unit) const { return unit.GetComponent<PlayerForce>() != nullptr; }

TargetRegistry* BowAndArrowEnemy::KillRegistry() const {
  GameManager* gm = GameManager::instance.Get();
  return gm ? &gm->targetsForEnemy : nullptr;
}

}  // namespace game
