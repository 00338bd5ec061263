/*
 * Supplies the player side of the shared arrow flight: a unit carrying EnemyAi is an opponent, and
 * its registry is targetsForPlayer, or null without a GameManager. Flight itself is left to
 * ArrowStep, given the current arrowSpeed each frame.
 */
#include "ranged/BowArrowScript.h"

#include "combat/EnemyAi.h"
#include "platform/Log.h"

namespace game {

void BowArrowScript::Describe(engine::TypeBuilder<BowArrowScript>& t) {
  DescribeHead(t);
  t.Field("arrowSpeed", &BowArrowScript::arrowSpeed);
  DescribeTail(t);
}

void BowArrowScript::Update() { ArrowStep(arrowSpeed); }

bool BowArrowScript::IsOpponent(const engine::GameObject& unit) const { return unit.GetComponent<EnemyAi>() != nullptr; }

TargetRegistry* BowArrowScript::KillRegistry() const {
  GameManager* gm = GameManager::instance.Get();
  return gm ? &gm->targetsForPlayer : nullptr;
}

void BowArrowScript::LogKill(const engine::GameObject& unit) const { engine::Log::Info("marny waly ka naaam " + unit.name); }

}  // namespace game
