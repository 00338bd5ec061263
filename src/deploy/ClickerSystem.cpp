/*
 * Resizes or extends one shared list of objects: both size operations go through Grow, and
 * CountSystem appends its clones to the same list, so later resizes reach them too.
 */
#include "deploy/ClickerSystem.h"

#include "platform/Engine.h"
#include "platform/Scene.h"

namespace game {

void ClickerSystem::Describe(engine::TypeBuilder<ClickerSystem>& t) {
  t.Field("ObjectToSpawn", &ClickerSystem::ObjectToSpawn)
      .Field("availbelSpawnedObjects", &ClickerSystem::availbelSpawnedObjects)
      .Op("SizeSystem", &ClickerSystem::SizeSystem)
      .Op("CountSystem", &ClickerSystem::CountSystem)
      .Op("StrenghtSystem", &ClickerSystem::StrenghtSystem);
}

// Adds to the scale instead of multiplying it: SizeSystem followed by StrenghtSystem takes a scale
// of 1 to 1.25, then 1.05.
void ClickerSystem::Grow(float delta) {
  for (const auto& entry : availbelSpawnedObjects)
    if (engine::GameObject* g = entry.Get()) g->SetLocalScale(g->LocalScale() + engine::Vec3(delta));
}

void ClickerSystem::SizeSystem() { Grow(0.25f); }
void ClickerSystem::StrenghtSystem() { Grow(-0.2f); }

void ClickerSystem::CountSystem() {
  engine::GameObject* prefab = ObjectToSpawn.Get();
  if (!prefab) return;
  if (engine::GameObject* clone = engine::Engine::Current().ActiveScene().TryInstantiate(*prefab))
    availbelSpawnedObjects.emplace_back(clone);
}

}  // namespace game
