#include "TestSupport.h"
#include "battle/GameManager.h"
#include "combat/EnemyAi.h"
#include "combat/HealthSystem.h"
#include "combat/PlayerForce.h"
#include "platform/Animation.h"
#include "ranged/BombThrowScript.h"
#include "ranged/BowAndArrowEnemy.h"
#include "ranged/BowArrowScript.h"
#include "ranged/BulletScript.h"
#include "combat/Launch.h"
#include "ranged/StoneThrowScript.h"

namespace {
using namespace testing_support;
using engine::GameObject;
using engine::Vec3;
using game::HealthSystem;

// The range scene: an archer at the origin (hand 1 up), an enemy archer at z = 20 facing back,
// three enemy units, a troop and a hurdle that tests move into place. Every projectile template
// carries a DestroyObject so that a miss does not fly for ever.
class ProjectilesTest : public EngineTest {
 protected:
  void Open(double frameTime = 0.02) {
    engine::EngineDef def;
    def.fixedDeltaTime = frameTime;
    MakeEngine(def);
    LoadFile("Range");
    log_.Clear();
  }
  game::GameManager& Gm() { return Comp<game::GameManager>("GameManager"); }
  game::PlayerForce& Archer() { return Comp<game::PlayerForce>("Archer"); }
  template <class P>
  GameObject* Shoot(const engine::Ref<GameObject>& prefab, const std::string& target) {
    P* p = game::LaunchProjectile<P>(prefab, Archer().firePoint, Obj(target), Obj("Archer"));
    return p ? &p->Owner() : nullptr;
  }
  GameObject* EnemyShoot(const std::string& target) {
    auto& e = Comp<game::EnemyAi>("EnemyArcher");
    auto* p = game::LaunchProjectile<game::BowAndArrowEnemy>(e.BowArrowPrefab, e.firePoint, Obj(target), Obj("EnemyArcher"));
    return p ? &p->Owner() : nullptr;
  }
  int Clones(const std::string& name) {
    int n = 0;
    for (const auto& r : Eng().ActiveScene().Roots())
      if (r->name == name + "(Clone)") ++n;
    return n;
  }
  int Health(const std::string& unit) { return Comp<HealthSystem>(unit).Health; }
  /// Runs until the object is gone or the time is up; the seconds it took.
  double RunUntilGone(const engine::Ref<GameObject>& g, double limit) {
    const double start = Eng().Time();
    while (g && Eng().Time() - start < limit) Eng().Step();
    return Eng().Time() - start;
  }
};

TEST_F(ProjectilesTest, ArrowHitsItsTargetAtEveryFrameRateAndLogsTheKillWhileOthersAreListed) {
  for (double frameTime : {0.02, 1.0 / 30, 0.1, 0.2}) {
    SCOPED_TRACE(frameTime);
    Open(frameTime);
    const int32_t cash = Eng().Prefs().GetInt("PlayerCash", 300000);
    engine::Ref<GameObject> arrow = Shoot<game::BowArrowScript>(Archer().BowArrowPrefab, "Enemy1");
    EXPECT_TRUE(Comp<engine::Animator>("Archer").GetBool("attack"));  // set through the projectile
    engine::Ref<GameObject> target(&Obj("Enemy1"));
    RunUntilGone(arrow, 2);
    EXPECT_FALSE(arrow);
    EXPECT_FALSE(target);  // killed, unlisted and destroyed
    EXPECT_EQ(Gm().targetsForPlayer.size(), 2u);
    EXPECT_EQ(Gm().currentCash, cash + 10);
    // The unit's own death effect and the arrow's one.
    EXPECT_EQ(Clones("Death"), 2);
    EXPECT_EQ(log_.Count("marny waly ka naaam Enemy1"), 1);
  }
  // The last listed unit: the kill empties the list before the arrow's clean-up, so no line.
  Open();
  Gm().targetsForPlayer = {&Obj("Enemy1")};
  engine::Ref<GameObject> arrow = Shoot<game::BowArrowScript>(Archer().BowArrowPrefab, "Enemy1");
  RunUntilGone(arrow, 2);
  EXPECT_TRUE(Gm().targetsForPlayer.empty());
  EXPECT_EQ(log_.Count("marny waly ka naaam Enemy1"), 0);
}

TEST_F(ProjectilesTest, ArrowsKeepTheirHeadingAndPassThroughAllButTheOtherSide) {
  Open(1.0 / 30);
  // The target steps aside after the launch; a troop and a hurdle stand in the path, another
  // enemy unit behind them.
  engine::Ref<GameObject> arrow = Shoot<game::BowArrowScript>(Archer().BowArrowPrefab, "Enemy1");
  Eng().Step();
  Obj("Enemy1").SetPosition({5, 0, 10});
  Obj("Troop").SetPosition({0, 0, 4});
  Obj("Hurdle").SetPosition({0, 0, 6});
  Obj("Enemy2").SetPosition({0, 0, 14});
  engine::Ref<GameObject> behind(&Obj("Enemy2"));
  RunUntilGone(arrow, 2);
  EXPECT_EQ(Health("Enemy1"), 100);
  EXPECT_EQ(Health("Troop"), 100);
  EXPECT_EQ(Health("Hurdle"), 100);
  EXPECT_FALSE(behind);

  // The enemy's arrow passes through the enemy's own units and the hurdle and hits the troop.
  Open(1.0 / 30);
  Obj("Troop").SetPosition({0, 0, 2});
  Obj("Enemy1").SetPosition({0, 0, 12});
  Obj("Hurdle").SetPosition({0, 0, 8});
  engine::Ref<GameObject> troop(&Obj("Troop"));
  engine::Ref<GameObject> enemyArrow = EnemyShoot("Troop");
  EXPECT_TRUE(Comp<engine::Animator>("EnemyArcher").GetBool("attack"));
  RunUntilGone(enemyArrow, 2);
  EXPECT_FALSE(enemyArrow);
  EXPECT_EQ(Health("Enemy1"), 100);
  EXPECT_EQ(Health("Hurdle"), 100);
  EXPECT_FALSE(troop);
  EXPECT_TRUE(Gm().targetsForEnemy.empty());
}

TEST_F(ProjectilesTest, MissedArrowFliesStraightUntilItsTemplateEndsIt) {
  Open();
  engine::Ref<GameObject> arrow = Shoot<game::BowArrowScript>(Archer().BowArrowPrefab, "Enemy1");
  Eng().Step();
  Obj("Enemy1").SetPosition({0, 0, -10});  // gone from the path for good
  Eng().RunFor(1);
  ASSERT_TRUE(arrow);
  const Vec3 at = arrow->Position();
  EXPECT_NEAR(at.x, 0, 1e-3);
  EXPECT_NEAR(at.y, 1, 1e-3);  // aimed one unit above the target's feet: level with the hand
  EXPECT_NEAR(at.z, 20 * 1.02, 0.05);
  EXPECT_NEAR(RunUntilGone(arrow, 10), 3, 0.03);  // DestroyObject: 4 s after its first frame
  EXPECT_EQ(Clones("Death"), 0);
}

TEST_F(ProjectilesTest, TwoStonesOnAFreshUnit) {
  Open();
  Obj("Enemy1").SetPosition({0, 0, 6});
  engine::Ref<GameObject> stone = Shoot<game::StoneThrowScript>(Archer().StoneThrowPrefab, "Enemy1");
  RunUntilGone(stone, 3);
  EXPECT_FALSE(stone);
  EXPECT_EQ(Health("Enemy1"), 0);  // survives at exactly 0
  EXPECT_FALSE(Comp<HealthSystem>("Enemy1").isDead);
  EXPECT_EQ(Clones("Death"), 1);  // the stone's effect on a survived hit
  EXPECT_EQ(Clones("Hit"), 1);
  engine::Ref<GameObject> target(&Obj("Enemy1"));
  stone = Shoot<game::StoneThrowScript>(Archer().StoneThrowPrefab, "Enemy1");
  RunUntilGone(stone, 3);
  EXPECT_FALSE(target);
  EXPECT_EQ(Gm().currentCash, 300010);
}

TEST_F(ProjectilesTest, BombCrossesThreeUnitsAndEndsWithItsJump) {
  Open();
  // Stand three enemy units on the bomb's path (hand at y 1 to the target's feet at z 12) and a
  // troop under it.
  const Vec3 from{0, 1, 0}, to{0, 0, 12};
  auto onPath = [&](float e) { return glm::mix(from, to, e) + Vec3(0, 14 * 4 * e * (1 - e), 0); };
  Obj("Enemy1").SetPosition(to);
  Obj("Enemy2").SetPosition(onPath(0.3f));
  Obj("Enemy3").SetPosition(onPath(0.6f));
  Obj("Troop").SetPosition(onPath(0.45f));
  std::vector<engine::Ref<GameObject>> units = {&Obj("Enemy1"), &Obj("Enemy2"), &Obj("Enemy3")};
  engine::Ref<GameObject> bomb = Shoot<game::BombThrowScript>(Archer().PanzerBombPrefab, "Enemy1");
  EXPECT_NEAR(RunUntilGone(bomb, 7), 6, 0.021);  // jumpDuration, whatever it hit on the way
  for (const auto& unit : units) EXPECT_FALSE(unit);
  EXPECT_EQ(Gm().currentCash, 300030);
  EXPECT_EQ(Health("Troop"), 100);
  EXPECT_TRUE(Gm().targetsForPlayer.empty());
  // One effect per contact where the bomb was, one per death above the unit.
  int nearPath = 0;
  for (const auto& r : Eng().ActiveScene().Roots())
    if (r->name == "Death(Clone)" && glm::length(r->Position() - onPath(0.3f)) < 1.5f) ++nearPath;
  EXPECT_EQ(Clones("Death"), 6);
  EXPECT_GE(nearPath, 1);
}

TEST_F(ProjectilesTest, ProjectilesWhoseTargetIsGoneEndAtLaunch) {
  Open();
  engine::Ref<GameObject> gone(&Obj("Enemy1"));
  engine::Destroy(gone.Get());
  Eng().Step();
  std::vector<engine::Ref<GameObject>> shots = {
      Shoot<game::BowArrowScript>(Archer().BowArrowPrefab, "Enemy2"),
      Shoot<game::StoneThrowScript>(Archer().StoneThrowPrefab, "Enemy2"),
      Shoot<game::BombThrowScript>(Archer().PanzerBombPrefab, "Enemy2")};
  for (const auto& s : shots) s->GetComponent<game::LobbedProjectile>()->movingObject = gone;
  Eng().Step();  // the launch finds the target gone and ends the projectile with the frame
  for (const auto& s : shots) EXPECT_FALSE(s);
  EXPECT_EQ(Health("Enemy2"), 100);
  EXPECT_EQ(Clones("Death"), 0);
}

TEST_F(ProjectilesTest, EnemyArchersReleaseNoArrowOnceTheBattleIsLost) {
  Open();
  auto& archer = Comp<game::EnemyAi>("EnemyArcher");
  auto& anim = Comp<engine::Animator>("EnemyArcher");
  archer.enemy = &Obj("Troop");
  archer.ArrowShootSyncAnim();
  EXPECT_EQ(Clones("EnemyArrow"), 1);
  Gm().levelFail = true;
  for (const char* p : {"run", "attack", "attack1"}) anim.SetBool(p, true);
  archer.ArrowShootSyncAnim();
  EXPECT_EQ(Clones("EnemyArrow"), 1) << "no arrow after the loss";
  for (const char* p : {"run", "attack", "attack1"}) EXPECT_FALSE(anim.GetBool(p)) << p;
}

TEST_F(ProjectilesTest, BulletStopsAtTheFirstEnemyUnitItTouches) {
  for (double frameTime : {0.02, 0.2}) {
    SCOPED_TRACE(frameTime);
    Open(frameTime);
    Obj("Troop").SetPosition({0, 1, 3});
    Obj("Hurdle").SetPosition({0, 1, 4});
    Obj("Enemy1").SetPosition({0, 0, 6});
    Obj("Enemy2").SetPosition({0, 0, 6.8f});  // within one 0.2 s step of the first
    Comp<HealthSystem>("Enemy1").Health = 500;
    GameObject& hand = Obj("Archer/Hand");
    engine::Ref<GameObject> bullet = &Eng().ActiveScene().Instantiate(*Archer().bulletPrefab, hand.Position(), hand.Rotation());
    Eng().Step();
    EXPECT_NEAR(bullet->Position().z, 10 * frameTime, 1e-5);
    RunUntilGone(bullet, 2);
    EXPECT_FALSE(bullet);
    EXPECT_EQ(Health("Enemy1"), 0);  // 500 on 500 leaves it alive at 0
    EXPECT_EQ(Health("Enemy2"), 100);
    EXPECT_EQ(Health("Troop"), 100);
    EXPECT_EQ(Health("Hurdle"), 100);
    EXPECT_EQ(log_.Count("go name"), 1);
    EXPECT_EQ(Clones("Death"), 0);  // the bullet shows no effect of its own
  }
}

}  // namespace
