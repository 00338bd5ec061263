// The stars of a won level: the rule, the stored best that only rises, and whole battles on the
// real scene that earn them, show them arriving on the complete screen and total them at home.
#include "feel/LevelStars.h"

#include <climits>
#include <map>
#include <optional>

#include "app/Play.h"
#include "app/Scenario.h"
#include "platform/Preferences.h"

#include "TestSupport.h"

namespace {
using namespace testing_support;
using game::LevelStars;

TEST(LevelStarsRule, StarsFollowTheTroopsLostAndTheGate) {
  struct Row {
    bool won;
    int32_t placed, lost;
    bool gateHit;
    int32_t stars;
  };
  const Row rows[] = {
      {false, 5, 0, false, 0},             // a loss earns nothing, however well it went
      {true, 5, 0, false, 3},              // nobody lost, the gate untouched
      {true, 0, 0, false, 3},              // won by walls alone
      {true, 5, 0, true, 2},               // nobody lost, but the gate was hit
      {true, 0, 0, true, 2},
      {true, 4, 2, false, 2},              // half lost
      {true, 5, 2, false, 2},
      {true, 5, 3, false, 1},              // more than half
      {true, 3, 3, true, 1},
      {true, INT_MAX, INT_MAX, false, 1},  // twice the count must not wrap round to "few"
  };
  for (const Row& r : rows)
    EXPECT_EQ(LevelStars::StarsFor(r.won, r.placed, r.lost, r.gateHit), r.stars)
        << "won " << r.won << ", " << r.lost << " of " << r.placed << " lost, gate hit " << r.gateHit;
}

TEST(LevelStarsRule, AStarPopsFromNothingPastItsSizeAndSettles) {
  EXPECT_EQ(LevelStars::PopScale(0, 0.3f), 0);
  EXPECT_GT(LevelStars::PopScale(0.2f, 0.3f), 1);  // the overshoot
  EXPECT_EQ(LevelStars::PopScale(0.3f, 0.3f), 1);
  EXPECT_EQ(LevelStars::PopScale(5, 0.3f), 1);
  EXPECT_EQ(LevelStars::PopScale(0, 0), 1);  // no pop: there at once
}

TEST(LevelStarsStore, TheBestOnlyRisesAndALossWritesNothing) {
  struct Row {
    std::optional<int32_t> stored;
    int32_t earned;
    std::optional<int32_t> after;  ///< none: the key is still absent
  };
  const Row rows[] = {
      {std::nullopt, 0, std::nullopt},  // a loss on a level never won
      {std::nullopt, 2, 2},
      {2, 1, 2},                        // a worse win keeps the best
      {2, 0, 2},                        // so does a loss
      {2, 3, 3},
      {3, 3, 3},
      {9, 1, 1},                        // a damaged value gives way to any win
      {-4, 0, -4},                      // ... but not to a loss
      {std::nullopt, 4, std::nullopt},  // no such number of stars
  };
  for (const Row& r : rows) {
    TempDir folder;
    engine::Preferences prefs(folder.path);
    if (r.stored) prefs.SetInt("Progress.Stars.Level3", *r.stored);
    const int32_t best = LevelStars::Record(prefs, "Level3", r.earned);
    const std::string what = "stored " + (r.stored ? std::to_string(*r.stored) : "nothing") + ", earned " +
                             std::to_string(r.earned);
    EXPECT_EQ(prefs.HasKey("Progress.Stars.Level3"), r.after.has_value()) << what;
    if (r.after) {
      EXPECT_EQ(prefs.GetInt("Progress.Stars.Level3", -100), *r.after) << what;
    }
    EXPECT_EQ(best, LevelStars::Best(prefs, "Level3")) << what;
    EXPECT_GE(best, 0) << what;
    EXPECT_LE(best, 3) << what;
  }
}

class LevelStarsBattle : public ::testing::Test {
 protected:
  QuietGame game_;

