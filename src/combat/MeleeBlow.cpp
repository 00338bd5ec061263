/*
 * Deals one blow to the sensor's target through HealthSystem and clears away targets marked dead.
 * PlayerBlow returns after dealing damage, so it clears only a target that was dead beforehand,
 * while EnemyBlow looks at isDead again after its own damage and can clear in the same call. Both
 * change the caller's reference, setting it to null once the target is cleared.
 */
#include "combat/MeleeBlow.h"

#include "battle/GameManager.h"
#include "combat/EnemyAi.h"
#include "combat/HealthSystem.h"
#include "platform/Scene.h"

namespace game {

void PlayerBlow(engine::Ref<engine::GameObject>& closestTarget, int32_t amount) {
  engine::GameObject* target = closestTarget.Get();
  if (!target) return;
  auto* health = target->GetComponent<HealthSystem>();
  if (!health) return;  // not a combatant: nothing to hit
  if (!health->isDead) {
    health->DamageHealth(amount);
    return;
  }
  UnlistAndDestroy(PlayerTargets(), *target);
  closestTarget = nullptr;
}

void EnemyBlow(engine::Ref<engine::GameObject>& closestTarget, EnemyAi* unit, int32_t amount) {
  GameManager* gm = GameManager::instance.Get();
  if (gm && gm->levelFail) return;
  engine::GameObject* target = closestTarget.Get();
  HealthSystem* health = target ? target->GetComponent<HealthSystem>() : nullptr;
  if (health && !health->isDead) health->DamageHealth(amount);
  if (!target) {
    // No target in reach: the blow lands on whatever the unit is heading for, if it can be hurt.
    engine::GameObject* heading = unit ? unit->enemy.Get() : nullptr;
    auto* other = heading ? heading->GetComponent<HealthSystem>() : nullptr;
    if (other && !other->isDead) other->DamageHealth(amount);
    return;
  }
  if (!health || !health->isDead) return;
  UnlistAndDestroy(EnemyTargets(), *target);
  closestTarget = nullptr;
  if (unit) {
    engine::Scene* scene = unit->Owner().OwnerScene();
    // If this finds nothing the target stays null, and TargetFinishIfNone searches again in a
    // later step while CanAttack is set.
    unit->enemy = scene ? scene->FindWithTag("Finish") : nullptr;
  }
}

}  // namespace game
