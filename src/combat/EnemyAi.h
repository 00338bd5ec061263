#pragma once
// A unit of the enemy army: it marches on the object tagged "Finish" and turns aside to fight
// whatever its sensors or a hurdle give it as target. Foot soldiers walk and strike, horse units
// ride and their rider strikes, mounted archers ride and their rider shoots at the fire rate.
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

  static constexpr float kFinishStoppingDistance = 1;  ///< foot soldiers walk right up to the goal
  static constexpr float kThrowerModelYaw = 68;        ///< degrees the thrower's model turns to throw

  static void Describe(engine::TypeBuilder<EnemyAi>& t);
  void Awake() override;
  void Start() override;
  void Update() override;
  /// Releases an arrow at `enemy`; called by the archer's attack clip at the moment of release.
  void ArrowShootSyncAnim();

 private:
  bool Arrived() const;
  void TargetFinishIfNone();
  void RidingPose();
  void AttackPose();
  void SetUnit(UnitBool parameter, bool value);
  engine::Animator* UnitAnimator() const;
  void MeleeStep();
  void HorseStep();
  void ArcherStep();
  UnitBools unitBools_, riderBools_;  // the unit's animator and its rider's, set by place
};

}  // namespace game
