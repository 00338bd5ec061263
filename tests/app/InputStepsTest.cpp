// Scripted input in scenarios: presses through the UI raycast, finger drags through the main
// camera, keys; and the deployment scenario a player would play.
#include <gtest/gtest.h>

#include "app/Scenario.h"
#include "GameModule.h"

namespace app {
namespace {

// Returns a pointer into the given state, valid only while the report lives, and null when either
// the object or the component is absent. Callers that dereference it directly rely on the dump
// containing both.
const engine::Json* Component(const engine::Json& state, const std::string& path, const std::string& type) {
  for (const auto& o : state["objects"])
    if (o["path"] == path)
      for (const auto& c : o["components"])
        if (c["type"] == type) return &c;
  return nullptr;
}

Json RunText(const std::string& text) {
  game::RegisterGameTypes();
  RunOptions options;
  options.assetsFolder = BATTLE_TEST_ASSETS;
  return RunScenario(ParseScenario(text, "test"), options);
}

TEST(DeployScenario, SelectsEachKindDragsAndBuys) {
  game::RegisterGameTypes();
  RunOptions options;
  options.assetsFolder = BATTLE_TEST_ASSETS;
  const Json report = RunScenario(LoadScenario(std::string(BATTLE_TEST_ASSETS) + "/scenarios/deploy.json"), options);
  const Json& placed = report["dumps"][0]["state"];
  ASSERT_EQ(report["dumps"][0]["label"], "placed");

  // Spawned objects are counted by name, so the check does not depend on the order in which the
  // drags placed them.
  std::map<std::string, int> kinds;
  const Json* cc = Component(placed, "Placement", "CubeController");
  ASSERT_TRUE(cc);
  for (const auto& entry : (*cc)["SpawnedGo"]) kinds[entry.get<std::string>()]++;
  // Each bar starts at 10: two troops at cost 5 per kind, five hurdles at cost 2. The ranged and
  // equipped kinds share one bar, refilled between the two drags.
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"MelleAttackChar(Clone)", 2},
                                               {"PanelForceChar(Clone)", 2},
                                               {"EquippedForceChar(Clone)", 2},
                                               {"Hurdle_L1(Clone)", 5}}));
  const Json* gm = Component(placed, "GameManager", "GameManager");
  // Two troops of each of the three kinds make six; the five hurdles are not in this list.
  EXPECT_EQ((*gm)["targetsForEnemy"].size(), 6u);
  EXPECT_EQ((*gm)["HurdlesBool"], true);
  const std::string panel = "Canvas/ActionButtonsPanel/";
  // Energy spent is count times cost: 2 x 5 = 10 for melee, (2 + 2) x 5 = 20 for the shared arrows
  // bar, and 5 x 2 = 10 for hurdles.
  EXPECT_EQ((*Component(placed, panel + "MeeleButton", "RestoreButtonHealth"))["energySpent"], 10.0);
  EXPECT_EQ((*Component(placed, panel + "ArrowsButton", "RestoreButtonHealth"))["energySpent"], 20.0);
  EXPECT_EQ((*Component(placed, panel + "ObstacleButton", "RestoreButtonHealth"))["energySpent"], 10.0);

  const Json& upgraded = report["dumps"][1]["state"];
  EXPECT_EQ((*Component(upgraded, "GameManager", "GameManager"))["currentCash"], 300);
  EXPECT_EQ((*Component(upgraded, panel + "MeeleButton", "RestoreButtonHealth"))["CurrentLevel"], 2);
  EXPECT_EQ((*Component(upgraded, panel + "MeeleButton/Level", "Text"))["text"], "Level 2");
  // The preferences must agree with the state in the dump: the same cash and the same melee level.
  // The arrows level stays at 1, which shows that the upgrade touched only the bar it was bought
  // for.
  EXPECT_EQ(report["prefs"]["PlayerCash"], 300);
  EXPECT_EQ(report["prefs"]["Player_CurrentLevelMelee"], 2);
  EXPECT_EQ(report["prefs"]["Player_CurrentLevelArrows"], 1);
}

