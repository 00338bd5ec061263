#pragma once
// What the six closest-target sensors share besides the query: the turn towards the target and
// the step of the shooting sensors. The registries they read are the battle manager's.
#include "battle/GameManager.h"
#include "platform/GameObject.h"

namespace game {

/// Seconds a sensor's turn towards its target takes.
inline constexpr float kSensorTurnSeconds = 0.2f;

/// The query of `sensor` over `registry` (none when there is no registry).
engine::GameObject* QueryClosest(const TargetRegistry* registry, const engine::GameObject& sensor, float range);

/// Starts a turn of `turned` to look at the target's current position (no axis locked, world up).
void FaceTarget(engine::GameObject* turned, const engine::GameObject& target);

/// The step of both shooting sensors: query, keep the winner, face it, or calm the animation.
void ShootingSensorStep(const TargetRegistry* registry, engine::GameObject& sensor, float range,
                        engine::Ref<engine::GameObject>& closestTarget);

}  // namespace game
