/*
 * Steers the bomb with a one-shot flag: when JumpNow is set, Update clears it and either starts
 * the jump or, with no movingObject, destroys the bomb. Enemy units are the opponents, matched by
 * the targetsForPlayer registry.
 */
#include "ranged/BombThrowScript.h"

#include "combat/EnemyAi.h"

namespace game {

void BombThrowScript::Describe(engine::TypeBuilder<BombThrowScript>& t) {
  DescribeHead(t);
  t.Field("destroyRange", &BombThrowScript::destroyRange);
  DescribeTail(t);
}

void BombThrowScript::Update() {
  if (!JumpNow) return;
  JumpNow = false;
  if (!movingObject) {
    engine::Destroy(&Owner());
    return;
  }
  JumpToTarget(kJumpHeight);
}

bool BombThrowScript::IsOpponent(const engine::GameObject& unit) const { return unit.GetComponent<EnemyAi>() != nullptr; }

TargetRegistry* BombThrowScript::KillRegistry() const {
  GameManager* gm = GameManager::instance.Get();
  return gm ? &gm->targetsForPlayer : nullptr;
}

}  // namespace game
