// Whole battles on the real battle scene, played through the real input path.
#include <map>
#include <optional>

#include "app/Play.h"
#include "app/Scenario.h"

#include "TestSupport.h"

namespace {
using namespace testing_support;

std::filesystem::path GameAssets() { return BATTLE_DEFAULT_ASSETS; }

// Each test gets its own empty store in a temporary folder. PlayLevels and Scenario both run on
// it, so a scenario played after a run starts from what that run saved, as a player's next launch
// would.
class BattleTest : public ::testing::Test {
 protected:
  // The log's echo is one switch for the whole process, not part of an engine, so the destructor
  // turns it back on for the tests that follow.
  BattleTest() {
    game::RegisterGameTypes();
    engine::Log::SetEcho(false);
  }
  ~BattleTest() override { engine::Log::SetEcho(true); }

  std::vector<app::LevelResult> PlayLevels(int levels, bool bot = true, uint64_t seed = 1,
                                           app::BotSkill skill = app::BotSkill::Expert) {
    app::PlayOptions o;
    o.levels = levels;
    o.bot = bot;
    o.skill = skill;
    o.seed = seed;
    o.progress = false;
    o.assetsFolder = GameAssets();
    o.prefsFolder = prefs_.path;
    return app::Play(o);
  }
  engine::Json Scenario(const std::string& text) {
    app::RunOptions o;
    o.assetsFolder = GameAssets();
    o.prefsFolder = prefs_.path;
    return app::RunScenario(app::ParseScenario(text, "battle-test.json"), o);
  }
  // Opens the store anew from its folder, so it reads what a finished run saved and not what an
  // engine held in memory. A key that was never stored gives -1, which keeps it apart from a
  // stored 0.
  int32_t Stored(const char* key) {
    engine::Preferences p(prefs_.path);
    return p.GetInt(key, -1);
  }
  // Finds the component by the object's full path and its type name. The result points into the
  // dump, so the report must outlive it; it is null when the dump has no such object or component.
  static const engine::Json* Component(const engine::Json& dump, const std::string& path, const std::string& type) {
    for (const auto& o : dump["state"]["objects"])
      if (o["path"] == path)
        for (const auto& c : o["components"])
          if (c["type"] == type) return &c;
    return nullptr;
  }
  TempDir prefs_;
};

TEST_F(BattleTest, TheBotWinsLevelOneAndTheNextAttemptIsLevelTwo) {
  const auto results = PlayLevels(1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].level, "Level1");
  EXPECT_EQ(results[0].outcome, "won");
  EXPECT_EQ(results[0].enemiesKilled, results[0].enemiesTotal);
  // The counter starts at zero while level names start at one: counter 0 plays Level1, and the win
  // stores 1, which the next run shows as "Level 2".
  EXPECT_EQ(Stored("LevelNumber"), 1);
  const engine::Json report = Scenario(R"({"scene": "Battle", "steps": [
    {"frames": 2}, {"press": "TapToPlayButton"}, {"frames": 1},
    {"dump": {"label": "play", "paths": ["Canvas/GameplayPanel/LevelLabel", "LevelManager"]}}]})");
  const auto& dump = report["dumps"][0];
  EXPECT_EQ((*Component(dump, "Canvas/GameplayPanel/LevelLabel", "Text"))["text"], "Level 2");
  EXPECT_EQ((*Component(dump, "LevelManager", "LevelManager"))["currentLevel"]["levelData"], "Level2");
  // The loop checks just the start reports it meets, so without this flag a run that reported no
  // start at all would pass.
  bool started = false;
  for (const auto& e : report["analytics"])
    if (e.value("kind", "") == "progression" && e.value("status", 0) == 1) {
      EXPECT_EQ(e.value("progression02", ""), "Level2") << e.dump();
      started = true;
    }
  EXPECT_TRUE(started) << report["analytics"].dump();
}

