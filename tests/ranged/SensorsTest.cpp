/*
 * Exercises the sensors that find targets for troops and enemies, by loading small JSON scenes,
 * advancing the engine and inspecting the result. A sensor takes its candidates from the lists in
 * GameManager and passes its pick on to PlayerForce or EnemyAi, and its blows lower the health in
 * HealthSystem. A scene therefore needs at least one step before its targets can be checked. Blows
 * and arrows are triggered by calling HitTheTarget or ArrowShootSyncAnim directly, so their
 * effects can be checked without another frame passing.
 */
#include <set>

#include "TestSupport.h"
#include "battle/GameManager.h"
#include "combat/EnemyAi.h"
#include "combat/HealthSystem.h"
#include "combat/PlayerForce.h"
#include "platform/Animation.h"
#include "ranged/BowAndArrowEnemy.h"
#include "ranged/BowArrowScript.h"
#include "ranged/E_RiderTargetRange.h"
#include "ranged/EShootTarget.h"
#include "ranged/EnemiesObjectRange.h"
#include "ranged/PlayerTargetRange.h"
#include "ranged/RiderTargetRange.h"
#include "ranged/ShootTarget.h"

namespace {
using namespace testing_support;
using engine::GameObject;
using engine::Vec3;
using game::EnemyAi;
using game::GameManager;
using game::HealthSystem;
using game::PlayerForce;

// A melee troop facing an enemy unit 1.5 away, both with reach 2, and the goal of the enemies.
const char* kMelee = R"({
  "templates": [{"name": "Death", "components": [{"type": "ParticleSystem"}]}],
  "objects": [
    {"name": "GameManager", "components": [{"type": "GameManager", "DeathParticle": {"template": "Death"},
      "targetsForEnemy": ["Troop"]}]},
    {"name": "Finish", "tag": "Finish", "position": [0, 0, 30], "components": [{"type": "HealthSystem"}]},
    {"name": "Troop", "components": [
      {"type": "PlayerForce"}, {"type": "Animator"},
      {"type": "PlayerTargetRange", "range": 2, "keepRealAnimator": true},
      {"type": "HealthSystem", "isEnemyForce": true}]},
    {"name": "Enemy", "position": [0, 0, 1.5], "components": [
      {"type": "EnemyAi"}, {"type": "EnemiesObjectRange", "range": 2},
      {"type": "HealthSystem", "isPlayerForce": true}]}
  ]
})";

// Fixture for scenes whose manager object is named GameManager. Components are looked up again by
// name on each call, so the helpers keep working after a test loads a second scene.
class SensorsTest : public EngineTest {
 protected:
  GameManager& Gm() { return Comp<GameManager>("GameManager"); }
  /// The private target of a sensor, read by name as the state dump does.
  template <class T>
  bool HasTarget(const std::string& path) {
    // The field is found through the type's registered fields and the result is used directly, so
    // T must register one called closestTarget.
    T& c = Comp<T>(path);
    return !c.Type().FindField("closestTarget")->get(c).is_null();
  }
};

// The sensor and the unit it serves each hold a target of their own. Losing reach empties the
// sensor, while the unit's enemy reference survives.
TEST_F(SensorsTest, MeleeSensorsHandOverTargetsAndDropThemOutOfReach) {
  LoadJson(kMelee);
  Eng().Step();
  // The enemy lists itself on its first frame, so both sides see each other at once.
  ASSERT_EQ(Gm().targetsForPlayer.size(), 1u);
  // Indexing is fine here because the ASSERT before it ends the test when the list does not hold
  // exactly one entry.
  EXPECT_EQ(Gm().targetsForPlayer[0].Get(), &Obj("Enemy"));
  auto& troop = Comp<PlayerForce>("Troop");
  auto& enemy = Comp<EnemyAi>("Enemy");
  EXPECT_TRUE(troop.CanAttack);
  EXPECT_EQ(troop.enemy.Get(), &Obj("Enemy"));
  EXPECT_EQ(enemy.enemy.Get(), &Obj("Troop"));
  EXPECT_FALSE(enemy.CanAttack);  // the enemy side never touches it

  // 5 units is beyond the reach of 2 on both sides; the starting distance of 1.5 was within it.
  Obj("Enemy").SetPosition({0, 0, 5});
  Eng().Step();
  EXPECT_FALSE(troop.CanAttack);
  EXPECT_EQ(troop.enemy.Get(), &Obj("Enemy"));  // kept, only CanAttack drops
  EXPECT_EQ(enemy.enemy.Get(), &Obj("Troop"));  // the enemy keeps heading for it
  EXPECT_FALSE(HasTarget<game::PlayerTargetRange>("Troop"));
}

