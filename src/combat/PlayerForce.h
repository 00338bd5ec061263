#pragma once
// A troop placed by the player: its kind, its current target and the templates it launches.
#include "combat/UnitRecords.h"

namespace game {

class PlayerForce : public engine::Component {
 public:
  EnemyType enemyType = EnemyType::Meele_Force;
  engine::Ref<engine::NavMeshAgent> agent;     ///< looked up on the first frame
  engine::Ref<engine::GameObject> enemy;       ///< melee or ride target, written by the sensors
  bool CanAttack = false;                      ///< a sensor has a target in range
  engine::Ref<engine::GameObject> BowArrowPrefab;
  engine::Ref<engine::GameObject> StoneThrowPrefab;
  engine::Ref<engine::GameObject> PanzerBombPrefab;
  engine::Ref<engine::GameObject> bulletPrefab;
  engine::Ref<engine::GameObject> HorseRider;  ///< the rider of a horse troop; none on foot
  engine::Ref<engine::GameObject> firePoint;   ///< where projectiles are cloned (world pose)
  float fireRate = 1;                          ///< seconds between shots or throws [> 0]
  float nextFireTime = 2;                      ///< game time of the next bullet
  float nextFireTimeForArcher = 2;             ///< game time of the next bow cycle
  float nextFireTimeForStonThrow = 2;          ///< game time of the next throw
  float nextFireTimeForPanzer = 4;             ///< game time of the next bomb

  static void Describe(engine::TypeBuilder<PlayerForce>& t);
};

}  // namespace game