TEST_F(BattleTest, WithNobodyPlayingTheArmyBreaksThroughAndTheLevelIsPlayedAgain) {
  // One melee troop stands alone against the army. The dumps are read by position below: 0 after
  // the placement, 1 at the fail state, 2 and 3 on either side of the panel's appearance, 4 after
  // the retry.
  const engine::Json report = Scenario(R"({"scene": "Battle", "steps": [
    {"frames": 2}, {"press": "TapToPlayButton"},
    {"press": "MeeleButton"}, {"pointer": "down", "world": [0, 0, -5]}, {"pointer": "hold", "seconds": 0.05}, {"pointer": "up"},
    {"dump": {"label": "placed", "paths": ["Placement"]}},
    {"until": "Fail", "timeout": 90},
    {"dump": {"label": "fail", "paths": ["Canvas/FailPanel", "GameManager"]}},
    {"wait": 1.48},
    {"dump": {"label": "before-panel", "paths": ["Canvas/FailPanel"]}},
    {"frames": 2},
    {"dump": {"label": "panel", "paths": ["Canvas/FailPanel"]}},
    {"press": "RetryButton"}, {"frames": 2},
    {"dump": {"label": "again", "paths": ["LevelManager"]}}]})");
  const auto& dumps = report["dumps"];
  const auto* placer = Component(dumps[0], "Placement", "CubeController");
  ASSERT_EQ((*placer)["SpawnedGo"].size(), 1u);
  // The obstacle broke one second before the fail state.
  double brokeAt = -1;
  // The log gives frames, and a frame here is 0.02 s: a break at frame 500 would be at 10 s. The
  // tolerance of 0.021 below allows one frame of difference and a little rounding.
  for (const auto& l : report["log"])
    if (l["text"] == "Shardix destruction") brokeAt = l["frame"].get<double>() * 0.02;
  ASSERT_GE(brokeAt, 0);
  EXPECT_NEAR(dumps[1]["state"]["time"].get<double>() - brokeAt, 1.0, 0.021);
  // Every troop fell: the one placed was struck down (and paid its 10 cash).
  const auto* gm = Component(dumps[1], "GameManager", "GameManager");
  EXPECT_TRUE((*gm)["targetsForEnemy"].empty());
  EXPECT_EQ((*gm)["currentCash"], 300000 + 10);
  EXPECT_TRUE((*gm)["levelFail"].get<bool>());
  // The fail panel comes 1.5 s after the fail state.
  auto failPanelShown = [&](const engine::Json& d) {
    for (const auto& o : d["state"]["objects"])
      if (o["path"] == "Canvas/FailPanel") return o["activeSelf"].get<bool>();
    return false;
  };
  EXPECT_FALSE(failPanelShown(dumps[1]));
  // Taken 1.48 s after the fail state, one frame short of the 1.5 s. The next dump comes two
  // frames later, at 1.52 s, so the two together pin the delay down to a couple of frames.
  EXPECT_FALSE(failPanelShown(dumps[2]));
  EXPECT_TRUE(failPanelShown(dumps[3]));
  // A lost level is played again.
  EXPECT_EQ((*Component(dumps[4], "LevelManager", "LevelManager"))["currentLevel"]["levelData"], "Level1");
  // The loss leaves the counter where it was, and a counter that was never written counts as 0
  // here too.
  EXPECT_EQ(report["prefs"].value("LevelNumber", 0), 0);
  EXPECT_EQ(report["prefs"]["PlayerCash"], 300010);
}

TEST_F(BattleTest, WinningTheLastLevelComesBackToTheFirst) {
  // Twenty levels: the wins at counters 18 and 19 play the last two, the one at 20 the first again.
  engine::Preferences(prefs_.path).SetInt("LevelNumber", 18);
  const auto results = PlayLevels(3);
  ASSERT_EQ(results.size(), 3u);
  const std::vector<std::string> expected{"Level19", "Level20", "Level1"};
  for (size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(results[i].level, expected[i]);
    EXPECT_EQ(results[i].outcome, "won");
    // The result carries the counter the level was played at, before the win raised it: 18, 19,
    // 20.
    EXPECT_EQ(results[i].counter, static_cast<int32_t>(18 + i));
  }
  // The counter itself does not go back to zero after the last level; it keeps rising, and just
  // the choice of level wraps round.
  EXPECT_EQ(Stored("LevelNumber"), 21);
}