TEST_F(SensorsTest, TurnsToFaceTheTargetIncludingHeight) {
  LoadJson(kMelee);
  // The distance becomes sqrt(3), about 1.73, still inside the reach of 2, so the troop keeps a
  // target to turn to. Each component of the expected direction is about 0.577.
  Obj("Enemy").SetPosition({1, 1, 1});
  Eng().RunFor(0.5);
  const Vec3 f = Obj("Troop").Forward();
  const Vec3 want = glm::normalize(Vec3(1, 1, 1));
  EXPECT_NEAR(f.x, want.x, 1e-3);
  EXPECT_NEAR(f.y, want.y, 1e-3);  // no axis is locked: the troop pitches up
  EXPECT_NEAR(f.z, want.z, 1e-3);
}

// Killing and cleaning up are separate here: the first blow only marks the enemy dead, and the
// second finds it dead, drops it from sensor and list and has it destroyed.
TEST_F(SensorsTest, PlayerBlowKillsThenASecondBlowClearsTheDeadTarget) {
  LoadJson(kMelee);
  Comp<HealthSystem>("Enemy").isPlayerForce = false;  // stays listed when it dies: the sensor cleans up
  // One blow takes 10, so 5 becomes -5. A second hit would show as -15, which the later check
  // rules out.
  Comp<HealthSystem>("Enemy").Health = 5;
  Eng().Step();
  Gm().levelFail = true;  // stops the enemies' blows only
  auto& sensor = Comp<game::PlayerTargetRange>("Troop");
  sensor.HitTheTarget();
  EXPECT_TRUE(Comp<HealthSystem>("Enemy").isDead);
  EXPECT_TRUE(HasTarget<game::PlayerTargetRange>("Troop"));  // named until the next query
  EXPECT_FALSE(Obj("Enemy").IsDestroyPending());
  sensor.HitTheTarget();
  EXPECT_EQ(Comp<HealthSystem>("Enemy").Health, -5);  // not hit again
  EXPECT_FALSE(HasTarget<game::PlayerTargetRange>("Troop"));
  EXPECT_TRUE(Gm().targetsForPlayer.empty());
  EXPECT_TRUE(Obj("Enemy").IsDestroyPending());
  sensor.HitTheTarget();  // no target: nothing
}

