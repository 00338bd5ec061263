#pragma once
// A clicker prototype: controls grow, shrink or multiply a list of objects.
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/TypeInfo.h"

namespace game {

class ClickerSystem : public engine::Component {
 public:
  engine::Ref<engine::GameObject> ObjectToSpawn;
  std::vector<engine::Ref<engine::GameObject>> availbelSpawnedObjects;

  static void Describe(engine::TypeBuilder<ClickerSystem>& t);
  /// Every listed object grows by 0.25 on each axis.
  void SizeSystem();
  /// Clones the template at its own pose and lists the clone.
  void CountSystem();
  /// Every listed object shrinks by 0.2 on each axis (no lower bound).
  void StrenghtSystem();

 private:
  void Grow(float delta);
};

}  // namespace game
