#pragma once
// A warning zone ahead of the defended obstacle: the first enemy that walks in shows the alert
// icon for a moment. Its box trigger switches itself off, so it warns once.
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/TypeInfo.h"

namespace game {

class AttackAlert : public engine::Component {
 public:
  engine::Ref<engine::GameObject> AttackAlertIcon;
  static constexpr double kIconSeconds = 1.5;
  static void Describe(engine::TypeBuilder<AttackAlert>& t);
  void OnTriggerEnter(engine::Collider& other) override;
  void DeativateAlertIcon();
};

/// Marker components: they carry data for the scene and have no behaviour.
class HorseAttack : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<HorseAttack>&) {}
};
class DistanceMeter : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<DistanceMeter>&) {}
};
class EnemiesSpawner : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> enemiesToSpawn;
  std::vector<engine::Ref<engine::GameObject>> enemiesToSpawnPos;
  static void Describe(engine::TypeBuilder<EnemiesSpawner>& t) {
    t.Field("enemiesToSpawn", &EnemiesSpawner::enemiesToSpawn).Field("enemiesToSpawnPos", &EnemiesSpawner::enemiesToSpawnPos);
  }
};

}  // namespace game
