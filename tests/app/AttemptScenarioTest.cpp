/*
 * Runs whole scenarios and checks the JSON report they leave behind. The helpers pick a labelled
 * dump, then an object by its path, then a component's field, and condense panels and levels into
 * short strings that compare in one line. The first test follows an attempt through its dumps,
 * saved preferences and analytics; the second covers the tracking answer, both accepted and
 * refused.
 */
#include <gtest/gtest.h>

#include "app/Scenario.h"
#include "GameModule.h"

namespace app {
namespace {

// Returns a reference into the report, so the report has to outlive every dump taken from it. A
// missing label throws and fails the test instead of yielding an empty state.
const Json& Dump(const Json& report, const std::string& label) {
  for (const auto& d : report["dumps"])
    if (d["label"] == label) return d["state"];
  throw std::runtime_error("no dump labelled " + label);
}

const Json& ObjectAt(const Json& state, const std::string& path) {
  for (const auto& o : state["objects"])
    if (o["path"] == path) return o;
  throw std::runtime_error("no object " + path + " in the dump");
}

// Reads the object's own active flag, which says nothing about whether its parents are active.
bool Shown(const Json& state, const std::string& path) { return ObjectAt(state, path)["activeSelf"].get<bool>(); }

/// "HGCF" letters for the home, gameplay, complete and fail panels that are shown.
std::string Panels(const Json& state) {
  // Each panel keeps its fixed place, so gameplay alone gives "-G--" and two panels shown together
  // give a string that matches no expectation below.
  std::string out;
  out += Shown(state, "Canvas/HomePanel") ? 'H' : '-';
  out += Shown(state, "Canvas/GameplayPanel") ? 'G' : '-';
  out += Shown(state, "Canvas/CompletePanel") ? 'C' : '-';
  out += Shown(state, "Canvas/FailPanel") ? 'F' : '-';
  return out;
}

// Collects the index of each shown level, so exactly one must be active to match: levels 3 and 4
// together would give "34", and none gives an empty string.
std::string ActiveLevel(const Json& state) {
  std::string out;
  for (int i = 0; i < 5; ++i)
    if (Shown(state, "Levels/Level" + std::to_string(i))) out += std::to_string(i);
  return out;
}

Json Field(const Json& object, const std::string& type, const std::string& field) {
  for (const auto& c : object["components"])
    if (c["type"] == type) return c[field];
  throw std::runtime_error("no " + type);
}

Json RunOnTestAssets(const Scenario& s) {
  game::RegisterGameTypes();
  RunOptions options;
  options.assetsFolder = BATTLE_TEST_ASSETS;
  return RunScenario(s, options);
}

TEST(AttemptScenarioTest, AWholeAttemptFromHomeToTheNextLevel) {
  const Json report = RunOnTestAssets(LoadScenario(std::string(BATTLE_TEST_ASSETS) + "/scenarios/attempt.json"));

  const Json& home = Dump(report, "home");
  EXPECT_EQ(Panels(home), "H---");
  // Level objects count from 0 while the label counts from 1: Level3 is active here and the battle
  // screen reads "Level 4".
  EXPECT_EQ(ActiveLevel(home), "3");

  const Json& battle = Dump(report, "battle");
  EXPECT_EQ(Panels(battle), "-G--");
  EXPECT_EQ(Field(ObjectAt(battle, "Canvas/GameplayPanel/LevelNo"), "Text", "text"), "Level 4");
  EXPECT_TRUE(Shown(battle, "Canvas/CashPanel"));

  EXPECT_EQ(Panels(Dump(report, "won")), "-G--");              // 0.98 s after the win
  EXPECT_EQ(Panels(Dump(report, "complete screen")), "--C-");  // 1 s after it

  const Json& next = Dump(report, "next attempt");
  EXPECT_EQ(Panels(next), "H---");
  EXPECT_EQ(ActiveLevel(next), "4");
  EXPECT_EQ(ObjectAt(next, "Player")["position"], Json::parse("[40, 0, 1]"));
  // The saved number is the zero-based index of the level just reached, matching the active "4"
  // above.
  EXPECT_EQ(report["prefs"]["LevelNumber"], 4);

  // Each progression event becomes "status world level", so one comparison checks the order, the
  // values and that no extra event was sent.
  std::vector<std::string> reports;
  for (const auto& e : report["analytics"])
    if (e["kind"] == "progression")
      reports.push_back(std::to_string(e["status"].get<int>()) + " " + e["progression01"].get<std::string>() + " " +
                        e["progression02"].get<std::string>());
  EXPECT_EQ(reports, (std::vector<std::string>{"1 World1 Level4", "2 World1 Level4", "1 World1 Level5"}));
  // The second attempt must report under the same session as the first.
  for (const auto& e : report["analytics"]) EXPECT_EQ(e["session"], report["analytics"][0]["session"]);
}

TEST(AttemptScenarioTest, TheTrackingAnswerIsPartOfTheScenario) {
  Scenario s = ParseScenario(R"({"scene": "Levels", "platform": "iOS", "trackingAnswer": "restricted",
                                 "settings": {"analyticsSession": "fixed"}, "steps": [{"frames": 1}]})",
                             "inline");
  const Json report = RunOnTestAssets(s);
  // An assertion that stops the test, because the lines below index into the array.
  ASSERT_EQ(report["analytics"].size(), 2u);
  EXPECT_EQ(report["analytics"][0]["kind"], "initialize");
  EXPECT_EQ(report["analytics"][0]["tracking"], "restricted");
  EXPECT_EQ(report["analytics"][0]["session"], "fixed");

  try {
    ParseScenario(R"({"scene": "Levels", "trackingAnswer": "maybe", "steps": []})", "bad.json");
    FAIL() << "a bad answer was accepted";
  } catch (const ScenarioError& e) {
    // The message has to begin its complaint with the source name given to ParseScenario and name
    // the offending key.
    EXPECT_NE(std::string(e.what()).find("bad.json: \"trackingAnswer\": expected one of"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace app
