#pragma once
// The melee blows of both sides, dealt by the sensors when an attack animation reaches its hit
// frame.
#include <cstdint>

#include "platform/GameObject.h"

namespace game {

class EnemyAi;

/// A player troop's blow on `closestTarget`: damages a live target; a target found already dead
/// is taken out of targetsForPlayer and destroyed, and the sensor forgets it.
void PlayerBlow(engine::Ref<engine::GameObject>& closestTarget, int32_t amount);

/// An enemy's blow: ignored once the battle is lost; damages a live target, or with no target the
/// object the unit is heading for; a target dead after the blow is unlisted and destroyed and the
/// unit heads for the "Finish" object again.
void EnemyBlow(engine::Ref<engine::GameObject>& closestTarget, EnemyAi* unit, int32_t amount);

}  // namespace game
