/*
 * Checks what a call to DamageHealth does to a unit's health, the wallet, the target lists, the
 * log and the particle effects. Each test gets a fresh load of the same small scene, with one
 * frame already stepped and the log emptied. It then strikes units directly and reads the outcome
 * from the unit, the GameManager, the scene roots and the stored preferences. A killed unit is
 * only marked for destruction until the frame ends, so its fields can still be read as long as no
 * Step comes between.
 */
#include "combat/HealthSystem.h"

#include "TestSupport.h"
#include "battle/GameManager.h"

namespace {
using namespace testing_support;
using game::GameManager;
using game::HealthSystem;

// Only the hurdle sets Health; the other units start at the default, which the tests take to be
// 100. Loner and Both carry side flags but are on neither target list. Enemy stands off the
// origin, so an effect placed at the origin by mistake would show.
const char* kScene = R"({
  "templates": [
    {"name": "Death", "components": [{"type": "ParticleSystem", "duration": 1}]},
    {"name": "Hit", "components": [{"type": "ParticleSystem", "duration": 1}]}
  ],
  "objects": [
    {"name": "GameManager", "components": [{"type": "GameManager",
      "DeathParticle": {"template": "Death"}, "EnemyHitParticleParticle": {"template": "Hit"},
      "targetsForPlayer": ["Enemy", "Other"], "targetsForEnemy": ["Troop"]}]},
    {"name": "Enemy", "position": [1, 0, 0], "components": [{"type": "HealthSystem", "isPlayerForce": true}]},
    {"name": "Other", "components": [{"type": "HealthSystem", "isPlayerForce": true}]},
    {"name": "Troop", "components": [{"type": "HealthSystem", "isEnemyForce": true}]},
    {"name": "Loner", "components": [{"type": "HealthSystem", "isEnemyForce": true}]},
    {"name": "Both", "components": [{"type": "HealthSystem", "isEnemyForce": true, "isPlayerForce": true}]},
    {"name": "Hurdle", "components": [{"type": "HealthSystem", "isHurdle": true, "Health": 5}]}
  ]
})";

class HealthSystemTest : public EngineTest {
 protected:
  void SetUp() override {
    LoadJson(kScene);
    Eng().Step();  // first frame: the wallet loads (300000 on a first run)
    // Some tests compare the whole log, so lines written while loading must not remain.
    log_.Clear();
  }
  int Effects(const std::string& name) {
    int n = 0;
    // Effects are scene roots named after their template plus "(Clone)". One marked for
    // destruction stays among the roots until the frame ends, so it is skipped here.
    for (const auto& r : Eng().ActiveScene().Roots())
      if (r->name == name + "(Clone)" && !r->IsDestroyPending()) ++n;
    return n;
  }
  /// Where the live clones of an effect stand.
  std::vector<engine::Vec3> EffectPositions(const std::string& name) {
    std::vector<engine::Vec3> at;
    for (const auto& r : Eng().ActiveScene().Roots())
      if (r->name == name + "(Clone)" && !r->IsDestroyPending()) at.push_back(r->Position());
    return at;
  }
  GameManager& Gm() { return Comp<GameManager>("GameManager"); }
};

TEST_F(HealthSystemTest, TenBlowsLeaveZeroAndTheEleventhKills) {
  auto& h = Comp<HealthSystem>("Enemy");
  // 100 - 10 * 10 = 0, and zero still counts as alive: death needs health below zero.
  for (int i = 0; i < 10; ++i) h.DamageHealth(10);
  EXPECT_EQ(h.Health, 0);
  EXPECT_FALSE(h.isDead);
  EXPECT_EQ(Effects("Hit"), 10);
  EXPECT_EQ(Gm().currentCash, 300000);

  h.DamageHealth(10);
  EXPECT_EQ(h.Health, -10);
  EXPECT_TRUE(h.isDead);
  EXPECT_EQ(Gm().currentCash, 300010);
  EXPECT_EQ(Eng().Prefs().GetInt("PlayerCash"), 300010);
  EXPECT_EQ(Effects("Death"), 1);
  EXPECT_EQ(Gm().targetsForPlayer.size(), 1u);  // removed at once, the order of the rest kept
  EXPECT_EQ(Gm().targetsForPlayer[0].Get(), &Obj("Other"));
  // The object lives until the end of the frame: callers read isDead after the hit.
  engine::Ref<engine::GameObject> enemy(&Obj("Enemy"));
  EXPECT_TRUE(enemy);
  Eng().Step();
  EXPECT_FALSE(enemy);
  EXPECT_EQ(log_.Count("bulletHittedd0"), 1);
  // Both effects sit one unit above the combatant, which stood at (1, 0, 0).
  const std::vector<engine::Vec3> hits = EffectPositions("Hit");
  ASSERT_EQ(hits.size(), 10u);
  for (const engine::Vec3& p : hits) EXPECT_EQ(p, engine::Vec3(1, 1, 0));
  EXPECT_EQ(EffectPositions("Death"), std::vector<engine::Vec3>{engine::Vec3(1, 1, 0)});
}