// Each row loads the scene afresh, so health, targets and levelFail from one row cannot leak into
// the next.
TEST_F(SensorsTest, EnemyBlows) {
  struct Case {
    const char* name;
    int troopHealth;
    bool inReach;
    bool levelFail;
    // A negative value also marks the row as a kill and switches on the extra cleanup checks.
    int troopAfter;
    const char* heading;  // the enemy's target afterwards
  };
  const Case cases[] = {
      {"live target takes 10", 100, true, false, 90, "Troop"},
      {"kill re-targets to Finish", 5, true, false, -5, "Finish"},
      {"out of reach: the object it heads for takes the blow", 100, false, false, 90, "Troop"},
      {"lost battle: nothing", 100, true, true, 100, "Troop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadJson(kMelee);
    Comp<HealthSystem>("Troop").Health = c.troopHealth;
    Eng().Step();
    // The troop must first be seen within reach, so that the enemy is already heading for it. Only
    // then is it moved 11.5 units away, and the extra step lets the sensor lose it.
    if (!c.inReach) {
      Obj("Troop").SetPosition({0, 0, -10});
      Eng().Step();
    }
    // Set after the steps, so the enemy already has its target and only the blow itself is held
    // back.
    Gm().levelFail = c.levelFail;
    Comp<game::EnemiesObjectRange>("Enemy").HitTheTarget();
    EXPECT_EQ(Comp<HealthSystem>("Troop").Health, c.troopAfter);
    EXPECT_EQ(Comp<EnemyAi>("Enemy").enemy.Get(), &Obj(c.heading));
    // Unlike the player's blow tested above, a single killing blow does the whole cleanup here:
    // list, sensor and destruction.
    if (c.troopAfter < 0) {
      EXPECT_TRUE(Gm().targetsForEnemy.empty());
      EXPECT_FALSE(Comp<game::EnemiesObjectRange>("Enemy").closestTarget);
      EXPECT_TRUE(Obj("Troop").IsDestroyPending());
    }
  }
  // With no troop at all the default goal takes the blow, if it can be hurt.
  LoadJson(kMelee);
  Eng().Step();
  // Replaces the heading the first step set. The troop has to leave before the next step, or the
  // sensor would find it 1.5 away and could turn the enemy back to it.
  Comp<EnemyAi>("Enemy").enemy = &Obj("Finish");
  Obj("Troop").SetPosition({0, 0, -10});
  Eng().Step();
  Comp<game::EnemiesObjectRange>("Enemy").HitTheTarget();
  // The scene gives Finish no health value, so 90 is the default of 100 less one blow of 10.
  EXPECT_EQ(Comp<HealthSystem>("Finish").Health, 90);
}

TEST_F(SensorsTest, ShootTargetCalmsTheAnimationEveryFrameWithoutATarget) {
  LoadJson(R"({"objects": [
    {"name": "GameManager", "components": [{"type": "GameManager"}]},
    {"name": "Archer", "components": [{"type": "PlayerForce", "enemyType": "Panel_Force"}, {"type": "Animator"}, {"type": "ShootTarget", "range": 3}]},
    {"name": "Enemy", "position": [0, 0, 10], "components": [{"type": "EnemyAi"}, {"type": "EnemiesObjectRange"}, {"type": "HealthSystem"}]}
  ]})");
  auto& anim = Comp<engine::Animator>("Archer");
  // Both flags are raised again before each step, so clearing them just once, on losing a target,
  // would fail on the second pass.
  for (int frame = 0; frame < 3; ++frame) {
    anim.SetBool("attack", true);
    anim.SetBool("run", true);
    Eng().Step();
    EXPECT_FALSE(anim.GetBool("attack"));
    EXPECT_FALSE(anim.GetBool("run"));
  }
  // The archer reaches 3: the enemy was out of range at 10 and is in range at 2.
  Obj("Enemy").SetPosition({0, 0, 2});
  anim.SetBool("attack", true);
  Eng().Step();
  EXPECT_TRUE(anim.GetBool("attack"));  // a target: left alone
  EXPECT_EQ(Comp<game::ShootTarget>("Archer").closestTarget.Get(), &Obj("Enemy"));
}