  /// On a store of its own, holding only `startPrefs`.
  static engine::Json Run(const std::string& startPrefs, const std::string& steps) {
    TempDir folder;
    app::RunOptions o;
    o.assetsFolder = BATTLE_DEFAULT_ASSETS;
    o.prefsFolder = folder.path;
    return app::RunScenario(
        app::ParseScenario(R"({"scene": "Battle", "prefs": )" + startPrefs + R"(, "steps": [)" + steps + "]}", "stars.json"), o);
  }
  static std::vector<int64_t> Sounds(const engine::Json& report, const std::string& name) {
    std::vector<int64_t> frames;
    for (const auto& s : report["sounds"])
      if (s["name"] == name) frames.push_back(s["frame"].get<int64_t>());
    return frames;
  }
  static const engine::Json& Object(const engine::Json& dump, const std::string& path) {
    for (const auto& o : dump["state"]["objects"])
      if (o["path"] == path) return o;
    throw std::runtime_error("the dump has no " + path);
  }
  static std::string Text(const engine::Json& dump, const std::string& path) {
    for (const auto& c : Object(dump, path)["components"])
      if (c["type"] == "Text") return c["text"];
    return "";
  }
};

// A knight far out in front falls; the archer behind him wins: half the troops lost, two stars.
constexpr const char* kTwoStarWin = R"(
  {"frames": 2}, {"press": "TapToPlayButton"},
  {"press": "MeeleButton"}, {"pointer": "down", "world": [0, 0, 5]}, {"pointer": "hold", "seconds": 0.05}, {"pointer": "up"},
  {"press": "ArrowsButton"}, {"pointer": "down", "world": [0, 0, -6]}, {"pointer": "hold", "seconds": 0.05}, {"pointer": "up"},
  {"until": "Complete", "timeout": 90}, {"wait": 2.5},
  {"dump": {"label": "end", "paths": ["Canvas/CompletePanel/Stars/Star1/Gold", "Canvas/CompletePanel/Stars/Star2/Gold",
                                      "Canvas/CompletePanel/Stars/Star3/Gold"]}},
  {"press": "NextLevelButton"}, {"frames": 2},
  {"dump": {"label": "home", "paths": ["Canvas/HomePanel/StarTotal/Count", "Canvas/HomePanel/NextStars/Star1/Gold",
                                       "Canvas/HomePanel/NextStars/Star2/Gold", "Canvas/HomePanel/NextStars/Star3/Gold"]}})";

TEST_F(LevelStarsBattle, AWinsStarsArriveOneByOneWithARisingChimeAndOnlyRaiseTheBest) {
  struct Row {
    const char* startPrefs;
    int32_t stored;  ///< the best after the win
  };
  for (const Row& r : {Row{"{}", 2}, Row{R"({"Progress.Stars.Level1": 3})", 3}}) {
    SCOPED_TRACE(r.startPrefs);
    const engine::Json report = Run(r.startPrefs, kTwoStarWin);
    EXPECT_EQ(report["prefs"]["Progress.Stars.Level1"], r.stored);
    // The screen shows what this win earned: two gold stars of three, one by one after the
    // complete screen (1 s after the win; seen the frame after it shows), each with its own
    // chime, and no third.
    const auto win = Sounds(report, "victory");
    const auto first = Sounds(report, "star1"), second = Sounds(report, "star2");
    ASSERT_EQ(win.size(), 1u);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_TRUE(Sounds(report, "star3").empty());
    EXPECT_NEAR(static_cast<double>(first[0] - win[0]) * 0.02, 1.0 + 0.35, 0.05);
    EXPECT_NEAR(static_cast<double>(second[0] - first[0]) * 0.02, 0.35, 0.03);
    const engine::Json& end = report["dumps"][0];
    EXPECT_TRUE(Object(end, "Canvas/CompletePanel/Stars/Star1/Gold")["activeSelf"].get<bool>());
    EXPECT_TRUE(Object(end, "Canvas/CompletePanel/Stars/Star2/Gold")["activeSelf"].get<bool>());
    EXPECT_FALSE(Object(end, "Canvas/CompletePanel/Stars/Star3/Gold")["activeSelf"].get<bool>());
    // Home again, before level 2: the total counts the best of level 1; level 2 has none yet.
    const engine::Json& home = report["dumps"][1];
    EXPECT_EQ(Text(home, "Canvas/HomePanel/StarTotal/Count"), std::to_string(r.stored) + " / 60");
    for (int i = 1; i <= 3; ++i)
      EXPECT_FALSE(Object(home, "Canvas/HomePanel/NextStars/Star" + std::to_string(i) + "/Gold")["activeSelf"].get<bool>());
  }
}