TEST_F(BattleTest, CashAndUnitLevelsCarryOverReloads) {
  const auto results = PlayLevels(2);
  ASSERT_EQ(results.size(), 2u);
  const int32_t cash = Stored("PlayerCash");
  const int32_t melee = Stored("Player_CurrentLevelMelee");
  // An empty store starts with 300000, so ending below it means that more was spent than the kills
  // brought in.
  EXPECT_LT(cash, 300000);  // the bot bought upgrades
  EXPECT_GT(melee, 1);
  EXPECT_EQ(cash, results.back().cash);
  // The level is not started here: the stored cash and unit level must be in place as soon as the
  // scene has loaded.
  const engine::Json report = Scenario(R"({"scene": "Battle", "steps": [{"frames": 2},
    {"dump": {"label": "loaded", "paths": ["GameManager", "Canvas/ActionButtonsPanel/MeeleButton"]}}]})");
  const auto& d = report["dumps"][0];
  EXPECT_EQ((*Component(d, "GameManager", "GameManager"))["currentCash"], cash);
  EXPECT_EQ((*Component(d, "Canvas/ActionButtonsPanel/MeeleButton", "RestoreButtonHealth"))["CurrentLevel"], melee);
}

TEST_F(BattleTest, TheSameSeedGivesTheSameBattle) {
  std::vector<app::LevelResult> first;
  for (int run = 0; run < 2; ++run) {
    // Each run needs its own store. On a shared one the second run would start with the first
    // one's cash, unit levels and level counter, and would differ even with the same seed.
    TempDir fresh;
    app::PlayOptions o;
    o.levels = 2;
    o.seed = 7;
    o.progress = false;
    o.assetsFolder = GameAssets();
    o.prefsFolder = fresh.path;
    const auto results = app::Play(o);
    ASSERT_EQ(results.size(), 2u);
    if (run == 0) {
      first = results;
      continue;
    }
    for (size_t i = 0; i < results.size(); ++i) {
      // Compared exactly, with no tolerance: the same seed must give the same frames, so even the
      // length of the battle may not differ by a rounding.
      EXPECT_EQ(results[i].seconds, first[i].seconds);
      EXPECT_EQ(results[i].enemiesKilled, first[i].enemiesKilled);
      EXPECT_EQ(results[i].troopsLost, first[i].troopsLost);
      EXPECT_EQ(results[i].placements, first[i].placements);
      EXPECT_EQ(results[i].cash, first[i].cash);
    }
  }
}

}  // namespace

namespace {
TEST_F(BattleTest, TheCompletionReportNamesTheLevelJustWon) {
  // Counter 3 plays Level4. The win is called directly, without a battle, and moves the counter to
  // 4, so a completion report that took its level from the counter after the move would name
  // Level5.
  const engine::Json report = Scenario(R"({"scene": "Battle", "prefs": {"LevelNumber": 3}, "steps": [
    {"frames": 2}, {"press": "TapToPlayButton"},
    {"call": {"object": "GameManager", "op": "CallLevelComplete"}}, {"wait": 1.1},
    {"dump": {"label": "won", "paths": ["Canvas/CompletePanel"]}}]})");
  // Each report becomes "status:level", so the single comparison below checks the levels, the
  // order and that nothing was reported twice.
  std::vector<std::string> reports;
  for (const auto& e : report["analytics"])
    if (e.value("kind", "") == "progression") reports.push_back(std::to_string(e.value("status", 0)) + ":" + e.value("progression02", ""));
  EXPECT_EQ(reports, (std::vector<std::string>{"1:Level4", "2:Level4"}));
  EXPECT_EQ(report["prefs"]["LevelNumber"], 4);
  EXPECT_TRUE(report["dumps"][0]["state"]["objects"][0]["activeSelf"].get<bool>());
}
}  // namespace

