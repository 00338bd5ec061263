/*
 * Start registers the unit once. Each Update then refreshes closestTarget, and with a hit passes
 * it to the EnemyAi and starts the turn. HitTheTarget strikes that stored winner without a query
 * of its own.
 */
#include "ranged/EnemiesObjectRange.h"

#include "combat/EnemyAi.h"
#include "combat/MeleeBlow.h"
#include "ranged/SensorSupport.h"

namespace game {

void EnemiesObjectRange::Describe(engine::TypeBuilder<EnemiesObjectRange>& t) {
  t.Field("range", &EnemiesObjectRange::range)
      .Field("HurdlesRange", &EnemiesObjectRange::HurdlesRange)
      .Field("closestTarget", &EnemiesObjectRange::closestTarget)
      .Op("HitTheTarget", &EnemiesObjectRange::HitTheTarget);
}

void EnemiesObjectRange::Start() {
  if (TargetRegistry* list = PlayerTargets()) list->Add(&Owner());
}

void EnemiesObjectRange::Update() {
  closestTarget = QueryClosest(EnemyTargets(), Owner(), range);
  engine::GameObject* target = closestTarget.Get();
  if (!target) return;
  // With nothing in reach the early return above is taken, so the EnemyAi keeps its previous
  // enemy.
  if (auto* unit = Owner().GetComponent<EnemyAi>()) unit->enemy = target;
  FaceTarget(&Owner(), *target);
}

void EnemiesObjectRange::HitTheTarget() { EnemyBlow(closestTarget, Owner().GetComponent<EnemyAi>(), kBlow); }

}  // namespace game
