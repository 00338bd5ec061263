#include "battle/GameTypes.h"

#include "battle/FinishLine.h"
#include "battle/GameManager.h"
#include "combat/EnemyAi.h"
#include "combat/PlayerForce.h"
#include "flow/AnalyticsBootstrap.h"
#include "flow/GameController.h"
#include "flow/LevelManager.h"
#include "flow/SceneLoad.h"
#include "flow/UIManager.h"
#include "platform/PlatformTypes.h"

namespace game {

void RegisterGameTypes() {
  engine::RegisterPlatformTypes();
  using engine::TypeRegistry;
  TypeRegistry::Register<GameController>("GameController");
  TypeRegistry::Register<GameManager>("GameManager");
  TypeRegistry::Register<FinishLine>("FinishLine");
  TypeRegistry::Register<PlayerForce>("PlayerForce");
  TypeRegistry::Register<EnemyAi>("EnemyAi");
  TypeRegistry::Register<LevelManager>("LevelManager");
  TypeRegistry::Register<UIManager>("UIManager");
  TypeRegistry::Register<SceneLoad>("SceneLoad");
  TypeRegistry::Register<AnalyticsBootstrap>("AnalyticsBootstrap");
}

}  // namespace game
