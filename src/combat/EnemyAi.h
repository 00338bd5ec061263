#pragma once
// A unit of the enemy army: its kind, its current target and how it runs and shoots.
#include "combat/UnitRecords.h"

namespace game {

class EnemyAi : public engine::Component {
 public:
  EnemyState CurrentEnemyType = EnemyState::Meele_Enemy;
  engine::Ref<engine::NavMeshAgent> agent;     ///< looked up on the first frame
  engine::Ref<engine::GameObject> enemy;       ///< current target; the "Finish" object by default
  bool CanAttack = false;                      ///< whether the unit moves and fights
  bool CanUpdateAnimator = false;              ///< draw one of the four controllers on creation
  engine::ControllerAsset animator1, animator2, animator3, animator4;
  engine::Ref<engine::GameObject> HorseRider;  ///< required for the mounted kinds
  engine::Ref<engine::GameObject> firePoint;
  engine::Ref<engine::GameObject> BowArrowPrefab;
  float nextFireTimeForArcher = 2;  ///< game time of the next shooting pose
  float fireRate = 1;               ///< seconds between shooting poses [> 0]
  float stoppingDistance = 0;       ///< the agent's own stopping distance, saved on the first frame
  bool ArcherThrower = false;
  float minimumRunSpeed = 2.7f;
  float maximumRunSpeed = 3.72f;

  static void Describe(engine::TypeBuilder<EnemyAi>& t);
};

}  // namespace game
