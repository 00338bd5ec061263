// Player troops on their own: the win check, melee runs and stops, the arrival test and the
// fire-rate timers.
#include "combat/PlayerForce.h"

#include "TestSupport.h"
#include "battle/GameManager.h"
#include "flow/GameController.h"
#include "platform/Animation.h"

namespace {
using namespace testing_support;
using game::EnemyType;
using game::PlayerForce;

const char* kField = R"({
  "templates": [{"name": "Bullet", "components": [{"type": "BulletScript"}, {"type": "DestroyObject", "DestroyTimeDelay": 1}]},
                {"name": "Bomb", "components": [{"type": "BombThrowScript", "jumpDuration": 0.5}]}],
  "objects": [
  {"name": "GameController", "components": [{"type": "GameController"}]},
  {"name": "GameManager", "components": [{"type": "GameManager", "targetsForPlayer": ["Foe"], "targetsForEnemy": ["Knight"]}]},
  {"name": "Keeper", "position": [0, 0, 200]},
  {"name": "Ground", "components": [{"type": "NavSurface", "size": [60, 60]}]},
  {"name": "Foe", "position": [0, 0, 6], "components": [{"type": "EnemyAi"}, {"type": "HealthSystem", "isPlayerForce": true}]},
  {"name": "Knight", "components": [{"type": "PlayerForce", "enemyType": "Meele_Force"}, {"type": "Animator"},
     {"type": "NavMeshAgent", "speed": 4, "stoppingDistance": 1}, {"type": "PlayerTargetRange", "range": 10, "keepRealAnimator": true}],
   "children": [{"name": "Model"}]},
  {"name": "Gunner", "position": [5, 0, 0], "components": [{"type": "PlayerForce", "enemyType": "Equipped_Force", "fireRate": 1,
     "bulletPrefab": {"template": "Bullet"}, "firePoint": "Gunner"}, {"type": "Animator"}, {"type": "ShootTarget", "range": 0.5}],
   "children": [{"name": "Model"}]},
  {"name": "Bomber", "position": [0, 0, -30], "components": [{"type": "PlayerForce", "enemyType": "Panzer_Force", "fireRate": 1,
     "PanzerBombPrefab": {"template": "Bomb"}, "firePoint": "Bomber"}, {"type": "Animator"}, {"type": "ShootTarget", "range": 100}],
   "children": [{"name": "Model"}]},
  {"name": "Archer", "position": [-5, 0, 0], "components": [{"type": "PlayerForce", "enemyType": "Archer_Force", "fireRate": 1},
     {"type": "Animator"}], "children": [{"name": "Model"}]},
  {"name": "HorseArcher", "position": [-20, 0, 0], "components": [{"type": "PlayerForce", "enemyType": "Horse_Archer_Force",
     "fireRate": 1, "HorseRider": "HorseArcher/Rider"}, {"type": "Animator"}],
   "children": [{"name": "Model"}, {"name": "Rider", "components": [{"type": "Animator"}]}]}
]})";

class PlayerForceTest : public EngineTest {
 protected:
  void SetUp() override { LoadJson(kField); }
  engine::Animator& Anim(const char* p) { return Comp<engine::Animator>(p); }
  game::GameManager& Gm() { return Comp<game::GameManager>("GameManager"); }
  int Bullets() {
    int n = 0;
    for (const auto& r : Eng().ActiveScene().Roots()) n += r->name == "Bullet(Clone)" && !r->IsDestroyPending();
    return n;
  }
};

TEST_F(PlayerForceTest, PopsInAndCompletesTheLevelOnceWhenNoEnemyIsListed) {
  EXPECT_EQ(Obj("Knight/Model").LocalScale(), engine::Vec3(0));
  Eng().RunFor(0.3);
  EXPECT_EQ(Obj("Knight/Model").LocalScale(), engine::Vec3(1));
  EXPECT_EQ(Comp<game::GameController>("GameController").State(), game::GameState::Home);
  Gm().targetsForPlayer.Clear();
  int completes = 0;
  struct CompleteCounter : engine::Component {
    int* n = nullptr;
    static void Describe(engine::TypeBuilder<CompleteCounter>&) {}
    void Hit() { ++*n; }
  };
  BATTLE_REGISTER_TYPE(CompleteCounter);
  auto& counter = Eng().ActiveScene().CreateObject("Counter").AddComponent<CompleteCounter>();
  counter.n = &completes;
  game::GameController::onLevelComplete().Subscribe(counter, &CompleteCounter::Hit);
  Eng().RunFrames(5);  // three troops, five frames: one completion
  EXPECT_EQ(completes, 1);
  EXPECT_TRUE(Gm().levelComplete);
  EXPECT_TRUE(Anim("Knight").GetBool("win"));
}

TEST_F(PlayerForceTest, AMeleeTargetThatDiesMidRunStopsTheRun) {
  Eng().Step();
  Eng().Step();
  ASSERT_TRUE(Anim("Knight").GetBool("run"));
  ASSERT_FALSE(Anim("Knight").GetBool("attack"));
  engine::Destroy(&Obj("Foe"));
  Gm().targetsForPlayer.Add(&Obj("Keeper"));  // far away: keeps the level from completing
  Eng().Step();
  Eng().Step();
  EXPECT_FALSE(Anim("Knight").GetBool("run"));
  EXPECT_FALSE(Comp<PlayerForce>("Knight").CanAttack);
}

