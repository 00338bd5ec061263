/*
 * Polls the manager's levelStarted flag each frame, clears it and then activates the container
 * holding the army. The flag is cleared even if no container is set, so that signal is then spent.
 */
#include "combat/EnemySpawnManager.h"

#include "battle/GameManager.h"

namespace game {

void EnemySpawnManager::Describe(engine::TypeBuilder<EnemySpawnManager>& t) {
  t.Field("enemySpawnContainer", &EnemySpawnManager::enemySpawnContainer).Op("ActivateAllPlayers", &EnemySpawnManager::ActivateAllPlayers);
}

void EnemySpawnManager::Update() {
  GameManager* gm = GameManager::instance.Get();
  if (!gm || !gm->levelStarted) return;
  gm->levelStarted = false;  // consumed: one wake per tap
  ActivateAllPlayers();
}

void EnemySpawnManager::ActivateAllPlayers() {
  if (engine::GameObject* army = enemySpawnContainer.Get()) army->SetActive(true);
}

}  // namespace game