TEST_F(HealthSystemTest, KillLogLinesDependOnTheRegistry) {
  struct Case {
    const char* object;
    std::vector<std::string> lines;
    bool destroyed;
  };
  const std::vector<Case> cases = {
      {"Troop", {"bulletHittedd-1", "bulletHittedd0", "bulletHittedd1", "bulletHittedd2"}, true},
      {"Loner", {"bulletHittedd-1", "bulletHittedd0", "bulletHittedd1"}, false},  // not listed: stays
      {"Enemy", {"bulletHittedd-1", "bulletHittedd0"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    log_.Clear();
    engine::Ref<engine::GameObject> unit(&Obj(c.object));
    // 500 is more than the default 100, so one hit kills.
    unit->GetComponent<HealthSystem>()->DamageHealth(500);
    EXPECT_EQ(log_.Texts(), c.lines);
    EXPECT_EQ(unit->IsDestroyPending(), c.destroyed);
  }
  // Three kills at 10 each; Loner pays too, though it stays in the scene.
  EXPECT_EQ(Gm().currentCash, 300030);  // every death pays, whatever the side
}

TEST_F(HealthSystemTest, HitOnTheDeadChangesNothingButStillUnlists) {
  auto& h = Comp<HealthSystem>("Troop");
  // Only the health is changed here; isDead is still false, and the hit below sets it.
  h.Health = -5;  // died earlier, still listed
  h.DamageHealth(10);
  EXPECT_EQ(h.Health, -5);
  EXPECT_TRUE(h.isDead);
  EXPECT_TRUE(log_.Lines().empty());
  EXPECT_EQ(Gm().currentCash, 300000);
  EXPECT_TRUE(Gm().targetsForEnemy.empty());
  EXPECT_TRUE(Obj("Troop").IsDestroyPending());
  EXPECT_EQ(Effects("Death"), 0);
}

TEST_F(HealthSystemTest, BothFlagsLeaveBothRegistries) {
  Gm().targetsForEnemy.Add(&Obj("Both"));
  Gm().targetsForPlayer.Add(&Obj("Both"));
  // 100 - 101 = -1, the smallest hit that kills from full health.
  Comp<HealthSystem>("Both").DamageHealth(101);
  EXPECT_FALSE(Gm().targetsForEnemy.Contains(&Obj("Both")));
  EXPECT_FALSE(Gm().targetsForPlayer.Contains(&Obj("Both")));
}

TEST_F(HealthSystemTest, ZeroHitShowsTheEffectExceptOnHurdles) {
  Comp<HealthSystem>("Other").DamageHealth(0);
  EXPECT_EQ(log_.Texts(), std::vector<std::string>{"bulletHittedd-1"});
  EXPECT_EQ(Effects("Hit"), 1);
  Comp<HealthSystem>("Hurdle").DamageHealth(5);
  EXPECT_EQ(Comp<HealthSystem>("Hurdle").Health, 0);
  // The one effect counted is still the hit on Other; the hurdle added none.
  EXPECT_EQ(Effects("Hit"), 1);
}

TEST_F(HealthSystemTest, HugeHitsDoNotWrapAround) {
  auto& h = Comp<HealthSystem>("Other");
  h.DamageHealth(INT32_MAX);
  // 100 - INT32_MAX is below zero, so the first hit killed the unit. Both fields are reset, or the
  // next hit would count as one on the dead and leave Health alone.
  h.Health = 0;
  h.isDead = false;
  h.DamageHealth(INT32_MIN);  // a "negative hit" as large as can be must not overflow
  // 0 - INT32_MIN would be 2147483648, one past the maximum, so the result is clamped.
  EXPECT_EQ(h.Health, INT32_MAX);
}

// A kill near the top of the wallet saturates at the 32-bit maximum, in memory and in the store.
TEST_F(HealthSystemTest, KillRewardsSaturateAtTheTop) {
  // A reward of 10 would overshoot the maximum by 5; the second kill then pays into a wallet
  // already full.
  Gm().currentCash = INT32_MAX - 5;
  Comp<HealthSystem>("Enemy").DamageHealth(1000);
  EXPECT_EQ(Gm().currentCash, INT32_MAX);
  Comp<HealthSystem>("Other").DamageHealth(1000);
  EXPECT_EQ(Gm().currentCash, INT32_MAX);
  EXPECT_EQ(Eng().Prefs().GetInt("PlayerCash"), INT32_MAX);
}

}  // namespace