// One frame runs before the key, and the melee bar must then read 0.
TEST(InputSteps, TheKeyStepReachesTheBars) {
  const Json report = RunText(R"({"scene": "Deploy", "steps": [
    {"frames": 1}, {"key": "L"},
    {"dump": {"label": "k", "paths": ["Canvas/ActionButtonsPanel/MeeleButton"]}}]})");
  EXPECT_EQ((*Component(report["dumps"][0]["state"], "Canvas/ActionButtonsPanel/MeeleButton", "RestoreButtonHealth"))["value"], 0.0);
}

// The finger goes down, holds and lifts at one screen point, with the keys written in both orders
// and the hold naming no point. Choosing the melee character first gives the press something to
// place, and the whole gesture must spawn exactly one object.
TEST(InputSteps, ScreenPointsAndOptionsInAnyOrder) {
  const Json report = RunText(R"({"scene": "Deploy", "steps": [
    {"frames": 1},
    {"call": {"object": "GameManager", "op": "MelleSelectedCharacterButton"}},
    {"screen": [540, 900], "pointer": "down"},
    {"pointer": "hold", "seconds": 0.1},
    {"pointer": "up", "screen": [540, 900]},
    {"dump": {"label": "d", "paths": ["Placement"]}}]})");
  EXPECT_EQ((*Component(report["dumps"][0]["state"], "Placement", "CubeController"))["SpawnedGo"].size(), 1u);
}

// These steps are malformed as text, so ParseScenario alone must throw; no scenario is run. Each
// case pairs a step list with a fragment of the expected message, which leaves the rest of the
// wording free to change.
TEST(InputSteps, BadStepsAreRefusedWithTheirPlace) {
  struct Case {
    const char* steps;
    const char* message;
  } cases[] = {
      {R"([{"pointer": "sideways", "world": [0, 0, 0]}])", "steps[0] (pointer): \"pointer\" must be"},
      {R"([{"pointer": "down"}])", "needs \"world\" or \"screen\""},
      {R"([{"pointer": "down", "world": [0, 0]}])", "\"world\" must be [x, y, z]"},
      {R"([{"pointer": "up", "seconds": 1}])", "\"seconds\" belongs to a hold"},
      {R"([{"frames": 1, "world": [0, 0, 0]}])", "a step is an object with one key"},
      {R"([{"key": "F13"}])", "\"key\" must be a letter"},
      {R"([{"press": 3}])", "\"press\" takes the name"},
  };
  for (const Case& c : cases) {
    // Adds the step list to any failure inside the loop, since all cases share the same checks.
    SCOPED_TRACE(c.steps);
    try {
      ParseScenario(std::string(R"({"scene": "Deploy", "steps": )") + c.steps + "}", "bad.json");
      // Records the failure without leaving the test, so the remaining cases are still tried.
      ADD_FAILURE() << "accepted";
    } catch (const ScenarioError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// Unlike the malformed steps above, these are run through RunText, because the refusal depends on
// the state of the scene: a missing button, a hidden control, a panel in front, or a finger that
// is up or already down. The error type is the same ScenarioError.
TEST(InputSteps, PressesThatCannotReachTheControlFail) {
  struct Case {
    const char* steps;
    const char* message;
  } cases[] = {
      {R"([{"press": "Ground"}])", "carries no Button"},
      {R"([{"press": "MeleeUpgrade"}])", "has no visible rectangle"},
      {R"([{"call": {"object": "GameManager", "op": "ActivaeUpgradeUI"}},
           {"set": {"object": "Canvas/UpgradePanel", "component": "RectTransform", "field": "anchoredPosition", "value": [0, -800]}},
           {"press": "MeeleButton"}])",
       "the topmost UI element there is \"Canvas/UpgradePanel"},
      {R"([{"pointer": "hold", "seconds": 1}])", "a hold needs the finger down"},
      {R"([{"pointer": "down", "world": [0, 0, 0]}, {"press": "MeeleButton"}])", "already down"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    try {
      // Every case loads the scene anew, so a panel opened or a finger left down by one case
      // cannot affect the next.
      RunText(std::string(R"({"scene": "Deploy", "steps": )") + c.steps + "}");
      ADD_FAILURE() << "ran";
    } catch (const ScenarioError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace app
