/*
 * Hands the EnemyTargets list, its own reach and closestTarget to the shared sensor step on every
 * update.
 */
#include "ranged/EShootTarget.h"

#include "ranged/SensorSupport.h"

namespace game {

void EShootTarget::Describe(engine::TypeBuilder<EShootTarget>& t) {
  t.Field("range", &EShootTarget::range).Field("closestTarget", &EShootTarget::closestTarget);
}

void EShootTarget::Update() { ShootingSensorStep(EnemyTargets(), Owner(), range, closestTarget); }

}  // namespace game
