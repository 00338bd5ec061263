/*
 * Publishes itself as a shared instance and looks up the template PlaceHurdle clones.
 */
#include "deploy/HurdlesManager.h"

namespace game {

engine::Ref<HurdlesManager> HurdlesManager::instance;

void HurdlesManager::Describe(engine::TypeBuilder<HurdlesManager>& t) {
  t.Field("HurdlesPrefabContainer", &HurdlesManager::HurdlesPrefabContainer);
}

void HurdlesManager::Awake() { instance = this; }

engine::GameObject* HurdlesManager::TemplateForLevel(int32_t level) const {
  if (level < 1 || level > 6) return nullptr;
  // The range check above keeps level 0 from becoming -1 and wrapping to a huge size_t.
  const auto index = static_cast<size_t>(level - 1);
  return index < HurdlesPrefabContainer.size() ? HurdlesPrefabContainer[index].Get() : nullptr;
}

}  // namespace game
