// The difficulty curve on the real battle scene: the expert player wins the boss levels and the
// last one, the novice wins the first levels and loses the late ones, and with nobody playing the
// army breaks through. Each case plays one level from a first run's store (300000 cash, nothing
// bought) with the counter set to that level, as `battle play --next-after-loss` reaches it.
#include "app/Play.h"

#include "TestSupport.h"

namespace {
using namespace testing_support;

struct CurveCase {
  const char* who;  // "expert", "novice" or "nobody"
  int level;        // 1 to 20
  const char* outcome;
};

TEST(CurveTest, EachPlayerWinsAndLosesWhereTheCurveSays) {
  game::RegisterGameTypes();
  engine::Log::SetEcho(false);
  const CurveCase cases[] = {
      {"expert", 5, "won"},  {"expert", 10, "won"}, {"expert", 15, "won"}, {"expert", 20, "won"},
      {"novice", 1, "won"},  {"novice", 2, "won"},  {"novice", 12, "lost"}, {"novice", 16, "lost"},
      {"novice", 20, "lost"}, {"nobody", 1, "lost"}, {"nobody", 20, "lost"},
  };
  for (const CurveCase& c : cases) {
    SCOPED_TRACE(std::string(c.who) + " at level " + std::to_string(c.level));
    TempDir prefs;
    engine::Preferences(prefs.path).SetInt("LevelNumber", c.level - 1);
    app::PlayOptions o;
    o.levels = 1;
    o.seed = 1;
    o.progress = false;
    o.bot = std::string(c.who) != "nobody";
    o.skill = std::string(c.who) == "novice" ? app::BotSkill::Novice : app::BotSkill::Expert;
    o.assetsFolder = BATTLE_DEFAULT_ASSETS;
    o.prefsFolder = prefs.path;
    const auto results = app::Play(o);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].level, "Level" + std::to_string(c.level));
    EXPECT_EQ(results[0].outcome, c.outcome);
    if (std::string(c.outcome) == "won") {
      EXPECT_EQ(results[0].enemiesKilled, results[0].enemiesTotal);
    }
  }
  engine::Log::SetEcho(true);
}

class CurveContentTest : public EngineTest {};

TEST_F(CurveContentTest, ArmiesGrowAndBossesComeEveryFifthLevel) {
  // The scene's own content: the last army at least three times the first, a boss in every fifth.
  engine::EngineDef def;
  def.assetsFolder = BATTLE_DEFAULT_ASSETS;
  engine::Engine& e = MakeEngine(def);
  e.LoadScene("Battle");
  std::vector<size_t> sizes;
  for (int level = 1; level <= 20; ++level) {
    SCOPED_TRACE(level);
    engine::GameObject* army = e.ActiveScene().FindByName("Level" + std::to_string(level));
    ASSERT_NE(army, nullptr);
    army = army->Find("Enemies");
    ASSERT_NE(army, nullptr);
    bool boss = false;
    for (size_t i = 0; i < army->ChildCount(); ++i)
      if (const engine::GameObject* u = army->Child(i)) boss |= u->name.rfind("EnemyBoss", 0) == 0;
    EXPECT_EQ(boss, level % 5 == 0);
    sizes.push_back(army->ChildCount());
  }
  EXPECT_EQ(e.ActiveScene().FindByName("Level21"), nullptr);
  EXPECT_GE(sizes.back(), 3 * sizes.front());
}

}  // namespace
