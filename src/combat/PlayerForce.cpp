/*
 * Drives a player troop frame by frame: Update first asks for the level to be completed once no
 * enemy is listed, then branches on enemyType. Fighters on foot or horseback steer by enemy and
 * CanAttack, which the sensors write, and change pose on arrival. Shooting kinds share Tick as
 * their clock: some clone a projectile on the tick, while archers and stone throwers only raise
 * Attack there and release when their clip calls back. Animator bools pass through two records,
 * one for the troop and one for its rider.
 */
#include "combat/PlayerForce.h"

#include "battle/GameManager.h"
#include "flow/FeelEvents.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Tween.h"
#include "combat/Launch.h"

namespace game {

void PlayerForce::Describe(engine::TypeBuilder<PlayerForce>& t) {
  t.Field("enemyType", &PlayerForce::enemyType)
      .Field("agent", &PlayerForce::agent)
      .Field("enemy", &PlayerForce::enemy)
      .Field("CanAttack", &PlayerForce::CanAttack)
      .Field("BowArrowPrefab", &PlayerForce::BowArrowPrefab)
      .Field("StoneThrowPrefab", &PlayerForce::StoneThrowPrefab)
      .Field("PanzerBombPrefab", &PlayerForce::PanzerBombPrefab)
      .Field("bulletPrefab", &PlayerForce::bulletPrefab)
      .Field("HorseRider", &PlayerForce::HorseRider)
      .Field("firePoint", &PlayerForce::firePoint)
      .Field("fireRate", &PlayerForce::fireRate)
      .Field("nextFireTime", &PlayerForce::nextFireTime)
      .Field("nextFireTimeForArcher", &PlayerForce::nextFireTimeForArcher)
      .Field("nextFireTimeForStonThrow", &PlayerForce::nextFireTimeForStonThrow)
      .Field("nextFireTimeForPanzer", &PlayerForce::nextFireTimeForPanzer)
      .Op("ArrowShootSyncAnim", &PlayerForce::ArrowShootSyncAnim)
      .Op("StoneThrowSyncAnim", &PlayerForce::StoneThrowSyncAnim)
      .Op("StartAttack", &PlayerForce::StartAttack);
}

void PlayerForce::Awake() {
  // Only the first child is shrunk, so the troop's root keeps its scale; Start grows the child to
  // full size.
  if (engine::GameObject* model = Owner().Child(0)) model->SetLocalScale({0, 0, 0});
}

void PlayerForce::Start() {
  GameManager* gm = GameManager::instance.Get();
  if (gm)
    if (engine::GameObject* effect = gm->SpawnParticle.Get())
      Owner().OwnerScene()->TryInstantiate(*effect, Owner().Position(), engine::Identity());
  if (engine::GameObject* model = Owner().Child(0))
    engine::Engine::Current().GetTweens().ScaleTo(*model, {1, 1, 1}, kPopInSeconds);
  // These two overwrite whatever the described fields were loaded with, so the troop stays idle
  // until CanAttack is set again.
  agent = Owner().GetComponent<engine::NavMeshAgent>();
  CanAttack = false;
}

void PlayerForce::SetOwn(UnitBool parameter, bool value) { ownBools_.Set(ownBools_.AnimatorOf(&Owner()), parameter, value); }

engine::GameObject* PlayerForce::SensorTarget() const {
  auto* sensor = Owner().GetComponent<TargetSensor>();
  return sensor ? sensor->SensedTarget() : nullptr;
}

// Measures to the agent's destination, not to the enemy, so callers set the destination first.
// Being near is not enough: with stoppingDistance 2 and 1.5 left, a troop that has a path and is
// still moving has not arrived.
bool PlayerForce::Arrived() const {
  const engine::NavMeshAgent* a = agent.Get();
  if (!a) return false;
  const float d = glm::length(a->destination - a->Owner().Position());
  return d <= a->stoppingDistance && (!a->hasPath || a->velocity == engine::Vec3(0));
}

bool PlayerForce::Tick(float& next, float rate) {
  const float now = engine::Time::Now();
  if (now < next) return false;
  // Counted from now, not from the old deadline: with next 2 and rate 1, a frame at 4.5 fires once
  // and sets 5.5.
  next = now + rate;
  return true;
}

void PlayerForce::Launch(const engine::Ref<engine::GameObject>& prefab) {
  // The target is read at the moment of release, so a clip that releases after the target is gone
  // clones nothing.
  if (engine::GameObject* target = SensorTarget()) LaunchProjectile(prefab, firePoint, *target, Owner());
}

void PlayerForce::Update() {
  GameManager* gm = GameManager::instance.Get();
  // The field is clear: the battle is won, unless it is already won or lost.
  if (gm && gm->targetsForPlayer.empty()) gm->CompleteLevel();
  switch (enemyType) {
    case EnemyType::Meele_Force: MeleeStep(); break;
    case EnemyType::Horse_Force: HorseStep(); break;
    case EnemyType::Panel_Force: break;
    case EnemyType::Equipped_Force:
      // Tick runs first, so an interval is used up even with no target, and one sensed just
      // afterwards waits for the next tick.
      if (Tick(nextFireTime, fireRate) && SensorTarget())
        if (engine::GameObject* at = firePoint.Get())
          if (engine::GameObject* bullet = bulletPrefab.Get()) {
            if (engine::GameObject* shot = Owner().OwnerScene()->TryInstantiate(*bullet, at->Position(), at->Rotation()))
              FeelEvents::projectileLaunch.Invoke(ProjectileLaunchEvent{ProjectileKind::Bullet, at->Position(), shot});
          }
      break;
    case EnemyType::Archer_Force:
      // Raised without asking the sensor; Launch makes that check at release.
      if (Tick(nextFireTimeForArcher, fireRate)) SetOwn(UnitBool::Attack, true);
      break;
    case EnemyType::Panzer_Force:
      if (Tick(nextFireTimeForPanzer, fireRate) && SensorTarget()) {
        engine::Log::Info("pprriinntt");
        Launch(PanzerBombPrefab);
      }
      break;
    case EnemyType::StoneThrow_Force:
      if (Tick(nextFireTimeForStonThrow, fireRate)) SetOwn(UnitBool::Attack, true);
      break;
    case EnemyType::Horse_Archer_Force:
      if (Tick(nextFireTimeForArcher, fireRate)) {
        SetOwn(UnitBool::Horserun, false);
        RiderAttackPose(RiderAnimator(HorseRider, riderBools_), riderBools_);
      }
      break;
  }
}

// A fighter whose target fell stops where it stands: its agent would otherwise walk on to the
// fallen enemy's spot in the idle pose. The next target sets a new destination.
void PlayerForce::StopWhereItStands() {
  if (!CanAttack) return;  // only on the frame the target is lost
  if (engine::NavMeshAgent* a = agent.Get()) a->SetDestination(Owner().Position());
}

void PlayerForce::MeleeStep() {
  if (!enemy) {
    // Must come before CanAttack is cleared, since it acts only while that flag is still set.
    StopWhereItStands();
    CanAttack = false;
    SetOwn(UnitBool::Run, false);
    SetOwn(UnitBool::Attack, false);
  }
  if (!CanAttack) return;
  engine::GameObject* target = enemy.Get();
  if (!target) return;
  if (engine::NavMeshAgent* a = agent.Get()) a->SetDestination(target->Position());
  // Running is assumed afresh each frame and reversed below on arrival, so an enemy that moves off
  // is chased again without extra state.
  SetOwn(UnitBool::Run, true);
  SetOwn(UnitBool::Attack, false);
  if (Arrived()) {
    SetOwn(UnitBool::Run, false);
    SetOwn(UnitBool::Attack, true);
  }
}

void PlayerForce::HorseStep() {
  engine::Animator* rider = RiderAnimator(HorseRider, riderBools_);
  if (!enemy) {
    StopWhereItStands();
    CanAttack = false;
    SetOwn(UnitBool::Horserun, false);
    RiderRestPose(rider, riderBools_);
  }
  if (!CanAttack) return;
  engine::GameObject* target = enemy.Get();
  if (!target) return;
  if (engine::NavMeshAgent* a = agent.Get()) a->SetDestination(target->Position());
  SetOwn(UnitBool::Horserun, true);
  // Puts the rider's upper body layer at weight 0; on arrival the attack pose below raises it to 1
  // in the same frame.
  RidePose(rider, riderBools_);
  if (Arrived()) {
    SetOwn(UnitBool::Horserun, false);
    RiderAttackPose(rider, riderBools_);
  }
}

void PlayerForce::ArrowShootSyncAnim() { Launch(BowArrowPrefab); }

void PlayerForce::StoneThrowSyncAnim() { Launch(StoneThrowPrefab); }

void PlayerForce::StartAttack() {
  // Leaves nextFireTimeForArcher alone, so the regular bow cycle keeps its own schedule.
  if (enemyType != EnemyType::Archer_Force || !SensorTarget()) return;
  SetOwn(UnitBool::Attack, true);
  Launch(BowArrowPrefab);
}

}  // namespace game
