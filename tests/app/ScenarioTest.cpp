// Scenarios as a user meets them: through the `battle` executable and through the runner.
#include "app/Scenario.h"

#include <cstdio>
#include <fstream>

#include "TestSupport.h"

namespace {
using namespace testing_support;

struct CommandResult {
  int status;
  std::string out;  // standard output and standard error together
};

CommandResult Battle(const std::string& args) {
  const std::string cmd = std::string(BATTLE_BINARY) + " " + args + " 2>&1";
  CommandResult r{0, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {-1, "popen failed"};
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

class ScenarioTest : public EngineTest {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    const auto path = dir_.path / name;
    std::ofstream(path) << text;
    return path.string();
  }
  TempDir dir_;
};

TEST_F(ScenarioTest, BadScenariosExitWithStatusTwoNamingFilePlaceAndProblem) {
  struct Case {
    const char* text;
    std::vector<const char*> expected;
  };
  const std::vector<Case> cases = {
      {"{\"scene\": \"Manager\",\n \"steps\": [}", {"bad.json", "line 2", "not valid JSON"}},
      {R"({"scene": "Manager", "steps": [{"fly": 3}]})", {"steps[0]", "unknown step kind \"fly\"", "frames"}},
      {R"({"scene": "Manager", "steps": [{"frames": -1}]})", {"steps[0] (frames)", "whole number"}},
      {R"({"scene": "Manager", "dt": 0, "steps": []})", {"\"dt\"", "from 0.000001 to 1"}},
      // a frame the nanosecond clock rounds to nothing: wait and until would never end
      {R"({"scene": "Manager", "dt": 1e-12, "steps": [{"wait": 1}]})", {"\"dt\"", "from 0.000001 to 1"}},
      {R"({"scene": "../etc", "steps": []})", {"\"scene\"", "scene name"}},
      {R"({"scene": "Manager", "prefs": {"PlayerCash": 1.5}, "steps": []})", {"\"prefs\"", "PlayerCash", "integer"}},
      {R"({"scene": "Manager", "colour": 1, "steps": []})", {"\"colour\"", "unknown key"}},
      {R"({"scene": "Nowhere", "steps": []})", {"\"scene\"", "Nowhere.json", "cannot read"}},
      {R"({"scene": "Manager", "steps": [{"call": {"object": "Ghost", "op": "X"}}]})", {"steps[0] (call)", "no object \"Ghost\""}},
      {R"({"scene": "Manager", "steps": [{"call": {"object": "GameManager", "op": "Fly"}}]})", {"steps[0] (call)", "operation \"Fly\""}},
      {R"({"scene": "Manager", "steps": [{"set": {"object": "GameManager", "component": "GameManager", "field": "currentCash", "value": "x"}}]})",
       {"steps[0] (set)", "currentCash", "expected an integer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string file = Write("bad.json", c.text);
    const CommandResult r = Battle("scenario " + file + " --assets " + TestAssets().string());
    EXPECT_EQ(r.status, 2) << r.out;
    for (const char* piece : c.expected) EXPECT_NE(r.out.find(piece), std::string::npos) << r.out;
  }
  // Arguments: NaN passes a plain range check, so the frame time checks it on its own.
  for (const char* args : {"run --frames many", "run --dt nan", "run --dt 1e-12", "play --headless --dt nan", "play --headless --dt 0.5"}) {
    const CommandResult r = Battle(args);
    EXPECT_EQ(r.status, 2) << args << ": " << r.out;
    if (std::string(args).find("--dt") != std::string::npos) {
      EXPECT_NE(r.out.find("--dt: expected a frame time"), std::string::npos) << r.out;
    }
  }
}

TEST_F(ScenarioTest, ReportHoldsDumpsLogAndPreferences) {
  const std::string file = Write("good.json", R"({
    "scene": "Manager", "seed": 3, "dt": 0.05, "platform": "iOS",
    "prefs": {"PlayerCash": 500, "LevelNumber": 3},
    "steps": [
      {"frames": 2},
      {"set": {"object": "GameManager", "component": "GameManager", "field": "currentCash", "value": 510}},
      {"call": {"object": "GameManager", "op": "SaveCash"}},
      {"set": {"object": "E1", "component": "EnemyAi", "field": "enemy", "value": "Footman"}},
      {"wait": 0.1},
      {"call": {"object": "GameManager", "component": "GameManager", "op": "CallLevelComplete"}},
      {"dump": {"label": "won", "paths": ["GameController", "Canvas/CashPanel", "E1"]}},
      {"dump": "everything"}
    ]})");
  app::RunOptions o;
  o.assetsFolder = TestAssets();
  const app::Json report = app::RunScenario(app::LoadScenario(file), o);
  EXPECT_EQ(report["frames"], 4);
  EXPECT_NEAR(report["time"].get<double>(), 0.2, 1e-9);
  ASSERT_EQ(report["dumps"].size(), 2u);
  const auto& won = report["dumps"][0];
  EXPECT_EQ(won["label"], "won");
  const auto& objects = won["state"]["objects"];
  ASSERT_EQ(objects.size(), 4u);  // the two paths, the panel's child, and E1
  EXPECT_EQ(objects[0]["path"], "GameController");
  EXPECT_EQ(objects[0]["components"][0]["gameState"], "Complete");
  EXPECT_EQ(objects[2]["components"][0]["text"], "$510");
  EXPECT_EQ(objects[3]["components"][0]["enemy"], "Footman");  // references read as paths
  EXPECT_EQ(won["state"]["frame"], 4);
  EXPECT_GT(report["dumps"][1]["state"]["objects"].size(), 10u);
  EXPECT_EQ(report["prefs"]["PlayerCash"], 510);
  EXPECT_EQ(report["prefs"]["LevelNumber"], 3);
  EXPECT_TRUE(report["log"].is_array());
  EXPECT_TRUE(report["analytics"].is_array());
}

TEST_F(ScenarioTest, PreferencesFolderIsKeptWhenGiven) {
  const std::string file = Write("cash.json", R"({"scene": "Manager", "prefs": {"PlayerCash": 77}, "steps": [{"frames": 1}]})");
  const std::string prefs = (dir_.path / "store").string();
  const CommandResult r = Battle("scenario " + file + " --assets " + TestAssets().string() + " --prefs " + prefs);
  ASSERT_EQ(r.status, 0) << r.out;
  engine::Preferences store(prefs);
  EXPECT_EQ(store.GetInt("PlayerCash"), 77);
}

}  // namespace

// What a command writes is checked to the end: a full device is an error with its reason, and the
// report never replaces the scenario it came from.
TEST(ScenarioOutput, FailedOrForbiddenWritesExitWithStatusTwo) {
  TempDir dir;
  const std::string scenario = (dir.path / "s.json").string();
  const std::string text = R"({"scene": "Manager", "steps": [{"frames": 1}]})";
  std::ofstream(scenario) << text;
  const std::string assets = " --assets " + TestAssets().string();
  struct Case {
    std::string args;
    const char* message;
  };
  const Case cases[] = {
      {"scenario " + scenario + assets + " --out " + scenario, "is the input file"},
      {"scenario " + scenario + assets + " --out /dev/full", "cannot write /dev/full: No space left on device"},
      {"run --scene Manager --frames 1" + assets + " --dump /dev/full", "cannot write /dev/full"},
  };
  for (const Case& c : cases) {
    const CommandResult r = Battle(c.args);
    EXPECT_EQ(r.status, 2) << c.args << ": " << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
  std::ifstream in(scenario);
  const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after, text);
}
