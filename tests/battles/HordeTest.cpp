// The Horde on the real scenes: the HORDE button of the battle's home screen opens it and HOME
// comes back, with the best wave shown on both home screens; a beginner holds at least a wave and
// the game ends with the gate broken, its best wave kept under a key of the Horde's own; a
// shorter game after it leaves the best where it was.
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Play.h"
#include "app/Scenario.h"
#include "combat/HordeWaves.h"
#include "platform/UI.h"

#include "TestSupport.h"

namespace {
using namespace testing_support;

/// One game; `ended` gets what the end screen says of the wave reached and the best.
app::LevelResult PlayHorde(const TempDir& prefs, bool bot, std::string* ended = nullptr) {
  app::PlayOptions o;
  o.scene = "Horde";
  o.levels = 1;
  o.seed = 1;
  o.progress = false;
  o.bot = bot;
  o.skill = app::BotSkill::Novice;
  o.assetsFolder = BATTLE_DEFAULT_ASSETS;
  o.prefsFolder = prefs.path;
  const auto results = app::Play(o, [&](engine::Engine& e) {
    if (ended) *ended = Comp<engine::Text>(e, "Canvas/FailPanel/Reached").text + " | " + Comp<engine::Text>(e, "Canvas/FailPanel/Best").text;
  });
  if (results.size() != 1) throw std::runtime_error("one game was asked for, " + std::to_string(results.size()) + " played");
  return results[0];
}

class HordeTest : public ::testing::Test {
  QuietGame game_;
};

TEST_F(HordeTest, ABeginnerHoldsAWaveThenTheGateBreaksAndTheBestWaveOnlyRises) {
  TempDir prefs;
  std::string ended;
  const app::LevelResult first = PlayHorde(prefs, /*bot=*/true, &ended);
  EXPECT_EQ(first.level, "Horde");
  EXPECT_EQ(first.outcome, "lost") << "the field is never won: the gate breaks in the end";
  EXPECT_GE(first.wave, 2);
  EXPECT_EQ(first.bestWave, first.wave);
  const std::string wave = std::to_string(first.wave);
  EXPECT_EQ(ended, "WAVE " + wave + " REACHED | BEST: WAVE " + wave);
  EXPECT_GT(first.enemiesTotal, game::HordeWaves::WaveOf(1).Total()) << "a second wave marched";
  {
    const engine::Preferences store(prefs.path);
    EXPECT_EQ(store.GetInt(game::HordeWaves::kBestKey, 0), first.wave);
    EXPECT_FALSE(store.HasKey("LevelNumber")) << "the levels' counter is the battle's alone";
  }
  // Nobody plays the second game: the first wave breaks the gate.
  const app::LevelResult second = PlayHorde(prefs, /*bot=*/false, &ended);
  EXPECT_EQ(second.outcome, "lost");
  EXPECT_EQ(second.wave, 1);
  EXPECT_EQ(second.bestWave, first.wave);
  EXPECT_EQ(ended, "WAVE 1 REACHED | BEST: WAVE " + wave);
  EXPECT_EQ(engine::Preferences(prefs.path).GetInt(game::HordeWaves::kBestKey, 0), first.wave);
}

TEST_F(HordeTest, EachWaveIsAnnouncedWithTheHornInTheFrameOfTheTap) {
  TempDir prefs;
  app::RunOptions o;
  o.assetsFolder = BATTLE_DEFAULT_ASSETS;
  o.prefsFolder = prefs.path;
  const engine::Json report = app::RunScenario(app::ParseScenario(R"({"scene": "Horde", "steps": [
      {"frames": 2}, {"press": "TapToPlayButton"}, {"frames": 3}]})",
                                                                  "horde.json"),
                                               o);
  std::vector<int64_t> horns;
  for (const auto& s : report["sounds"])
    if (s["name"] == "alert") horns.push_back(s["frame"].get<int64_t>());
  int64_t tapped = -1;
  for (const auto& s : report["sounds"])
    if (s["name"] == "button" && tapped < 0) tapped = s["frame"].get<int64_t>();
  EXPECT_EQ(horns, std::vector<int64_t>{tapped});
}

