/*
 * Fills the engine's type registry in one call, pairing the game's component classes with the
 * strings that scene files use for them.
 */
#include "battle/GameTypes.h"

#include "battle/FinishLine.h"
#include "battle/GameManager.h"
#include "combat/AddForceAtAngle.h"
#include "combat/DestroyGo.h"
#include "combat/DestroyObject.h"
#include "combat/EnemyAi.h"
#include "combat/HealthSystem.h"
#include "combat/PlayerForce.h"
#include "flow/GameController.h"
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

// A component class needs a line here before a scene file can name it, so this call has to come
// before such a scene is loaded. MountedUnit and TargetRegistry have no line: the first is an
// interface that a troop's record carries, the second a field type with its own FieldCodec.
void RegisterGameTypes() {
  engine::RegisterPlatformTypes();
  using engine::TypeRegistry;
  // The string is separate from the C++ class name, so renaming a class must leave it unchanged or
  // existing scene data no longer matches.
  TypeRegistry::Register<GameController>("GameController");
  TypeRegistry::Register<GameManager>("GameManager");
  TypeRegistry::Register<FinishLine>("FinishLine");
  TypeRegistry::Register<PlayerForce>("PlayerForce");
  TypeRegistry::Register<EnemyAi>("EnemyAi");
  TypeRegistry::Register<HealthSystem>("HealthSystem");
  // Ranged combat and timed effects.
  TypeRegistry::Register<ShootTarget>("ShootTarget");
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
