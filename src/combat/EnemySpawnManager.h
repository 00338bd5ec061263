#pragma once
// Wakes the enemy army when the battle begins: the army waits, inactive, under one container
// until tap-to-play raises the battle manager's one-shot start signal.
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/TypeInfo.h"

namespace game {

class EnemySpawnManager : public engine::Component {
 public:
  engine::Ref<engine::GameObject> enemySpawnContainer;
  static void Describe(engine::TypeBuilder<EnemySpawnManager>& t);
  void Update() override;
  void ActivateAllPlayers();
};

}  // namespace game
