#pragma once
// Clones a template a number of times on its own spot on the first frame.
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/TypeInfo.h"

namespace game {

class SpawnPrefabs : public engine::Component {
 public:
  engine::Ref<engine::GameObject> prefab;
  int32_t spawnCount = 10;  ///< clones made; 0 or less makes none [at most Scene::kMaxClonesPerCall]

  static void Describe(engine::TypeBuilder<SpawnPrefabs>& t);
  void Start() override;
};

}  // namespace game