// A player horse troop: its shooting sensor reaches 10, its rider (3 units behind) reaches 1.
const char* kRiders = R"({
  "templates": [
    {"name": "Arrow", "components": [{"type": "BowArrowScript"}, {"type": "DestroyObject", "DestroyTimeDelay": 3}]},
    {"name": "EnemyArrow", "components": [{"type": "BowAndArrowEnemy"}, {"type": "DestroyObject", "DestroyTimeDelay": 3}]}
  ],
  "objects": [
    {"name": "GameManager", "components": [{"type": "GameManager"}]},
    {"name": "Horse", "components": [
      {"type": "PlayerForce", "BowArrowPrefab": {"template": "Arrow"}, "firePoint": "Horse/Bow", "HorseRider": "Horse/Rider"},
      {"type": "ShootTarget", "range": 10}, {"type": "HealthSystem", "isEnemyForce": true}],
      "children": [
        {"name": "Bow", "position": [0, 2, 0]},
        {"name": "Rider", "position": [0, 0, -3], "components": [{"type": "Animator"}, {"type": "RiderTargetRange", "range": 1}]}
      ]},
    {"name": "Far", "position": [0, 0, 2], "components": [{"type": "EnemyAi"}, {"type": "EnemiesObjectRange"}, {"type": "HealthSystem"}]},
    {"name": "Near", "position": [0, 0, -3.5], "components": [{"type": "EnemyAi"}, {"type": "EnemiesObjectRange"}, {"type": "HealthSystem"}]},
    {"name": "EnemyHorse", "position": [20, 0, 0], "components": [
      {"type": "EnemyAi", "BowArrowPrefab": {"template": "EnemyArrow"}, "firePoint": "EnemyHorse"},
      {"type": "EShootTarget", "range": 30}, {"type": "HealthSystem"}],
      "children": [{"name": "Rider", "components": [{"type": "Animator"}, {"type": "E_RiderTargetRange", "range": 1}]}]}
  ]
})";

// Searches only the root objects and returns the first match, or null. The scene keeps ownership.
// The whole name is compared, so looking for Arrow does not pick up a clone of EnemyArrow.
GameObject* FindClone(engine::Scene& scene, const std::string& name) {
  for (const auto& r : scene.Roots())
    if (r->name == name + "(Clone)") return r.get();
  return nullptr;
}

TEST_F(SensorsTest, RiderArrowAimsAtTheShootingSensorsTarget) {
  LoadJson(kRiders);
  // This scene lists no targets for the enemies, so the horse is added by hand for the enemy side
  // to find.
  Gm().targetsForEnemy.Add(&Obj("Horse"));
  Obj("Far").SetPosition({0, 0, 50});  // only the rider's sensor has a target for now
  Eng().RunFor(0.5);
  // The rider's own sensor holds the near unit and turns the horse it sits on towards it.
  EXPECT_EQ(Comp<PlayerForce>("Horse").enemy.Get(), &Obj("Near"));
  EXPECT_LT(Obj("Horse").Forward().z, -0.99f);
  // Brought back only after the rider's own pick was checked. Far is now 2 from the horse and Near
  // 3.5, while EnemyHorse at 20 lies beyond the shooting reach of 10.
  Obj("Far").SetPosition({0, 0, 2});
  Eng().Step();
  // The enemy rider registered its horse, not itself.
  EXPECT_TRUE(Gm().targetsForPlayer.Contains(&Obj("EnemyHorse")));
  EXPECT_FALSE(Gm().targetsForPlayer.Contains(&Obj("EnemyHorse/Rider")));

  Comp<game::RiderTargetRange>("Horse/Rider").ArrowShootSyncAnim();
  GameObject* arrow = FindClone(Eng().ActiveScene(), "Arrow");
  ASSERT_NE(arrow, nullptr);
  auto* shot = arrow->GetComponent<game::BowArrowScript>();
  const GameObject* aim = Comp<game::ShootTarget>("Horse").closestTarget.Get();
  // Without this, a null aim would pass the next check, since null also differs from Near.
  ASSERT_NE(aim, nullptr);
  EXPECT_NE(aim, &Obj("Near"));  // the shooting sensor's pick, not the rider's
  EXPECT_EQ(shot->movingObject.Get(), aim);
  EXPECT_TRUE(shot->JumpNow);
  EXPECT_TRUE(Comp<engine::Animator>("Horse/Rider").GetBool("attack"));
  // Measured before another step, while the arrow is still where it was created, at the fire
  // point.
  const Vec3 at = arrow->Position(), bow = Obj("Horse/Bow").Position();
  EXPECT_NEAR(glm::length(at - bow), 0, 1e-4);

  // The enemy rider's arrow goes to the troop its unit's shooting sensor holds.
  Comp<game::E_RiderTargetRange>("EnemyHorse/Rider").ArrowShootSyncAnim();
  GameObject* enemyArrow = FindClone(Eng().ActiveScene(), "EnemyArrow");
  ASSERT_NE(enemyArrow, nullptr);
  // The horse stands 20 away, far outside the enemy rider's own reach of 1 but within the 30 of
  // EShootTarget, so the target comes from the latter.
  EXPECT_EQ(enemyArrow->GetComponent<game::BowAndArrowEnemy>()->movingObject.Get(), &Obj("Horse"));
}