TEST_F(LevelStarsBattle, AFlawlessWinEarnsThreeAndAHitOnTheGateCostsTheThird) {
  // One archer wins level 1 without a loss; the second time the gate has lost a little on the way.
  struct Row {
    const char* gateHit;
    int32_t stars;
  };
  for (const Row& r : {Row{"", 3}, Row{R"({"set": {"object": "Level1/Finish", "component": "HealthSystem",
                                                  "field": "Health", "value": 99990}},)", 2}}) {
    const engine::Json report = Run("{}", std::string(R"(
      {"frames": 2}, {"press": "TapToPlayButton"},
      {"press": "ArrowsButton"}, {"pointer": "down", "world": [0, 0, -5]}, {"pointer": "hold", "seconds": 0.05}, {"pointer": "up"},
      )") + r.gateHit + R"({"until": "Complete", "timeout": 90}, {"wait": 2.5})");
    EXPECT_EQ(report["prefs"]["Progress.Stars.Level1"], r.stars) << r.gateHit;
    EXPECT_EQ(Sounds(report, "star" + std::to_string(r.stars)).size(), 1u) << r.gateHit;
    EXPECT_EQ(Sounds(report, "star" + std::to_string(r.stars + 1)).size(), 0u) << r.gateHit;
  }
}

TEST_F(LevelStarsBattle, ALossKeepsNoStarsAndTheHomeScreenShowsTheBestOfTheLevelToCome) {
  const engine::Json report = Run(R"({"Progress.Stars.Level2": 1, "Progress.Stars.Level1": 2, "Progress.Stars.Level9": 3})", R"(
    {"frames": 2},
    {"dump": {"label": "home", "paths": ["Canvas/HomePanel/StarTotal/Count", "Canvas/HomePanel/NextStars/Star1/Gold",
                                         "Canvas/HomePanel/NextStars/Star2/Gold", "Canvas/HomePanel/NextStars/Star3/Gold"]}},
    {"press": "TapToPlayButton"},
    {"press": "MeeleButton"}, {"pointer": "down", "world": [0, 0, -5]}, {"pointer": "hold", "seconds": 0.05}, {"pointer": "up"},
    {"until": "Fail", "timeout": 90}, {"wait": 2.5})");
  const engine::Json& home = report["dumps"][0];
  EXPECT_EQ(Text(home, "Canvas/HomePanel/StarTotal/Count"), "6 / 60");
  EXPECT_TRUE(Object(home, "Canvas/HomePanel/NextStars/Star1/Gold")["activeSelf"].get<bool>());
  EXPECT_TRUE(Object(home, "Canvas/HomePanel/NextStars/Star2/Gold")["activeSelf"].get<bool>());
  EXPECT_FALSE(Object(home, "Canvas/HomePanel/NextStars/Star3/Gold")["activeSelf"].get<bool>());
  EXPECT_EQ(report["gameState"], "Fail");
  std::map<std::string, int32_t> stars;
  for (const auto& [key, value] : report["prefs"].items())
    if (key.rfind("Progress.Stars.", 0) == 0) stars[key] = value.get<int32_t>();
  EXPECT_EQ(stars, (std::map<std::string, int32_t>{
                       {"Progress.Stars.Level1", 2}, {"Progress.Stars.Level2", 1}, {"Progress.Stars.Level9", 3}}));
  EXPECT_TRUE(Sounds(report, "star1").empty());
}

TEST_F(LevelStarsBattle, TheExpertsWinOfLevelOneWritesItsStars) {
  TempDir folder;
  app::PlayOptions o;
  o.levels = 1;
  o.progress = false;
  o.assetsFolder = BATTLE_DEFAULT_ASSETS;
  o.prefsFolder = folder.path;
  const auto results = app::Play(o);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_EQ(results[0].outcome, "won");
  engine::Preferences prefs(folder.path);
  const int32_t stars = prefs.GetInt("Progress.Stars.Level1", 0);
  EXPECT_GE(stars, 1);
  EXPECT_LE(stars, 3);
  // Counted apart from the runner's own tally: two stars or more exactly when at most half fell.
  EXPECT_EQ(stars >= 2, results[0].troopsLost * 2 <= results[0].troopsPlaced)
      << results[0].troopsLost << " of " << results[0].troopsPlaced << " lost";
}

}  // namespace
