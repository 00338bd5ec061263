#pragma once
// Holds the hurdle templates that touch placement clones, one per unit level of the obstacle
// button: entry 0 for level 1 up to entry 5 for level 6.
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/TypeInfo.h"

namespace game {

class HurdlesManager : public engine::Component {
 public:
  static engine::Ref<HurdlesManager> instance;

  std::vector<engine::Ref<engine::GameObject>> HurdlesPrefabContainer;

  static void Describe(engine::TypeBuilder<HurdlesManager>& t);
  void Awake() override;
  /// The template for a unit level, or nullptr outside 1..6 or past the end of the list.
  engine::GameObject* TemplateForLevel(int32_t level) const;
};

}  // namespace game
