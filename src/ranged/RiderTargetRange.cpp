/*
 * Works with two separate targets. Update queries for the rider's own closestTarget, which feeds
 * PlayerForce, the turn and the melee blow; the arrow instead goes to whatever the troop's
 * ShootTarget holds. The two can differ, since each sensor has its own position and range.
 */
#include "ranged/RiderTargetRange.h"

#include "combat/PlayerForce.h"
#include "ranged/BowArrowScript.h"
#include "combat/Launch.h"
#include "combat/MeleeBlow.h"
#include "ranged/SensorSupport.h"
#include "ranged/ShootTarget.h"

namespace game {

void RiderTargetRange::Describe(engine::TypeBuilder<RiderTargetRange>& t) {
  t.Field("range", &RiderTargetRange::range)
      .Field("closestTarget", &RiderTargetRange::closestTarget)
      .Op("HitTheTarget", &RiderTargetRange::HitTheTarget)
      .Op("ArrowShootSyncAnim", &RiderTargetRange::ArrowShootSyncAnim);
}

void RiderTargetRange::Update() {
  closestTarget = QueryClosest(PlayerTargets(), Owner(), range);
  engine::GameObject* target = closestTarget.Get();
  if (auto* unit = Owner().GetComponentInParent<PlayerForce>()) {
    unit->CanAttack = target != nullptr;
    if (target) unit->enemy = target;
  }
  // The rider sits on the horse: the troop it rides is the one that turns.
  if (target) FaceTarget(Owner().Parent(), *target);
}

void RiderTargetRange::HitTheTarget() { PlayerBlow(closestTarget, kBlow); }

void RiderTargetRange::ArrowShootSyncAnim() {
  // Without a shooting sensor, a target or a PlayerForce no arrow is released.
  auto* aim = Owner().GetComponentInParent<ShootTarget>();
  engine::GameObject* target = aim ? aim->closestTarget.Get() : nullptr;
  if (!target) return;
  auto* unit = Owner().GetComponentInParent<PlayerForce>();
  if (!unit) return;
  // The arrow template and the fire point belong to the troop, but the rider is passed as the
  // shooter.
  LaunchProjectile<BowArrowScript>(unit->BowArrowPrefab, unit->firePoint, *target, Owner());
}

}  // namespace game
