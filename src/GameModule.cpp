/*
 * Makes the engine's own types and the game's component types known by running one flat list of
 * registrations. The list has no branches and returns nothing, so a caller gets the whole set or
 * has not called it yet. RunCli calls it as its first statement, before the arguments are parsed
 * and before a command builds an Engine and loads a scene. The includes serve that list: each
 * registered type has to be declared here, which is why this source depends on all the game
 * folders.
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
#include "combat/HordeWaves.h"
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
#include "feel/GroundStyle.h"
#include "feel/HandMirror.h"
#include "feel/HordeBest.h"
#include "feel/LevelCards.h"
#include "feel/LevelHint.h"
#include "feel/LevelStars.h"
#include "feel/LossTip.h"
#include "feel/Onboarding.h"
#include "feel/SharedBar.h"
#include "feel/ShopGoal.h"
#include "feel/ShopSheet.h"
#include "feel/UnitPicture.h"
#include "feel/WallsPulse.h"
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

// Keeps no record of having run, so calling it once is up to the caller. A new component needs its
// header included above and a line of its own here.
void RegisterGameTypes() {
  // The platform's types go in ahead of the game's, through a single call declared in
  // platform/PlatformTypes.h.
  engine::RegisterPlatformTypes();
  BATTLE_REGISTER_TYPE(GameController);
  BATTLE_REGISTER_TYPE(LevelHint);
  BATTLE_REGISTER_TYPE(GameManager);
  BATTLE_REGISTER_TYPE(FinishLine);
  BATTLE_REGISTER_TYPE(PlayerForce);
  BATTLE_REGISTER_TYPE(EnemyAi);
  BATTLE_REGISTER_TYPE(HealthSystem);
  BATTLE_REGISTER_TYPE(EnemySpawnManager);
  BATTLE_REGISTER_TYPE(HordeWaves);
  BATTLE_REGISTER_TYPE(AttackAlert);
  // This type and the next two have no header of their own name among the includes; their
  // declarations arrive through one of the others, so check for them before dropping an include.
  BATTLE_REGISTER_TYPE(HorseAttack);
  BATTLE_REGISTER_TYPE(DistanceMeter);
  BATTLE_REGISTER_TYPE(EnemiesSpawner);
  BATTLE_REGISTER_TYPE(hurdlesDetector);
  BATTLE_REGISTER_TYPE(BreakableDamage);
  BATTLE_REGISTER_TYPE(LevelManager);
  // The run command's --tap sends TapToPlay to the object named "UIManager" and fails when nothing
  // there receives it.
  BATTLE_REGISTER_TYPE(UIManager);
  BATTLE_REGISTER_TYPE(SceneLoad);
  BATTLE_REGISTER_TYPE(AnalyticsBootstrap);
  // The bot reads this component's level before shopping: with a limit of 3 it buys at levels 1
  // and 2, and at 3 moves on to the next entry.
  BATTLE_REGISTER_TYPE(RestoreButtonHealth);
  BATTLE_REGISTER_TYPE(CubeController);
  BATTLE_REGISTER_TYPE(HurdlesManager);
  // The spelling is the class's real name, which Bot also uses in GetComponent, so a rename has to
  // reach both.
  BATTLE_REGISTER_TYPE(UpgradeReferanceScript);
  BATTLE_REGISTER_TYPE(UIparticleHandler);
  BATTLE_REGISTER_TYPE(TestCubeController);
  BATTLE_REGISTER_TYPE(ClickerSystem);
  BATTLE_REGISTER_TYPE(Swipe);
  BATTLE_REGISTER_TYPE(SwipeDirection);
  BATTLE_REGISTER_TYPE(SpawnPrefabs);
  BATTLE_REGISTER_TYPE(Test);
  // The player's controls and hints beside the battle.
  BATTLE_REGISTER_TYPE(GameControls);
  BATTLE_REGISTER_TYPE(HandMirror);
  BATTLE_REGISTER_TYPE(Onboarding);
  BATTLE_REGISTER_TYPE(ShopSheet);
  BATTLE_REGISTER_TYPE(ShopGoal);
  BATTLE_REGISTER_TYPE(LevelStars);
  BATTLE_REGISTER_TYPE(HordeBest);
  // What teaches a new player: the cards of new enemies, the tip on a loss, the walls pulse.
  BATTLE_REGISTER_TYPE(LevelCards);
  BATTLE_REGISTER_TYPE(UnitPicture);
  BATTLE_REGISTER_TYPE(LossTip);
  BATTLE_REGISTER_TYPE(WallsPulse);
  BATTLE_REGISTER_TYPE(SharedBar);
  // How a level's ground and sky are drawn.
  BATTLE_REGISTER_TYPE(GroundStyle);
  // Ranged combat and timed effects.
  BATTLE_REGISTER_TYPE(ShootTarget);
  // A separate type from ShootTarget, so it needs its own entry.
  BATTLE_REGISTER_TYPE(EShootTarget);
  BATTLE_REGISTER_TYPE(PlayerTargetRange);
  BATTLE_REGISTER_TYPE(RiderTargetRange);
  BATTLE_REGISTER_TYPE(E_RiderTargetRange);
  BATTLE_REGISTER_TYPE(EnemiesObjectRange);
  BATTLE_REGISTER_TYPE(BowArrowScript);
  BATTLE_REGISTER_TYPE(BowAndArrowEnemy);
  BATTLE_REGISTER_TYPE(StoneThrowScript);
  BATTLE_REGISTER_TYPE(BombThrowScript);
  BATTLE_REGISTER_TYPE(BulletScript);
  BATTLE_REGISTER_TYPE(DestroyObject);
  BATTLE_REGISTER_TYPE(DestroyGo);
  BATTLE_REGISTER_TYPE(AddForceAtAngle);
}

}  // namespace game