TEST_F(PlayerForceTest, MeleeRunsAttacksOnArrivalAndStopsWhenTheTargetDies) {
  Eng().Step();
  Eng().Step();
  EXPECT_TRUE(Comp<PlayerForce>("Knight").CanAttack);
  EXPECT_TRUE(Anim("Knight").GetBool("run"));
  Eng().RunFor(3);
  // Within stopping distance and standing still: it attacks.
  EXPECT_LE(glm::length(Obj("Knight").Position() - Obj("Foe").Position()), 1.0f + 1e-3f);
  EXPECT_TRUE(Anim("Knight").GetBool("attack"));
  EXPECT_FALSE(Anim("Knight").GetBool("run"));
  engine::Destroy(&Obj("Foe"));
  Gm().targetsForPlayer.Add(&Obj("Keeper"));  // far away: keeps the level from completing
  Eng().Step();
  Eng().Step();
  EXPECT_FALSE(Anim("Knight").GetBool("run"));
  EXPECT_FALSE(Anim("Knight").GetBool("attack"));
  EXPECT_FALSE(Comp<PlayerForce>("Knight").CanAttack);
}

TEST_F(PlayerForceTest, WithinStoppingDistanceItAttacksOnlyOnceStopped) {
  auto& knight = Comp<PlayerForce>("Knight");
  Eng().Step();
  auto& agent = Comp<engine::NavMeshAgent>("Knight");
  struct Case {
    bool hasPath;
    engine::Vec3 velocity;
    bool attacks;
  };
  for (const Case& c : std::vector<Case>{{true, {0, 0, 0}, true}, {true, {0.5f, 0, 0}, false}}) {
    SCOPED_TRACE(c.attacks);
    Obj("Knight").SetPosition(Obj("Foe").Position() + engine::Vec3(0, 0, -0.5f));
    agent.SetEnabled(false);  // hold the agent's state still for the test
    knight.CanAttack = true;
    knight.enemy = &Obj("Foe");
    agent.hasPath = c.hasPath;
    agent.velocity = c.velocity;
    knight.Update();
    EXPECT_EQ(Anim("Knight").GetBool("attack"), c.attacks);
  }
}

TEST_F(PlayerForceTest, FireTimersTickOncePerFrameAndNeverCatchUp) {
  // Launch times: nothing before 2 s of game time; the archer's bow is drawn on every tick.
  Eng().RunFor(1.98);
  EXPECT_FALSE(Anim("Archer").GetBool("attack"));
  Eng().Step();
  EXPECT_TRUE(Anim("Archer").GetBool("attack"));
  EXPECT_EQ(Bullets(), 0);  // the gunner's sensor sees nobody: the tick passes without a shot
  const float next = Comp<PlayerForce>("Gunner").nextFireTime;
  EXPECT_NEAR(next, 3.0, 0.021);
  // Several seconds without a target, then one comes: the shot waits for the next tick.
  Eng().RunFor(2.5);
  Obj("Foe").SetPosition(Obj("Gunner").Position() + engine::Vec3(0, 0, 0.3f));
  const float due = Comp<PlayerForce>("Gunner").nextFireTime;
  Eng().Step();
  EXPECT_EQ(Bullets(), 0);
  Eng().RunFor(due - Eng().Time() + 0.01);
  EXPECT_EQ(Bullets(), 1);
  EXPECT_NEAR(Comp<PlayerForce>("Gunner").nextFireTime, due + 1, 0.021);

  // A timer that fell far behind (its time long past) ticks once and starts over from now: the
  // missed intervals are not made up on the following frames.
  auto& archer = Comp<PlayerForce>("Archer");
  archer.nextFireTimeForArcher = 0;
  Anim("Archer").SetBool("attack", false);
  Eng().Step();
  EXPECT_TRUE(Anim("Archer").GetBool("attack"));
  EXPECT_NEAR(archer.nextFireTimeForArcher, Eng().Time() + 1, 0.021);
  for (int frame = 0; frame < 10; ++frame) {
    Anim("Archer").SetBool("attack", false);
    Eng().Step();
    EXPECT_FALSE(Anim("Archer").GetBool("attack")) << "frame " << frame << " made up a missed tick";
  }
}

TEST_F(PlayerForceTest, TheHorseArcherTakesItsShootingPoseOnEveryTickWithoutATarget) {
  // Nobody is in reach of it (it has no sensor at all): the pose comes on the tick regardless.
  Eng().RunFor(1.98);
  auto& rider = Anim("HorseArcher/Rider");
  EXPECT_FALSE(rider.GetBool("attack"));
  Anim("HorseArcher").SetBool("Horserun", true);
  rider.SetBool("ride", true);
  Eng().Step();
  EXPECT_TRUE(rider.GetBool("attack"));
  EXPECT_FALSE(rider.GetBool("ride"));
  EXPECT_EQ(rider.GetLayerWeight(1), 1.0f);
  EXPECT_FALSE(Anim("HorseArcher").GetBool("Horserun"));
}

TEST_F(PlayerForceTest, TheFirstBombWaitsFourSecondsAfterLaunch) {
  double first = -1;
  while (Eng().Time() < 6) {
    Eng().Step();
    if (first < 0 && log_.Count("pprriinntt") > 0) first = Eng().Time();
  }
  EXPECT_NEAR(first, 4.0, 0.021);
  EXPECT_EQ(log_.Count("pprriinntt"), 3);  // at 4, 5 and 6 s: one a second, never two in a frame
}

}  // namespace
