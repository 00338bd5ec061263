/*
 * Registers a few prototype components and the skinned mesh renderer on top of the game's own
 * types.
 */
#include "TestSupport.h"

#include "deploy/ClickerSystem.h"
#include "deploy/SpawnPrefabs.h"
#include "deploy/Swipe.h"
#include "deploy/SwipeDirection.h"
#include "deploy/Test.h"
#include "deploy/TestCubeController.h"
#include "platform/SkinnedMeshRenderer.h"

namespace testing_support {

void RegisterPrototypeTypes() {
  game::RegisterGameTypes();
  {
    using namespace game;
    // The block ends the game namespace's using-directive before the engine's begins, so each bare
    // name is looked up without the other.
    BATTLE_REGISTER_TYPE(TestCubeController);
    BATTLE_REGISTER_TYPE(ClickerSystem);
    BATTLE_REGISTER_TYPE(Swipe);
    BATTLE_REGISTER_TYPE(SwipeDirection);
    BATTLE_REGISTER_TYPE(SpawnPrefabs);
    BATTLE_REGISTER_TYPE(Test);
  }
  using namespace engine;
  BATTLE_REGISTER_TYPE(SkinnedMeshRenderer);
}

}  // namespace testing_support
