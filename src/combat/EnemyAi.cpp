/*
 * Drives one enemy unit according to its kind. Start finds the agent and the default target;
 * Update then runs at most one step per frame, which sends the agent after `enemy`, sets the
 * moving pose and replaces it with an attack pose on arrival. CanAttack gates the marching and
 * fighting, and BreakableDamage clears it to halt the unit. No damage is dealt here: the steps set
 * animator states, and ArrowShootSyncAnim launches the arrow.
 */
#include "combat/EnemyAi.h"

#include "battle/GameManager.h"
#include "combat/Launch.h"
#include "platform/Engine.h"
#include "platform/Scene.h"

namespace game {

namespace {
// The model's two poses as SetLocalEulerAngles would make them, worked out once: a foot soldier
// sets one of them every frame.
const engine::Quat& ModelAhead() {
  static const engine::Quat q = engine::FromEuler({0, 0, 0});
  return q;
}
const engine::Quat& ModelThrowing() {
  static const engine::Quat q = engine::FromEuler({0, EnemyAi::kThrowerModelYaw, 0});
  return q;
}
}  // namespace

void EnemyAi::Describe(engine::TypeBuilder<EnemyAi>& t) {
  t.Field("CurrentEnemyType", &EnemyAi::CurrentEnemyType)
      .Field("agent", &EnemyAi::agent)
      .Field("enemy", &EnemyAi::enemy)
      .Field("CanAttack", &EnemyAi::CanAttack)
      .Field("CanUpdateAnimator", &EnemyAi::CanUpdateAnimator)
      .Field("animator1", &EnemyAi::animator1)
      .Field("animator2", &EnemyAi::animator2)
      .Field("animator3", &EnemyAi::animator3)
      .Field("animator4", &EnemyAi::animator4)
      .Field("HorseRider", &EnemyAi::HorseRider)
      .Field("firePoint", &EnemyAi::firePoint)
      .Field("BowArrowPrefab", &EnemyAi::BowArrowPrefab)
      .Field("nextFireTimeForArcher", &EnemyAi::nextFireTimeForArcher)
      .Field("fireRate", &EnemyAi::fireRate)
      .Field("stoppingDistance", &EnemyAi::stoppingDistance)
      .Field("ArcherThrower", &EnemyAi::ArcherThrower)
      .Field("minimumRunSpeed", &EnemyAi::minimumRunSpeed)
      .Field("maximumRunSpeed", &EnemyAi::maximumRunSpeed)
      .Op("ArrowShootSyncAnim", &EnemyAi::ArrowShootSyncAnim);
}

void EnemyAi::Awake() {
  if (!CanUpdateAnimator) return;
  const engine::ControllerAsset* choices[] = {&animator1, &animator2, &animator3, &animator4};
  const int pick = engine::Engine::Current().GetRandom().Range(0, 4);
  if (auto* anim = UnitAnimator()) anim->SetController(*choices[pick]);
}

void EnemyAi::Start() {
  agent = Owner().GetComponent<engine::NavMeshAgent>();
  // Replaces whatever target was set earlier, so one given before the first frame is lost.
  enemy = Owner().OwnerScene()->FindWithTag("Finish");
  if (engine::NavMeshAgent* a = agent.Get()) {
    // Must be read before MeleeStep first writes the agent's stopping distance; read later, it
    // could save 1 and lose the real value.
    stoppingDistance = a->stoppingDistance;
    a->speed = engine::Engine::Current().GetRandom().Range(minimumRunSpeed, maximumRunSpeed);
  }
}

engine::Animator* EnemyAi::UnitAnimator() const { return Owner().GetComponent<engine::Animator>(); }

void EnemyAi::SetUnit(UnitBool parameter, bool value) { unitBools_.Set(unitBools_.AnimatorOf(&Owner()), parameter, value); }

// Straight-line distance, height included, to the agent's destination. With a stopping distance of
// 1, a unit 0.9 away has arrived and one 1.1 away has not; without an agent it never arrives.
bool EnemyAi::Arrived() const {
  // Enemies look at the distance alone, not at the agent's path or velocity.
  const engine::NavMeshAgent* a = agent.Get();
  if (!a) return false;
  return glm::length(a->destination - a->Owner().Position()) <= a->stoppingDistance;
}

void EnemyAi::TargetFinishIfNone() {
  if (!enemy) enemy = Owner().OwnerScene()->FindWithTag("Finish");
}

void EnemyAi::RidingPose() {
  SetUnit(UnitBool::Horserun, true);
  RidePose(RiderAnimator(HorseRider, riderBools_), riderBools_);
}

void EnemyAi::AttackPose() {
  SetUnit(UnitBool::Horserun, false);
  RiderAttackPose(RiderAnimator(HorseRider, riderBools_), riderBools_);
}

void EnemyAi::Update() {
  switch (CurrentEnemyType) {
    case EnemyState::Meele_Enemy: MeleeStep(); break;
    case EnemyState::Hourse_Enemy: HorseStep(); break;
    case EnemyState::Archer_Enemy: ArcherStep(); break;
    case EnemyState::ArcherMeele_Enemy: break;
  }
}

// Sets the walking pose first and overrides it on arrival, so the values left at the end of the
// step are the ones that count. The stopping distance is updated last, so the first Arrived check
// after a change of target still uses the previous target's distance.
void EnemyAi::MeleeStep() {
  engine::GameObject* model = Owner().Child(0);
  if (CanAttack) {
    TargetFinishIfNone();
    if (engine::GameObject* target = enemy.Get())
      if (engine::NavMeshAgent* a = agent.Get()) a->SetDestination(target->Position());
    if (model) model->SetLocalRotation(ModelAhead());
    SetUnit(UnitBool::Run, true);
    SetUnit(UnitBool::Attack, false);
    SetUnit(UnitBool::Attack1, false);
    if (CanAttack && Arrived()) {
      SetUnit(UnitBool::Run, false);
      engine::GameObject* target = enemy.Get();
      // A thrower uses Attack1 with a straight model against a hurdle, and Attack with the model
      // turned against anything else.
      if (ArcherThrower && target && target->tag == "Hurdle") {
        SetUnit(UnitBool::Attack1, true);
      } else if (ArcherThrower) {
        if (model) model->SetLocalRotation(ModelThrowing());
        SetUnit(UnitBool::Attack, true);
      } else {
        if (model) model->SetLocalRotation(ModelAhead());
        SetUnit(UnitBool::Attack, true);
      }
      // Turns the whole unit; the model's 68 degrees are local and come on top.
      if (target) Owner().LookAt(target->Position());
    }
  }
  // Whatever CanAttack is: right up to the goal, the normal distance from anything else.
  if (engine::GameObject* target = enemy.Get())
    if (engine::NavMeshAgent* a = agent.Get())
      a->stoppingDistance = target->tag == "Finish" ? kFinishStoppingDistance : stoppingDistance;
}

// No fire rate here: AttackPose is applied again on each frame spent within reach.
void EnemyAi::HorseStep() {
  if (!CanAttack) return;
  TargetFinishIfNone();
  if (engine::GameObject* target = enemy.Get())
    if (engine::NavMeshAgent* a = agent.Get()) a->SetDestination(target->Position());
  RidingPose();
  if (CanAttack && Arrived()) AttackPose();
}

void EnemyAi::ArcherStep() {
  if (!CanAttack) return;
  TargetFinishIfNone();
  if (engine::GameObject* target = enemy.Get())
    if (engine::NavMeshAgent* a = agent.Get()) a->SetDestination(target->Position());
  RidingPose();
  const float now = engine::Time::Now();
  if (CanAttack && Arrived() && now >= nextFireTimeForArcher) {
    // Counted from now, so missed shots are not made up: arriving at 5 with fireRate 1 gives a
    // pose at 5 and the next from 6. On the frames in between, RidingPose stands.
    nextFireTimeForArcher = now + fireRate;
    AttackPose();
  }
  SetUnit(UnitBool::Run, true);
  SetUnit(UnitBool::Attack, false);
}

}  // namespace game

namespace game {
void EnemyAi::ArrowShootSyncAnim() {
  GameManager* gm = GameManager::instance.Get();
  const bool lost = gm && gm->levelFail;
  engine::GameObject* target = enemy.Get();
  // After a loss there may still be a target, since BreakableDamage makes its own object the
  // target; the flag is what holds the arrow back.
  if (target && !lost) {
    LaunchProjectile(BowArrowPrefab, firePoint, *target, Owner());
  } else if (lost) {
    SetUnit(UnitBool::Run, false);
    SetUnit(UnitBool::Attack, false);
    SetUnit(UnitBool::Attack1, false);
  }
}
}  // namespace game
