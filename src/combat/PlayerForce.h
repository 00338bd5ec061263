#pragma once
// A troop placed by the player. One behaviour serves every kind: melee troops walk (or ride) to
// the target their sensor hands them and strike on arrival; shooting kinds fire, throw or draw
// their bow on fire-rate ticks that never catch up; and the first troop that finds no enemy
// left completes the level.
#include "battle/MountedUnit.h"
#include "combat/UnitRecords.h"

namespace game {

class PlayerForce : public engine::Component, public MountedUnit {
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

  static constexpr float kPopInSeconds = 0.2f;

  static void Describe(engine::TypeBuilder<PlayerForce>& t);
  void Awake() override;
  void Start() override;
  void Update() override;
  engine::GameObject* Rider() const override { return HorseRider.Get(); }
  const engine::Component& Record() const override { return *this; }
  /// Releases an arrow at the shooting sensor's target; called by the bow clip at release.
  void ArrowShootSyncAnim();
  /// Releases a stone the same way; called by the throw clip.
  void StoneThrowSyncAnim();
  /// Archers only: draws and releases at once.
  void StartAttack();

 private:
  void MeleeStep();
  void HorseStep();
  void StopWhereItStands();
  bool Arrived() const;
  /// Fire-rate tick: at most once per frame, never making up missed intervals.
  static bool Tick(float& next, float rate);
  engine::GameObject* SensorTarget() const;
  void Launch(const engine::Ref<engine::GameObject>& prefab);
  void SetOwn(UnitBool parameter, bool value);
  UnitBools ownBools_, riderBools_;  // the troop's animator and its rider's, set by place
};

}  // namespace game