class HordeHomeTest : public EngineTest {
 protected:
  engine::Engine& Shipped() {
    engine::EngineDef def;
    def.assetsFolder = BATTLE_DEFAULT_ASSETS;
    return MakeEngine(def);
  }
  /// Presses a control and plays the frames a scene switch takes.
  void PressAndSwitch(const std::string& path) {
    ASSERT_TRUE(Comp<engine::Button>(path).Press()) << path;
    for (int frame = 0; frame < 3; ++frame) Eng().Step();
  }
  std::string Text(const std::string& path) { return Comp<engine::Text>(path).text; }
};

TEST_F(HordeHomeTest, HordeOpensFromTheHomeScreenAndHomeComesBackWithTheBestWaveOnBoth) {
  struct Case {
    int32_t stored;  // a damaged best reads as none
    std::string battleHome, hordeHome;
  };
  const Case cases[] = {{0, "ENDLESS WAVES", "HOW FAR CAN YOU HOLD?"},
                        {7, "BEST: WAVE 7", "BEST: WAVE 7"},
                        {-4, "ENDLESS WAVES", "HOW FAR CAN YOU HOLD?"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("stored best " + std::to_string(c.stored));
    engine::Engine& e = Shipped();
    e.Prefs().SetInt(game::HordeWaves::kBestKey, c.stored);
    e.LoadScene("Battle");
    e.Step();
    EXPECT_EQ(Text("Canvas/HomePanel/HordeBest"), c.battleHome);
    PressAndSwitch("Canvas/HomePanel/HordeButton");
    ASSERT_EQ(e.ActiveSceneName(), "Horde");
    EXPECT_EQ(Text("Canvas/HomePanel/Best"), c.hordeHome);
    PressAndSwitch("Canvas/HomePanel/HomeButton");
    EXPECT_EQ(e.ActiveSceneName(), "Battle");
    if (c.stored < 0) {
      EXPECT_GE(log_.Count("Horde: Horde.BestWave holds -4, outside 0..1000000; read as 0 until a wave is reached"), 1);
    }
  }
}

TEST_F(HordeHomeTest, HomeLeadsBackToTheBattleFromTheHomeScreenThePauseAndTheEndScreen) {
  struct Route {
    const char* from;
    std::vector<std::string> presses;  // before HOME, each followed by a few frames
    bool untilTheGateBreaks;
    std::string home;
  };
  const Route routes[] = {
      {"the home screen", {}, false, "Canvas/HomePanel/HomeButton"},
      {"the pause panel", {"Canvas/HomePanel/TapToPlayButton", "Canvas/GameplayPanel/PauseButton"}, false,
       "Canvas/PausePanel/HomeButton"},
      {"the end screen", {"Canvas/HomePanel/TapToPlayButton"}, true, "Canvas/FailPanel/HomeButton"},
  };
  for (const Route& r : routes) {
    SCOPED_TRACE(std::string("from ") + r.from);
    engine::Engine& e = Shipped();
    e.LoadScene("Horde");
    e.Step();
    for (const std::string& press : r.presses) {
      ASSERT_TRUE(Comp<engine::Button>(press).Press()) << press;
      for (int frame = 0; frame < 3; ++frame) e.Step();
    }
    // Nobody defends: the first wave reaches the gate.
    for (int frame = 0; r.untilTheGateBreaks && !Obj("Canvas/FailPanel").ActiveInHierarchy() && frame < 6000; ++frame) e.Step();
    ASSERT_TRUE(Obj(r.home).ActiveInHierarchy());
    PressAndSwitch(r.home);
    EXPECT_EQ(e.ActiveSceneName(), "Battle");
  }
}

}  // namespace
