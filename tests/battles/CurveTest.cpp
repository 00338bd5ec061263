// The difficulty curve on the real battle scene, in short: the novice wins the first levels, wins
// some and loses some of levels 6 to 10, wins the breathers after the bosses and loses the rest of
// the late levels; the expert that shops wins the late levels that the same expert kept out of the
// shop mostly loses; with nobody playing the army breaks through. Each play is one level from a
// first run's store (300000 cash, nothing bought) with the counter set to that level, as
// `battle play --next-after-loss` reaches it; a band counts the wins over its levels and seeds.
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Play.h"

#include "TestSupport.h"

namespace {
using namespace testing_support;

enum class Who { Novice, Expert, ExpertNoShop, Nobody };

const char* NameOf(Who who) {
  switch (who) {
    case Who::Novice: return "novice";
    case Who::Expert: return "expert";
    case Who::ExpertNoShop: return "expert --no-shop";
    case Who::Nobody: return "nobody";
  }
  return "?";
}

app::LevelResult PlayOne(Who who, int level, uint64_t seed) {
  TempDir prefs;
  engine::Preferences(prefs.path).SetInt("LevelNumber", level - 1);
  app::PlayOptions o;
  o.levels = 1;
  o.seed = seed;
  o.progress = false;
  o.bot = who != Who::Nobody;
  o.skill = who == Who::Novice ? app::BotSkill::Novice : app::BotSkill::Expert;
  o.shop = who != Who::ExpertNoShop;
  o.assetsFolder = BATTLE_DEFAULT_ASSETS;
  o.prefsFolder = prefs.path;
  const auto results = app::Play(o);
  if (results.size() != 1) throw std::runtime_error("one level was asked for, " + std::to_string(results.size()) + " played");
  return results[0];
}

struct CurveBand {
  Who who;
  std::vector<int> levels;  // 1 to 20
  int seeds;                // seeds 1 to this, for each level
  int minWins, maxWins;     // over all the plays of the band
};

class CurveTest : public ::testing::Test {
  QuietGame game_;
};

TEST_F(CurveTest, EachPlayerWinsAndLosesWhereTheCurveSays) {
  const CurveBand bands[] = {
      {Who::Novice, {1, 3}, 2, 4, 4},                   // the first levels are won
      {Who::Novice, {6, 7, 8, 9, 10}, 2, 2, 8},         // the middle is a step: some won, some lost
      {Who::Novice, {11, 16}, 2, 2, 4},                 // the breathers after the bosses
      {Who::Novice, {12, 14, 17, 20}, 2, 0, 0},         // the late levels are not a swordsman's
      {Who::Expert, {12, 15, 18, 20}, 2, 8, 8},         // the bought troops hold the late levels
      {Who::ExpertNoShop, {5, 10}, 1, 2, 2},            // the first troops are enough for the first half
      {Who::ExpertNoShop, {17, 18, 19, 20}, 2, 0, 4},   // but not for the end: at least half lost
      {Who::Nobody, {1, 20}, 1, 0, 0},
  };
  for (const CurveBand& band : bands) {
    int wins = 0;
    std::string seen;
    for (int level : band.levels)
      for (int seed = 1; seed <= band.seeds; ++seed) {
        SCOPED_TRACE(std::string(NameOf(band.who)) + " at level " + std::to_string(level) + ", seed " +
                     std::to_string(seed));
        const app::LevelResult r = PlayOne(band.who, level, static_cast<uint64_t>(seed));
        EXPECT_EQ(r.level, "Level" + std::to_string(level));
        EXPECT_NE(r.outcome, "stuck");
        if (r.outcome == "won") {
          EXPECT_EQ(r.enemiesKilled, r.enemiesTotal);
          ++wins;
        }
        seen += " " + std::to_string(level) + "/" + std::to_string(seed) + ":" + r.outcome;
      }
    EXPECT_GE(wins, band.minWins) << NameOf(band.who) << ":" << seen;
    EXPECT_LE(wins, band.maxWins) << NameOf(band.who) << ":" << seen;
  }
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
