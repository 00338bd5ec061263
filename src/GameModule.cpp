/*
 * Binds the component classes of the game folders to the text names that scene data uses, on top
 * of the engine's own types. The includes bring in the class definitions the registration
 * templates are instantiated with, and the single function below walks through them one call at a
 * time. It returns nothing and keeps no state here: the result lives in the engine's type
 * registry, so it has to run before a scene that names these types is loaded.
 */
#include "GameModule.h"

#include "battle/GameManager.h"
#include "combat/AddForceAtAngle.h"
#include "combat/AttackAlert.h"
#include "combat/BreakableDamage.h"
#include "combat/DestroyGo.h"
#include "combat/DestroyObject.h"
#include "combat/EnemyAi.h"
#include "combat/EnemySpawnManager.h"
#include "combat/FinishLine.h"
#include "combat/HealthSystem.h"
#include "combat/PlayerForce.h"
#include "combat/hurdlesDetector.h"
#include "deploy/ClickerSystem.h"
#include "deploy/CubeController.h"
#include "deploy/HurdlesManager.h"
#include "deploy/RestoreButtonHealth.h"
#include "deploy/SpawnPrefabs.h"
#include "deploy/Swipe.h"
#include "deploy/SwipeDirection.h"
#include "deploy/Test.h"
#include "deploy/TestCubeController.h"
#include "deploy/UIparticleHandler.h"
#include "deploy/UpgradeReferanceScript.h"
#include "feel/GameControls.h"
#include "feel/LevelHint.h"
#include "feel/Onboarding.h"
#include "flow/AnalyticsBootstrap.h"
#include "flow/GameController.h"
#include "flow/LevelManager.h"
#include "flow/SceneLoad.h"
#include "flow/UIManager.h"
#include "platform/PlatformTypes.h"
#include "ranged/BombThrowScript.h"
#include "ranged/BowAndArrowEnemy.h"
#include "ranged/BowArrowScript.h"
#include "ranged/BulletScript.h"
#include "ranged/EShootTarget.h"
#include "ranged/E_RiderTargetRange.h"
#include "ranged/EnemiesObjectRange.h"
#include "ranged/PlayerTargetRange.h"
#include "ranged/RiderTargetRange.h"
#include "ranged/ShootTarget.h"
#include "ranged/StoneThrowScript.h"

namespace game {

// RunCli calls this as its first statement, and the fuzz entry points that load scenes call it
// from a static initializer, so it runs once per process there. A new component needs both its
// header above and a line here.
void RegisterGameTypes() {
  // The engine's types go in through the same call, so a caller needs no second registration step.
  engine::RegisterPlatformTypes();
  using engine::TypeRegistry;
  // The template argument picks the class and the string is what a scene file writes. The compiler
  // checks only the first: a misspelt string still builds, and renaming a class need not change
  // its string.
  TypeRegistry::Register<GameController>("GameController");
  TypeRegistry::Register<LevelHint>("LevelHint");
  TypeRegistry::Register<GameManager>("GameManager");
  TypeRegistry::Register<FinishLine>("FinishLine");
  TypeRegistry::Register<PlayerForce>("PlayerForce");
  TypeRegistry::Register<EnemyAi>("EnemyAi");
  TypeRegistry::Register<HealthSystem>("HealthSystem");
  TypeRegistry::Register<EnemySpawnManager>("EnemySpawnManager");
  TypeRegistry::Register<AttackAlert>("AttackAlert");
  // HorseAttack, DistanceMeter and EnemiesSpawner have no header named after them; their
  // declarations arrive through the other headers included above.
  TypeRegistry::Register<HorseAttack>("HorseAttack");
  TypeRegistry::Register<DistanceMeter>("DistanceMeter");
  TypeRegistry::Register<EnemiesSpawner>("EnemiesSpawner");
  TypeRegistry::Register<hurdlesDetector>("hurdlesDetector");
  TypeRegistry::Register<BreakableDamage>("BreakableDamage");
  TypeRegistry::Register<LevelManager>("LevelManager");
  TypeRegistry::Register<UIManager>("UIManager");
  TypeRegistry::Register<SceneLoad>("SceneLoad");
  TypeRegistry::Register<AnalyticsBootstrap>("AnalyticsBootstrap");
  TypeRegistry::Register<RestoreButtonHealth>("RestoreButtonHealth");
  TypeRegistry::Register<CubeController>("CubeController");
  TypeRegistry::Register<HurdlesManager>("HurdlesManager");
  // The spelling is shared by the class, its header and this string. Scene data depends on the
  // string, so changing it here means changing the data too.
  TypeRegistry::Register<UpgradeReferanceScript>("UpgradeReferanceScript");
  TypeRegistry::Register<UIparticleHandler>("UIparticleHandler");
  TypeRegistry::Register<TestCubeController>("TestCubeController");
  TypeRegistry::Register<ClickerSystem>("ClickerSystem");
  TypeRegistry::Register<Swipe>("Swipe");
  TypeRegistry::Register<SwipeDirection>("SwipeDirection");
  TypeRegistry::Register<SpawnPrefabs>("SpawnPrefabs");
  TypeRegistry::Register<Test>("Test");
  // The player's controls and hints beside the battle.
  TypeRegistry::Register<GameControls>("GameControls");
  TypeRegistry::Register<Onboarding>("Onboarding");
  // Ranged combat and timed effects.
  TypeRegistry::Register<ShootTarget>("ShootTarget");
  // Differs from the entry before it by one letter; swapped strings would compile and attach the
  // wrong component.
  TypeRegistry::Register<EShootTarget>("EShootTarget");
  TypeRegistry::Register<PlayerTargetRange>("PlayerTargetRange");
  TypeRegistry::Register<RiderTargetRange>("RiderTargetRange");
  TypeRegistry::Register<E_RiderTargetRange>("E_RiderTargetRange");
  TypeRegistry::Register<EnemiesObjectRange>("EnemiesObjectRange");
  TypeRegistry::Register<BowArrowScript>("BowArrowScript");
  TypeRegistry::Register<BowAndArrowEnemy>("BowAndArrowEnemy");
  TypeRegistry::Register<StoneThrowScript>("StoneThrowScript");
  TypeRegistry::Register<BombThrowScript>("BombThrowScript");
  TypeRegistry::Register<BulletScript>("BulletScript");
  TypeRegistry::Register<DestroyObject>("DestroyObject");
  TypeRegistry::Register<DestroyGo>("DestroyGo");
  TypeRegistry::Register<AddForceAtAngle>("AddForceAtAngle");
}

}  // namespace game
