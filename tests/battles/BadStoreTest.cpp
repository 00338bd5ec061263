// Values in the store that normal play never writes, met by the real battle: unit levels outside
// 1 to 6 are taken as they are (a placement at such a level spends its energy and places
// nothing), a negative balance is shown with its sign and buys nothing. None may crash or hang
// the battle; a missing or unreadable scene is refused with a message naming the file.
#include "app/Play.h"

#include <fstream>
#include <unistd.h>

#include "TestSupport.h"

namespace {
using namespace testing_support;

// One quiet level of the shipped battle on the store in `prefs`, at 0.05 s frames.
app::PlayOptions OneLevelOn(const std::filesystem::path& prefs) {
  app::PlayOptions o;
  o.levels = 1;
  o.progress = false;
  o.dt = 0.05;
  o.levelTimeout = 120;
  o.assetsFolder = BATTLE_DEFAULT_ASSETS;
  o.prefsFolder = prefs;
  return o;
}

TEST(BadStoreTest, OddStoredValuesPlayThroughALevel) {
  game::RegisterGameTypes();
  engine::Log::SetEcho(false);
  struct Case {
    const char* what;
    std::map<std::string, int32_t> stored;
  };
  const std::vector<Case> cases = {
      {"levels zero", {{"Player_CurrentLevelMelee", 0}, {"Player_CurrentLevelRanged", 0}, {"Player_CurrentLevelHurdle", 0}}},
      {"levels seven", {{"Player_CurrentLevelMelee", 7}, {"Player_CurrentLevelRanged", 7}, {"Player_CurrentLevelHurdle", 7}}},
      {"levels negative", {{"Player_CurrentLevelMelee", -3}, {"Player_CurrentLevelRanged", -3}, {"Player_CurrentLevelHurdle", -3}}},
      {"levels at the top",
       {{"Player_CurrentLevelMelee", INT32_MAX}, {"Player_CurrentLevelRanged", INT32_MAX}, {"Player_CurrentLevelHurdle", INT32_MAX}}},
      {"negative cash", {{"PlayerCash", -500}}},
      {"cash at the bottom", {{"PlayerCash", INT32_MIN}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir prefs;
    {
      engine::Preferences p(prefs.path);
      for (const auto& [key, value] : c.stored) p.SetInt(key, value);
    }
    app::PlayOptions o;
    o.levels = 1;
    o.progress = false;
    o.levelTimeout = 120;
    o.assetsFolder = BATTLE_DEFAULT_ASSETS;
    o.prefsFolder = prefs.path;
    const auto results = app::Play(o);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].outcome == "won" || results[0].outcome == "lost") << results[0].outcome << " after " << results[0].seconds << " s, killed "
                                                                                  << results[0].enemiesKilled;
    engine::Preferences after(prefs.path);
    for (const auto& [key, value] : c.stored)
      // A zero level is stored as 1 for the next run; any other level is taken unchanged.
      if (key != "PlayerCash") {
        EXPECT_EQ(after.GetInt(key), value == 0 ? 1 : value) << key;
      }
    if (c.stored.count("PlayerCash")) {
      EXPECT_GE(after.GetInt("PlayerCash"), c.stored.at("PlayerCash"));
    }
  }
  engine::Log::SetEcho(true);
}

TEST(BadStoreTest, MissingOrUnreadableSceneIsRefusedNamingTheFile) {
  game::RegisterGameTypes();
  TempDir assets;
  std::filesystem::create_directories(assets.path / "scenes" / "Folder.json");  // a folder, not a file
  TempDir prefs;
  engine::EngineDef def;
  def.assetsFolder = assets.path;
  def.prefsFolder = prefs.path;
  engine::Engine e(def);
  // A missing scene is named with the scenes there are (a folder is none of them); a folder where
  // the file should be is named as the file.
  const struct {
    const char* name;
    const char* message;
  } cases[] = {{"Nowhere", "no scene \"Nowhere\" in "}, {"Nowhere", "(it holds no scenes)"},
               {"Folder", "Folder.json: cannot read the scene file (it is a folder)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      e.LoadScene(c.name);
      ADD_FAILURE() << "loaded";
    } catch (const engine::SceneError& error) {
      const std::string msg = error.what();
      EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
    }
  }
  EXPECT_FALSE(e.HasScene());
}

}  // namespace

