#include "combat/HealthSystem.h"

#include <optional>

#include "TestSupport.h"
#include "battle/GameManager.h"
#include "flow/FeelEvents.h"

namespace {
using namespace testing_support;
using game::GameManager;
using game::HealthSystem;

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
    {"name": "Stray", "components": [{"type": "HealthSystem"}]},
    {"name": "Hurdle", "components": [{"type": "HealthSystem", "isHurdle": true, "Health": 5}]}
  ]
})";

const char* SideName(game::FeelSide side) {
  switch (side) {
    case game::FeelSide::Troop: return "troop";
    case game::FeelSide::Enemy: return "enemy";
    case game::FeelSide::Hurdle: return "hurdle";
    case game::FeelSide::Other: break;
  }
  return "other";
}

// The hit and death events of a hit, written in among its log lines at the moment they came, and
// whom and where each was about.
class Told : public engine::Object {
 public:
  struct About {
    engine::Ref<engine::GameObject> who;
    engine::Vec3 position;
  };
  std::vector<About> about;
  std::vector<int32_t> paid;  ///< the cash of every death told

  explicit Told(const engine::LogCapture& log) : log_(log), seen_(log.Lines().size()) {
    game::FeelEvents::hit.Subscribe(*this, &Told::OnHit);
    game::FeelEvents::death.Subscribe(*this, &Told::OnDeath);
  }
  ~Told() override {
    game::FeelEvents::hit.Unsubscribe(*this, &Told::OnHit);
    game::FeelEvents::death.Unsubscribe(*this, &Told::OnDeath);
  }
  Told(const Told&) = delete;
  Told& operator=(const Told&) = delete;

  /// The log lines and the events since it began listening, in the order they came.
  std::vector<std::string> Timeline() {
    CatchUp();
    return timeline_;
  }

 private:
  void OnHit(const game::HitEvent& e) {
    CatchUp();
    timeline_.push_back(std::string(e.killing ? "killing hit " : "hit ") + std::to_string(e.amount) + " on " +
                        SideName(e.side));
    about.push_back({e.victim, e.position});
  }
  void OnDeath(const game::DeathEvent& e) {
    CatchUp();
    timeline_.push_back(std::string("death of ") + SideName(e.side) + " paying " + std::to_string(e.cash));
    about.push_back({e.who, e.position});
    paid.push_back(e.cash);
  }
  void CatchUp() {
    const std::vector<engine::LogLine>& lines = log_.Lines();
    for (; seen_ < lines.size(); ++seen_) timeline_.push_back(lines[seen_].text);
  }

  const engine::LogCapture& log_;
  size_t seen_;
  std::vector<std::string> timeline_;
};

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

