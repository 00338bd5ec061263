/*
 * Stacks copies of one template at the owner's position when it starts, with a warning and a cap
 * when spawnCount asks for too many.
 */
#include "deploy/SpawnPrefabs.h"

#include <string>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace game {

void SpawnPrefabs::Describe(engine::TypeBuilder<SpawnPrefabs>& t) {
  t.Field("prefab", &SpawnPrefabs::prefab).Field("spawnCount", &SpawnPrefabs::spawnCount);
}

void SpawnPrefabs::Start() {
  engine::Scene& scene = engine::Engine::Current().ActiveScene();
  int32_t count = spawnCount;
  if (count > engine::Scene::kMaxClonesPerCall) {
    engine::Log::Warning(Owner().Path() + ": spawnCount " + std::to_string(count) + " is more than the " +
                         std::to_string(engine::Scene::kMaxClonesPerCall) + " clones one spawner makes; making " +
                         std::to_string(engine::Scene::kMaxClonesPerCall));
    count = engine::Scene::kMaxClonesPerCall;
  }
  for (int32_t i = 0; i < count; ++i) {
    engine::GameObject* original = prefab.Get();  // a clone could in principle destroy it
    // A missing template or a refused clone ends the whole loop, so fewer than count may appear,
    // and those already made stay.
    if (!original || !scene.TryInstantiate(*original, Owner().Position(), engine::Identity())) return;
  }
}

}  // namespace game