// The player is told what happens to the store even when the game's log is off: a damaged file
// set aside is told before the first frame, a store that takes no save is told once, and the run
// ends by saying that nothing was saved.
TEST(BadStoreTest, StoreProblemsAreToldAndARunThatSavedNothingSaysSo) {
  const QuietGame quiet;
  struct Case {
    const char* what;
    void (*spoil)(const std::filesystem::path& folder);
    const char* first;  // in the first line told
    bool nothingSaved;
  };
  const Case cases[] = {
      {"damaged", [](const std::filesystem::path& f) { std::ofstream(f / "prefs.json") << "{\"PlayerCash\": "; }, "is damaged",
       false},
      {"one bad value",
       [](const std::filesystem::path& f) { std::ofstream(f / "prefs.json") << "{\"PlayerCash\": 250000, \"Volume\": \"loud\"}"; },
       "key \"Volume\" holds \"loud\", not a 32-bit integer", false},
      {"no save possible", [](const std::filesystem::path& f) { std::filesystem::create_directory(f / ("prefs.json." + std::to_string(::getpid()) + ".tmp")); },
       "Could not save preferences", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir prefs;
    c.spoil(prefs.path);
    app::PlayOptions o = OneLevelOn(prefs.path);
    std::vector<std::pair<std::string, bool>> told;
    app::Play(o, {}, {}, [&](const std::string& line, bool lost) { told.emplace_back(line, lost); });
    ASSERT_FALSE(told.empty());
    EXPECT_NE(told[0].first.find(c.first), std::string::npos) << told[0].first;
    EXPECT_EQ(told.back().second, c.nothingSaved) << told.back().first;
    EXPECT_LE(told.size(), 2u) << "each problem once";
  }
}

// A run whose last save fails ends by saying so, with the reason, even when earlier saves went
// through: the store's folder broken in the middle of the run.
TEST(BadStoreTest, ARunWhoseLastSaveFailedSaysWhy) {
  const QuietGame quiet;
  TempDir prefs;
  app::PlayOptions o = OneLevelOn(prefs.path);
  int frames = 0;
  const auto breakTheStore = [&](engine::Engine& eng) {
    if (++frames != 2) return;
    eng.Prefs().SetInt("Probe", 1);
    eng.Prefs().Flush();
    eng.Prefs().WaitForWrites();
    ASSERT_FALSE(eng.Prefs().HasUnsavedChanges());
    std::filesystem::create_directory(prefs.path / ("prefs.json." + std::to_string(::getpid()) + ".tmp"));
    eng.Prefs().SetInt("Probe", 2);
  };
  std::vector<std::pair<std::string, bool>> told;
  app::Play(o, breakTheStore, {}, [&](const std::string& line, bool unsaved) { told.emplace_back(line, unsaved); });
  ASSERT_FALSE(told.empty());
  EXPECT_TRUE(told.back().second) << told.back().first;
  EXPECT_NE(told.back().first.find("the last changes of this run could not be saved to " + (prefs.path / "prefs.json").string()),
            std::string::npos)
      << told.back().first;
  EXPECT_NE(told.back().first.find("Is a directory"), std::string::npos) << told.back().first;
}

// The runner's move to the next level after a loss stays at the top of the counter's range, as a
// win's does, instead of wrapping to a negative level.
TEST(BadStoreTest, TheLevelCounterStaysAtItsTopAfterALoss) {
  const QuietGame quiet;
  TempDir prefs;
  {
    engine::Preferences p(prefs.path);
    p.SetInt("LevelNumber", INT32_MAX);
  }
  app::PlayOptions o = OneLevelOn(prefs.path);
  o.bot = false;  // nobody defends: the level is lost
  o.nextAfterLoss = true;
  const auto results = app::Play(o);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_EQ(results[0].outcome, "lost");
  EXPECT_EQ(engine::Preferences(prefs.path).GetInt("LevelNumber"), INT32_MAX);
}
