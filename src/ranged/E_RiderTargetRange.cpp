#include "ranged/E_RiderTargetRange.h"

#include "combat/EnemyAi.h"
#include "ranged/BowAndArrowEnemy.h"
#include "ranged/EShootTarget.h"
#include "combat/Launch.h"
#include "combat/MeleeBlow.h"
#include "ranged/SensorSupport.h"

namespace game {

void E_RiderTargetRange::Describe(engine::TypeBuilder<E_RiderTargetRange>& t) {
  t.Field("range", &E_RiderTargetRange::range)
      .Field("HurdlesRange", &E_RiderTargetRange::HurdlesRange)
      .Field("closestTarget", &E_RiderTargetRange::closestTarget)
      .Op("HitTheTarget", &E_RiderTargetRange::HitTheTarget)
      .Op("ArrowShootSyncAnim", &E_RiderTargetRange::ArrowShootSyncAnim);
}

void E_RiderTargetRange::Start() {
  // The unit is the object that carries the EnemyAi: the rider's horse, not the rider.
  auto* unit = Owner().GetComponentInParent<EnemyAi>();
  if (!unit) return;
  if (TargetRegistry* list = PlayerTargets()) list->Add(&unit->Owner());
}

void E_RiderTargetRange::Update() {
  closestTarget = QueryClosest(EnemyTargets(), Owner(), range);
  engine::GameObject* target = closestTarget.Get();
  if (!target) return;
  if (auto* unit = Owner().GetComponentInParent<EnemyAi>()) unit->enemy = target;
  FaceTarget(&Owner(), *target);
}

void E_RiderTargetRange::HitTheTarget() { EnemyBlow(closestTarget, Owner().GetComponentInParent<EnemyAi>(), kBlow); }

void E_RiderTargetRange::ArrowShootSyncAnim() {
  auto* aim = Owner().GetComponentInParent<EShootTarget>();
  engine::GameObject* target = aim ? aim->closestTarget.Get() : nullptr;
  auto* unit = Owner().GetComponentInParent<EnemyAi>();
  if (!unit) return;
  if (!target) {
    // Held at a wall with no troop in reach: the volley lands on the wall, as a blow would, so a
    // mounted archer shoots its way through instead of waiting in front of it for ever.
    const engine::GameObject* heading = unit->enemy.Get();
    engine::Ref<engine::GameObject> none;
    if (heading && heading->tag == "Hurdle") EnemyBlow(none, unit, kBlow);
    return;
  }
  LaunchProjectile<BowAndArrowEnemy>(unit->BowArrowPrefab, unit->firePoint, *target, Owner());
}

}  // namespace game
