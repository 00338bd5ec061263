#include "deploy/SpawnPrefabs.h"

#include "platform/Engine.h"
#include "platform/Scene.h"

namespace game {

void SpawnPrefabs::Describe(engine::TypeBuilder<SpawnPrefabs>& t) {
  t.Field("prefab", &SpawnPrefabs::prefab).Field("spawnCount", &SpawnPrefabs::spawnCount);
}

void SpawnPrefabs::Start() {
  engine::Scene& scene = engine::Engine::Current().ActiveScene();
  for (int32_t i = 0; i < spawnCount; ++i) {
    engine::GameObject* original = prefab.Get();  // a clone could in principle destroy it
    if (!original) return;
    scene.Instantiate(*original, Owner().Position(), engine::Identity());
  }
}

}  // namespace game
