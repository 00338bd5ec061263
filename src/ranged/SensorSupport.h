#pragma once
// What the six closest-target sensors share besides the query: the registries they read, the
// turn towards the target, and the clean-up of a target that a blow found already dead.
#include "battle/GameManager.h"
#include "platform/GameObject.h"

namespace game {

/// Seconds a sensor's turn towards its target takes.
inline constexpr float kSensorTurnSeconds = 0.2f;

/// targetsForPlayer or targetsForEnemy of the running battle manager; nullptr without one.
TargetRegistry* PlayerTargets();
TargetRegistry* EnemyTargets();

/// The query of `sensor` over `registry` (none when there is no registry).
engine::GameObject* QueryClosest(const TargetRegistry* registry, const engine::GameObject& sensor, float range);

/// Starts a turn of `turned` to look at the target's current position (no axis locked, world up).
void FaceTarget(engine::GameObject* turned, const engine::GameObject& target);

/// The step of both shooting sensors: query, keep the winner, face it, or calm the animation.
void ShootingSensorStep(const TargetRegistry* registry, engine::GameObject& sensor, float range,
                        engine::Ref<engine::GameObject>& closestTarget);

/// When `registry` is not empty: takes `target` out of it (first matching entry) and destroys it.
void UnlistAndDestroy(TargetRegistry* registry, engine::GameObject& target);

}  // namespace game
