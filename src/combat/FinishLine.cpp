/*
 * Writes a log message when an object with an EnemyAi enters, and changes no game state.
 */
#include "combat/FinishLine.h"

#include "combat/EnemyAi.h"
#include "platform/Log.h"
#include "platform/Physics.h"

namespace game {

void FinishLine::OnTriggerEnter(engine::Collider& other) {
  if (other.Owner().GetComponent<EnemyAi>()) engine::Log::Info(" YOU LOSE, TRY AGAIN");
}

}  // namespace game
