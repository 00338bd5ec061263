/*
 * Makes an enemy unit that enters the trigger target this object and turn towards it over 0.2
 * seconds; a collider whose owner has no EnemyAi is ignored.
 */
#include "combat/hurdlesDetector.h"

#include "combat/EnemyAi.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Tween.h"

namespace game {

void hurdlesDetector::OnTriggerEnter(engine::Collider& other) {
  EnemyAi* unit = other.Owner().GetComponent<EnemyAi>();
  if (!unit) return;
  unit->enemy = &Owner();
  engine::Log::Info(other.Owner().name);
  engine::Engine::Current().GetTweens().LookAt(other.Owner(), Owner().Position(), kTurnSeconds);
}

}  // namespace game
