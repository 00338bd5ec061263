/*
 * Runs the shared shooting step against the player's target registry each frame, overwriting
 * closestTarget with the result.
 */
#include "ranged/ShootTarget.h"

#include "ranged/SensorSupport.h"

namespace game {

void ShootTarget::Describe(engine::TypeBuilder<ShootTarget>& t) {
  t.Field("range", &ShootTarget::range).Field("closestTarget", &ShootTarget::closestTarget);
}

void ShootTarget::Update() { ShootingSensorStep(PlayerTargets(), Owner(), range, closestTarget); }

}  // namespace game
