/*
 * Consumes the launch request in a single frame and leaves the rest of the flight to the jump
 * tween, so later updates return at once. Damage comes from the inherited contact handler, which
 * uses the side and registry chosen here.
 */
#include "ranged/StoneThrowScript.h"

#include "combat/EnemyAi.h"

namespace game {

void StoneThrowScript::Describe(engine::TypeBuilder<StoneThrowScript>& t) {
  DescribeHead(t);
  t.Field("arrowSpeed", &StoneThrowScript::arrowSpeed);
  DescribeTail(t);
  t.Field("jumpSpeed", &StoneThrowScript::jumpSpeed).Field("jumpDistance", &StoneThrowScript::jumpDistance);
}

void StoneThrowScript::Update() {
  if (!JumpNow) return;
  // A target that vanished between the request and this frame ends the stone before any tween
  // starts.
  if (!movingObject) {
    engine::Destroy(&Owner());
    return;
  }
  AimAtTarget();
  JumpNow = false;
  transformPos = true;
  JumpToTarget(kJumpHeight);
}

bool StoneThrowScript::IsOpponent(const engine::GameObject& unit) const { return unit.GetComponent<EnemyAi>() != nullptr; }

TargetRegistry* StoneThrowScript::KillRegistry() const {
  GameManager* gm = GameManager::instance.Get();
  return gm ? &gm->targetsForPlayer : nullptr;
}

}  // namespace game