// Every road through a hit, each on a fresh battle: the log lines with the hit and death events
// at the moment they are raised, the cash paid (and told), the effects shown, and whether the
// combatant left its registry with its object.
TEST_F(HealthSystemTest, EachPathLogsPaysTellsAndUnlistsInItsOrder) {
  struct Case {
    const char* what;
    const char* object;
    std::optional<int32_t> fellEarlier;  ///< the Health an earlier kill left it with
    int32_t hit;
    std::vector<std::string> timeline;
    int32_t cash;  ///< paid into the wallet, and told by the death event
    bool removed;  ///< unlisted and its object destroyed
    int hitEffects, deathEffects;
    int32_t healthAfter;
  };
  const std::vector<Case> cases = {
      {"a listed enemy killed", "Enemy", {}, 500,
       {"bulletHittedd-1", "killing hit 500 on enemy", "death of enemy paying 10", "bulletHittedd0"},
       10, true, 0, 1, -400},
      {"a listed troop killed", "Troop", {}, 500,
       {"bulletHittedd-1", "killing hit 500 on troop", "death of troop paying 10", "bulletHittedd0", "bulletHittedd1",
        "bulletHittedd2"},
       10, true, 0, 1, -400},
      {"an unlisted troop killed stays", "Loner", {}, 500,
       {"bulletHittedd-1", "killing hit 500 on troop", "death of troop paying 10", "bulletHittedd0", "bulletHittedd1"},
       10, false, 0, 1, -400},
      {"a combatant of no side killed pays and stays", "Stray", {}, 101,
       {"bulletHittedd-1", "killing hit 101 on other", "death of other paying 10", "bulletHittedd0"}, 10, false, 0, 1,
       -1},
      {"a hurdle worn through pays like a unit", "Hurdle", {}, 6,
       {"bulletHittedd-1", "killing hit 6 on hurdle", "death of hurdle paying 10", "bulletHittedd0"}, 10, false, 0, 1,
       -1},
      {"a listed troop struck after it fell", "Troop", -5, 10, {}, 0, true, 0, 0, -5},
      {"a listed enemy struck after it fell", "Enemy", -5, 10, {}, 0, true, 0, 0, -5},
      {"an unlisted troop struck after it fell", "Loner", -5, 10, {}, 0, false, 0, 0, -5},
      {"a survived hit", "Enemy", {}, 10, {"bulletHittedd-1", "hit 10 on enemy"}, 0, false, 1, 0, 90},
      {"a hit of nothing still shows", "Other", {}, 0, {"bulletHittedd-1", "hit 0 on enemy"}, 0, false, 1, 0, 100},
      {"a hurdle worn to exactly nothing shows no effect", "Hurdle", {}, 5, {"bulletHittedd-1", "hit 5 on hurdle"}, 0,
       false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadJson(kScene);
    Eng().Step();
    log_.Clear();
    engine::Ref<engine::GameObject> unit(&Obj(c.object));
    auto& h = *unit->GetComponent<HealthSystem>();
    if (c.fellEarlier) h.Health = *c.fellEarlier;
    const auto listed = [&] {
      return Gm().targetsForEnemy.Contains(unit.Get()) || Gm().targetsForPlayer.Contains(unit.Get());
    };
    const bool listedBefore = listed();
    const int32_t cashBefore = Gm().currentCash;
    const engine::Vec3 at = unit->Position();

    Told told(log_);
    h.DamageHealth(c.hit);

    EXPECT_EQ(told.Timeline(), c.timeline);
    for (const Told::About& a : told.about) {
      EXPECT_EQ(a.who.Get(), unit.Get());
      EXPECT_EQ(a.position, at);
    }
    EXPECT_EQ(Gm().currentCash - cashBefore, c.cash);
    EXPECT_EQ(Eng().Prefs().GetInt("PlayerCash"), Gm().currentCash);
    EXPECT_EQ(h.Health, c.healthAfter);
    EXPECT_EQ(h.isDead, c.healthAfter < 0);
    EXPECT_EQ(unit->IsDestroyPending(), c.removed);
    EXPECT_EQ(listed(), listedBefore && !c.removed);
    EXPECT_EQ(Effects("Hit"), c.hitEffects);
    EXPECT_EQ(Effects("Death"), c.deathEffects);
  }
}

// Without a battle manager the hit still kills, but nothing is paid (and the death says so) and
// nothing is unlisted.
TEST_F(HealthSystemTest, WithoutABattleManagerADeathPaysNothing) {
  LoadJson(R"({"objects": [{"name": "Enemy", "components": [{"type": "HealthSystem", "isPlayerForce": true}]}]})");
  Eng().Step();
  ASSERT_EQ(GameManager::instance.Get(), nullptr);
  log_.Clear();
  Told told(log_);
  Comp<HealthSystem>("Enemy").DamageHealth(500);
  EXPECT_EQ(told.Timeline(), (std::vector<std::string>{"bulletHittedd-1", "killing hit 500 on enemy",
                                                       "death of enemy paying 0", "bulletHittedd0"}));
  EXPECT_TRUE(Comp<HealthSystem>("Enemy").isDead);
  EXPECT_FALSE(Obj("Enemy").IsDestroyPending());
}

TEST_F(HealthSystemTest, BothFlagsLeaveBothRegistries) {
  Gm().targetsForEnemy.Add(&Obj("Both"));
  Gm().targetsForPlayer.Add(&Obj("Both"));
  // 100 - 101 = -1, the smallest hit that kills from full health.
  Comp<HealthSystem>("Both").DamageHealth(101);
  EXPECT_FALSE(Gm().targetsForEnemy.Contains(&Obj("Both")));
  EXPECT_FALSE(Gm().targetsForPlayer.Contains(&Obj("Both")));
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

// A kill near the top of the wallet saturates at the 32-bit maximum, in memory and in the store,
// and its death tells what it really paid.
TEST_F(HealthSystemTest, KillRewardsSaturateAtTheTop) {
  Told told(log_);
  Gm().currentCash = INT32_MAX - 5;
  Comp<HealthSystem>("Enemy").DamageHealth(1000);
  EXPECT_EQ(Gm().currentCash, INT32_MAX);
  Comp<HealthSystem>("Other").DamageHealth(1000);
  EXPECT_EQ(Gm().currentCash, INT32_MAX);
  EXPECT_EQ(Eng().Prefs().GetInt("PlayerCash"), INT32_MAX);
  EXPECT_EQ(told.paid, (std::vector<int32_t>{5, 0}));
}

}  // namespace