TEST_F(SensorsTest, RiderArrowWithoutATargetCreatesNothing) {
  LoadJson(kRiders);
  Obj("Far").SetPosition({0, 0, 50});
  // Near is now 47 from the rider and 50 from the horse, out of reach of both sensors.
  Obj("Near").SetPosition({0, 0, -50});
  Eng().Step();
  Comp<game::RiderTargetRange>("Horse/Rider").ArrowShootSyncAnim();
  Comp<game::E_RiderTargetRange>("EnemyHorse/Rider").ArrowShootSyncAnim();  // no troop listed
  EXPECT_EQ(FindClone(Eng().ActiveScene(), "Arrow"), nullptr);
  EXPECT_EQ(FindClone(Eng().ActiveScene(), "EnemyArrow"), nullptr);
  EXPECT_FALSE(Comp<engine::Animator>("Horse/Rider").GetBool("attack"));
}

// The enemy rider hands its target to the EnemyAi on its parent but rotates only itself, whereas
// the player's rider turns its horse.
TEST_F(SensorsTest, EnemyRiderTurnsItselfNotItsHorse) {
  LoadJson(R"({"objects": [
    {"name": "GameManager", "components": [{"type": "GameManager", "targetsForEnemy": ["Troop"]}]},
    {"name": "Horse", "components": [{"type": "EnemyAi"}, {"type": "HealthSystem"}],
      "children": [{"name": "Rider", "components": [{"type": "E_RiderTargetRange", "range": 2}]}]},
    {"name": "Troop", "position": [1, 0, 0], "components": [{"type": "PlayerForce"}, {"type": "HealthSystem"}]}
  ]})");
  Eng().RunFor(0.5);
  EXPECT_EQ(Comp<EnemyAi>("Horse").enemy.Get(), &Obj("Troop"));
  EXPECT_NEAR(Obj("Horse/Rider").Forward().x, 1, 1e-3);
  // The horse still faces its starting direction, +z, although the troop is at +x.
  EXPECT_NEAR(Obj("Horse").Forward().z, 1, 1e-6);
}

TEST_F(SensorsTest, ControllerChoice) {
  LoadJson(R"({
    "templates": [{"name": "Troop", "components": [{"type": "Animator", "controller": "Built"},
      {"type": "PlayerTargetRange", "animator1": "A", "animator2": "B", "animator3": "C", "animator4": "D"}]}],
    "objects": [{"name": "GameManager", "components": [{"type": "GameManager"}]}]
  })");
  engine::Scene& scene = Eng().ActiveScene();
  GameObject& tmpl = *scene.Template("Troop");
  std::set<std::string> seen;
  // The controller is read straight after Instantiate, with no step, so the choice is made during
  // creation. If the four are equally likely, the chance that 40 clones miss one is about 4 *
  // 0.75^40, or 0.00004.
  for (int i = 0; i < 40; ++i) seen.insert(scene.Instantiate(tmpl).GetComponent<engine::Animator>()->controller.name);
  // Exact equality also shows that no clone kept the template's own controller, Built.
  EXPECT_EQ(seen, (std::set<std::string>{"A", "B", "C", "D"}));
  // Changes the template itself, so it affects later clones and has to follow the loop.
  tmpl.GetComponent<game::PlayerTargetRange>()->keepRealAnimator = true;
  EXPECT_EQ(scene.Instantiate(tmpl).GetComponent<engine::Animator>()->controller.name, "Built");
}

}  // namespace