namespace {
TEST_F(BattleTest, WallsAloneHoldTheArmyUpButCannotStopIt) {
  // The pointer goes down at the left and is drawn across the army's way to the right in 0.8 s, so
  // one stroke lays a row of walls.
  const engine::Json report = Scenario(R"({"scene": "Battle", "steps": [
    {"frames": 2}, {"press": "TapToPlayButton"},
    {"press": "ObstacleButton"}, {"frames": 16},
    {"pointer": "down", "world": [-5.5, 0, 14]}, {"pointer": "hold", "seconds": 0.8, "world": [5.5, 0, 14]}, {"pointer": "up"},
    {"dump": {"label": "wall", "paths": ["Placement", "GameManager"]}},
    {"until": "Fail", "timeout": 120},
    {"dump": {"label": "lost", "paths": ["GameManager"]}}]})");
  const auto* placer = Component(report["dumps"][0], "Placement", "CubeController");
  EXPECT_GE((*placer)["SpawnedGo"].size(), 5u);
  // The enemies beat on the walls.
  int hits = 0, deaths = 0;
  // Each comparison adds 1 when the text matches exactly and 0 otherwise. The deaths counted here
  // set the expected balance: three of them would make it 300030.
  for (const auto& l : report["log"]) {
    hits += l["text"] == "bulletHittedd-1";
    deaths += l["text"] == "bulletHittedd0";
  }
  EXPECT_GT(hits, 0);
  // Walls are paid for with energy, not cash, and only a death pays (10, whoever dies): the
  // balance starts at the default and moves by 10 a death and by nothing else.
  const auto* walled = Component(report["dumps"][0], "GameManager", "GameManager");
  const auto* lost = Component(report["dumps"][1], "GameManager", "GameManager");
  ASSERT_TRUE(walled && lost);
  EXPECT_EQ((*walled)["currentCash"], 300000);
  EXPECT_EQ((*lost)["currentCash"], 300000 + 10 * deaths);
}
}  // namespace

namespace {
// The automatic player kept out of the shop: over the first two levels the stored cash only
// grows and no unit level moves, while the expert let into the shop spends at once.
TEST_F(BattleTest, KeptOutOfTheShopTheBotBuysNothingAndStillPlays) {
  const char* const kLevelKeys[] = {"Player_CurrentLevelMelee", "Player_CurrentLevelRanged", "Player_CurrentLevelHurdle"};
  // The last field is what the run is expected to do. The expert with the shop open shows that the
  // checks below do notice spending, so the two quiet cases mean something.
  struct Case {
    const char* name;
    app::BotSkill skill;
    bool shop;
    bool buys;
  };
  const Case cases[] = {
      {"expert", app::BotSkill::Expert, true, true},
      {"expert kept out", app::BotSkill::Expert, false, false},
      {"novice kept out", app::BotSkill::Novice, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir fresh;
    app::PlayOptions o;
    o.levels = 2;
    o.skill = c.skill;
    o.shop = c.shop;
    o.progress = false;
    o.assetsFolder = GameAssets();
    o.prefsFolder = fresh.path;
    // Empty until the first frame is seen, so the first balance read is not taken for a drop.
    std::optional<int32_t> cash;
    std::map<std::string, int32_t> levelsAtStart, levelsNow;
    std::optional<double> firstSpendAt;
    bool shopSeen = false;
    // The balance is watched frame by frame because kills pay cash: a purchase of 100 followed by
    // 200 earned would end higher than it began and go unseen in a comparison of start and end.
    const auto results = app::Play(o, [&](engine::Engine& eng) {
      const int32_t now = eng.Prefs().GetInt("PlayerCash", -1);
      if (cash && now < *cash && !firstSpendAt) firstSpendAt = eng.Time();
      cash = now;
      for (const char* key : kLevelKeys) {
        levelsNow[key] = eng.Prefs().GetInt(key, -1);
        // Keeps the value of the first frame; on later frames the key is already there and nothing
        // is overwritten.
        levelsAtStart.try_emplace(key, levelsNow[key]);
      }
      // Asks for the panel's state together with its parents', since a panel that is switched on
      // under a hidden parent is not on screen.
      if (engine::GameObject* panel = eng.ActiveScene().FindByName("UpgradePanel"); panel && panel->ActiveInHierarchy())
        shopSeen = true;
    });
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].level, "Level1");
    EXPECT_GT(results[0].troopsPlaced, 0);  // kept out of the shop, it still fights
    EXPECT_EQ(shopSeen, c.buys);
    if (c.buys) {
      ASSERT_TRUE(firstSpendAt.has_value());
      EXPECT_LT(*firstSpendAt, 1.0);  // the expert shops in the first second, before its first troops
      EXPECT_GT(levelsNow.at("Player_CurrentLevelMelee"), levelsAtStart.at("Player_CurrentLevelMelee"));
    } else {
      EXPECT_FALSE(firstSpendAt.has_value()) << "cash went down at t=" << firstSpendAt.value_or(-1);
      // Compares all three unit levels at once, as last seen against as first seen.
      EXPECT_EQ(levelsNow, levelsAtStart);
    }
  }
}
}  // namespace
