// The enemy side: waking the army, marching, the alert zone, hurdles and the lost battle.
#include "battle/GameManager.h"
#include "combat/AttackAlert.h"
#include "combat/BreakableDamage.h"
#include "combat/EnemyAi.h"
#include "combat/HealthSystem.h"
#include "combat/hurdlesDetector.h"
#include "flow/GameController.h"
#include "TestSupport.h"
#include "platform/Animation.h"
#include "platform/Fracture.h"
#include "platform/Physics.h"

namespace {
using namespace testing_support;
using game::EnemyAi;

class EnemyTest : public EngineTest {
 protected:
  void SetUp() override {
    LoadFile("Siege");
    Eng().Step();
    log_.Clear();
  }
  game::GameManager& Gm() { return Comp<game::GameManager>("GameManager"); }
  void Release() {
    Gm().levelStarted = true;
    Eng().Step();  // the spawn manager consumes the signal and wakes the army
    Eng().Step();  // the army's first frame
  }
  engine::Animator& Anim(const std::string& path) { return Comp<engine::Animator>(path); }
};

TEST_F(EnemyTest, ArmyWakesOncePerTapAndRunsAtARandomSpeedWithinBounds) {
  EXPECT_FALSE(Obj("Army").ActiveSelf());
  Release();
  EXPECT_TRUE(Obj("Army").ActiveSelf());
  EXPECT_FALSE(Gm().levelStarted);  // consumed
  for (const char* unit : {"Army/Rider1", "Army/Archer1", "Army/Idle1"}) {
    SCOPED_TRACE(unit);
    const auto& ai = Comp<EnemyAi>(unit);
    EXPECT_EQ(ai.enemy.Get(), &Obj("Finish"));
    const float speed = Comp<engine::NavMeshAgent>(unit).speed;
    EXPECT_GE(speed, 2.7f);
    EXPECT_LE(speed, 3.72f);
  }
  EXPECT_FLOAT_EQ(Comp<EnemyAi>("Army/Idle1").stoppingDistance, 2);
}

TEST_F(EnemyTest, UnitThatCannotAttackStandsButFollowsTheStoppingRule) {
  Release();
  const engine::Vec3 start = Obj("Army/Idle1").Position();
  Eng().RunFor(1);
  EXPECT_EQ(Obj("Army/Idle1").Position(), start);
  EXPECT_FALSE(Comp<engine::NavMeshAgent>("Army/Idle1").hasPath);
  EXPECT_FLOAT_EQ(Comp<engine::NavMeshAgent>("Army/Idle1").stoppingDistance, 1);  // heading for "Finish"
  Comp<EnemyAi>("Army/Idle1").enemy = &Obj("Troops/T1");
  Eng().Step();
  EXPECT_FLOAT_EQ(Comp<engine::NavMeshAgent>("Army/Idle1").stoppingDistance, 2);
}

TEST_F(EnemyTest, ArrivalLooksAtDistanceOnly) {
  auto& ai = Comp<EnemyAi>("Army/Idle1");
  Release();
  ai.CanAttack = true;
  ai.enemy = &Obj("Troops/T1");
  Obj("Army/Idle1").SetPosition(Obj("Troops/T1").Position() + engine::Vec3(0, 0, 1.5f));
  Eng().Step();  // the stopping distance follows the new target at the end of this step
  Eng().Step();
  // Within the stopping distance (2) it attacks at once, whatever its agent's path or velocity.
  EXPECT_TRUE(Anim("Army/Idle1").GetBool("attack"));
  EXPECT_FALSE(Anim("Army/Idle1").GetBool("run"));
  // A thrower facing a hurdle throws its other attack without turning its model.
  ai.ArcherThrower = true;
  Obj("Troops/T1").tag = "Hurdle";
  Eng().Step();
  EXPECT_TRUE(Anim("Army/Idle1").GetBool("attack1"));
  EXPECT_FALSE(Anim("Army/Idle1").GetBool("attack"));
  EXPECT_NEAR(Obj("Army/Idle1/Model").LocalEulerAngles().y, 0, 1e-3);
  Obj("Troops/T1").tag = "Untagged";
  Eng().Step();
  EXPECT_TRUE(Anim("Army/Idle1").GetBool("attack"));
  EXPECT_NEAR(Obj("Army/Idle1/Model").LocalEulerAngles().y, 68, 1e-3);
}

TEST_F(EnemyTest, TheMountedArcherShootsOnTickFramesOnlyAndRidesBetween) {
  auto& ai = Comp<EnemyAi>("Army/Archer1");
  Release();
  ai.enemy = &Obj("Troops/T1");
  ai.fireRate = 0.1f;  // a tick every fifth frame
  ai.nextFireTimeForArcher = 0;
  Obj("Army/Archer1").SetPosition(Obj("Troops/T1").Position());  // arrived
  auto& rider = Anim("Army/Archer1/Rider");
  int ticks = 0;
  for (int frame = 0; frame < 20; ++frame) {
    const float before = ai.nextFireTimeForArcher;
    Eng().Step();
    const bool ticked = ai.nextFireTimeForArcher != before;
    ticks += ticked;
    SCOPED_TRACE(frame);
    EXPECT_EQ(rider.GetBool("attack"), ticked);
    EXPECT_EQ(rider.GetBool("ride"), !ticked);
    EXPECT_EQ(rider.GetLayerWeight(1), ticked ? 1.0f : 0.0f);
  }
  EXPECT_GE(ticks, 3);
  EXPECT_LE(ticks, 5);
}

TEST_F(EnemyTest, AlertIconShowsForTheFirstEnemyOnly) {
  Release();
  Obj("Army/Rider1").SetPosition({0, 0, 10});
  Eng().Step();
  EXPECT_TRUE(Obj("Canvas/AlertIcon").ActiveSelf());
  EXPECT_FALSE(Comp<engine::BoxCollider>("Alert").IsEnabled());
  Eng().RunFor(1.44);
  EXPECT_TRUE(Obj("Canvas/AlertIcon").ActiveSelf()) << "shown for 1.5 s";
  Eng().RunFor(0.08);
  EXPECT_FALSE(Obj("Canvas/AlertIcon").ActiveSelf());
  Obj("Army/Archer1").SetPosition({2, 0, 10});
  Eng().Step();
  EXPECT_FALSE(Obj("Canvas/AlertIcon").ActiveSelf());
}

TEST_F(EnemyTest, HurdleTakesTheEnemyThatWalksIntoIt) {
  Release();
  engine::GameObject& hurdle = Eng().ActiveScene().CreateObject("Hurdle");
  hurdle.tag = "Hurdle";
  hurdle.SetPosition({10, 0, 0});
  auto& box = hurdle.AddComponent<engine::BoxCollider>();
  box.isTrigger = true;
  hurdle.AddComponent<game::hurdlesDetector>();
  Obj("Army/Archer1").SetPosition({10, 0, 0.5f});
  Eng().Step();
  EXPECT_EQ(Comp<EnemyAi>("Army/Archer1").enemy.Get(), &hurdle);
  EXPECT_EQ(log_.Count("Archer1"), 1);
}

TEST_F(EnemyTest, LossSequenceShattersOnceStrikesEveryTroopAndFailsASecondLater) {
  Release();
  auto& rider = Anim("Army/Rider1/Rider");
  auto& archerRider = Anim("Army/Archer1/Rider");
  Eng().RunFrames(3);  // both mounted kinds in their riding pose
  ASSERT_TRUE(rider.GetBool("ride"));
  ASSERT_TRUE(archerRider.GetBool("ride"));
  // Both sides of the army are listed as the troops' targets (their sensors do that in play).
  Gm().targetsForPlayer = {&Obj("Army/Rider1"), &Obj("Army/Archer1")};
  const int32_t cash = Gm().currentCash;
  Obj("Army/Rider1").SetPosition({0, 0, 18.5f});
  Eng().Step();
  const double lostAt = Eng().Time();
  EXPECT_TRUE(Gm().levelFail);
  EXPECT_FALSE(Obj("Canvas/CashPanel").ActiveSelf());
  EXPECT_EQ(Obj("Canvas/ActionButtonsPanel").LocalScale(), engine::Vec3(0));
  EXPECT_EQ(log_.Count("Shardix destruction"), 1);
  for (const char* p : {"Obstacle/P1", "Obstacle/P2", "Obstacle/P3"}) EXPECT_TRUE(Comp<engine::FracturableBody>(p).demolished);
  // Every troop listed is struck and hidden; the one that survives 500 is hidden too.
  for (const char* t : {"Troops/T1", "Troops/T2", "Troops/T3"}) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(Eng().ActiveScene().Find(t) && Obj(t).ActiveSelf());
  }
  EXPECT_EQ(Gm().currentCash, cash + 20);  // two of the three died
  // Only the horse unit's rider is reset; the mounted archer keeps its rider's parameters.
  EXPECT_FALSE(rider.GetBool("ride"));
  EXPECT_TRUE(archerRider.GetBool("ride"));
  for (const char* e : {"Army/Rider1", "Army/Archer1"}) {
    EXPECT_TRUE(Anim(e).GetBool("win"));
    EXPECT_FALSE(Comp<EnemyAi>(e).CanAttack);
    EXPECT_EQ(Comp<EnemyAi>(e).enemy.Get(), &Obj("Obstacle"));
    EXPECT_FALSE(Comp<engine::NavMeshAgent>(e).IsEnabled());
  }
  auto& controller = Comp<game::GameController>("GameController");
  Eng().RunFor(0.96);
  EXPECT_EQ(controller.State(), game::GameState::Home);
  Eng().RunFor(0.06);
  EXPECT_EQ(controller.State(), game::GameState::Fail);
  EXPECT_GE(Eng().Time() - lostAt, 1.0 - 1e-9);
  EXPECT_EQ(Eng().ActiveScene().Find("Force"), nullptr);
  // The trigger is off now: nothing shatters again.
  Obj("Army/Archer1").SetPosition({1, 0, 18.5f});
  Eng().Step();
  EXPECT_EQ(log_.Count("Shardix destruction"), 1);
}

}  // namespace
