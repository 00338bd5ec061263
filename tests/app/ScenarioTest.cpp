// Scenarios as a user meets them: through the `battle` executable and through the runner.
#include "app/Scenario.h"

#include <cstdio>
#include <fstream>
#include <sys/stat.h>

#include "TestSupport.h"
#include "platform/Animation.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"

namespace {
using namespace testing_support;

/// Runs the executable; `streams` picks what is read ("2>&1": both, "2>&1 >/dev/null": errors only).
CommandResult Battle(const std::string& args, const std::string& streams = "2>&1") {
  // The redirections go last and their order matters. With "2>&1 >/dev/null" standard error is
  // first pointed at the pipe and standard output is then discarded; the other way round both
  // would be discarded.
  return Shell(std::string(BATTLE_BINARY) + " " + args + " " + streams);
}

class ScenarioTest : public EngineTest {
 protected:
  // Puts a scenario into the test's folder and returns its path for a command line. The stream is
  // a temporary, closed at the end of its statement, so the whole text is on disk before a command
  // reads it.
  std::string Write(const std::string& name, const std::string& text) {
    const auto path = dir_.path / name;
    std::ofstream(path) << text;
    return path.string();
  }
  // GoogleTest builds a new fixture for each test, so files and stores written here are not shared
  // between tests.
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
      {R"({"scene": "Manager", "steps": [{"frames": 100000001}]})", {"steps[0] (frames)", "at most 100000000 frames"}},
      {R"({"scene": "Manager", "dt": 0, "steps": []})", {"\"dt\"", "from 0.000001 to 1"}},
      // a frame the nanosecond clock rounds to nothing: wait and until would never end
      {R"({"scene": "Manager", "dt": 1e-12, "steps": [{"wait": 1}]})", {"\"dt\"", "from 0.000001 to 1"}},
      {R"({"scene": "../etc", "steps": []})", {"\"scene\"", "scene name"}},
      {R"({"scene": "Manager", "prefs": {"PlayerCash": 1.5}, "steps": []})", {"\"prefs\"", "PlayerCash", "integer"}},
      {R"({"scene": "Manager", "colour": 1, "steps": []})",
       {"\"colour\": unknown key (a scenario has scene, seed, dt, frameTimes, platform, trackingAnswer, prefs, settings, steps)"}},
      {R"({"scene": "Nowhere", "steps": []})", {"\"scene\"", "no scene \"Nowhere\" in ", "(the scenes there: Broken, Deploy, Levels, Manager,"}},
      {R"({"scene": "Manager", "steps": [{"call": {"object": "Ghost", "op": "X"}}]})", {"steps[0] (call)", "no object \"Ghost\""}},
      {R"({"scene": "Manager", "steps": [{"call": {"object": "GameManager", "op": "Fly"}}]})", {"steps[0] (call)", "operation \"Fly\""}},
      {R"({"scene": "Manager", "steps": [{"set": {"object": "GameManager", "component": "GameManager", "field": "currentCash", "value": "x"}}]})",
       {"steps[0] (set)", "currentCash", "expected an integer"}},
      // a number no type holds: the place in the file, not the library's code
      {"{\"scene\": \"Manager\",\n \"steps\": [{\"wait\": 1e999}]}", {"bad.json: line 2, column 25: not valid JSON: number overflow parsing '1e999'"}},
      {R"({"scene": "Manager", "seed": -1, "steps": []})", {"\"seed\": expected a whole number from 0 to 18446744073709551615"}},
      {R"({"scene": "Manager", "seed": 18446744073709551616, "steps": []})", {"\"seed\": expected a whole number from 0 to 18446744073709551615"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string file = Write("bad.json", c.text);
    const CommandResult r = Battle("scenario " + file + " --assets " + TestAssets().string());
    EXPECT_EQ(r.status, 2) << r.out;
    for (const char* piece : c.expected) EXPECT_NE(r.out.find(piece), std::string::npos) << r.out;
  }
  // Arguments: each refused with status 2, naming what was wrong.
  const std::vector<std::pair<const char*, const char*>> arguments = {
      {"run --frames many", "--frames"},
      {"run --frames 100000001", "100000000"},
      {"window --frames 100000001", "100000000"},
      {"--bogus", "--bogus"},
      {"run --bogus --frames 1", "--bogus"},
      {"", "a subcommand is required"},
      {"run --seed -1 --frames 1", "a seed is a whole number"},
      {"run --seed 18446744073709551616 --frames 1", "a seed is a whole number"},
      {"run --seed 12abc --frames 1", "a seed is a whole number"},
      {"run --scene ../x --frames 1", "not a scene name"},
      {"play --headless --scene ../x", "not a scene name"},
  };
  for (const auto& [args, expected] : arguments) {
    SCOPED_TRACE(args);
    const CommandResult r = Battle(std::string(args) + " --assets " + TestAssets().string());
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
  }
  EXPECT_EQ(Battle("run --scene Manager --frames 1 --seed 18446744073709551615 --assets " + TestAssets().string()).status, 0);
  // NaN passes a plain range check, so the frame time checks it on its own.
  for (const char* args : {"run --frames many", "run --dt nan", "run --dt 1e-12", "play --headless --dt nan", "play --headless --dt 0.5"}) {
    const CommandResult r = Battle(args);
    EXPECT_EQ(r.status, 2) << args << ": " << r.out;
    if (std::string(args).find("--dt") != std::string::npos) {
      EXPECT_NE(r.out.find("--dt: expected a frame time"), std::string::npos) << r.out;
    }
  }
}

// Documents nested far deeper than any stack: each is refused while it is read, naming the file and
// the limit, with no crash (the command ends with status 2, not a signal). At the limit a value is
// read and judged like any other.
TEST_F(ScenarioTest, DeepDocumentsAreRefusedNamingTheFileAndTheLimit) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string atLimit = std::string(252, '[') + std::string(252, ']');  // 4 levels around it
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::string set = R"({"scene": "Manager", "steps": [{"set": {"object": "GameManager", "component": "GameManager", "field": "currentCash", "value": )";
  const std::vector<Case> cases = {
      {R"({"scene": "Manager", "prefs": )" + deep + R"(, "steps": []})", "deep.json: line 1, column 286: nests deeper than 256 levels"},
      {R"({"scene": "Manager", "prefs": {"PlayerCash": )" + deep + R"(}, "steps": []})", "nests deeper than 256 levels"},
      {R"({"scene": "Manager", "steps": [{"call": )" + deep + "}]}", "deep.json: line 1, column 294: nests deeper than 256 levels"},
      {set + deep + "}}]}", "nests deeper than 256 levels (the most a file may nest)"},
      // a replay's own steps
      {R"({"scene": "Manager", "seed": 9, "steps": [{"expect": {"digests": )" + deep + "}}]}", "nests deeper than 256 levels"},
      {R"({"scene": "Manager", "steps": [{"prefs": {"Settings.Sound": )" + deep + "}}]}", "nests deeper than 256 levels"},
      {set + atLimit + "}}]}", "steps[0] (set): GameManager.currentCash: expected an integer, got [[[[[["},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    const CommandResult r = Battle("scenario " + Write("deep.json", c.text) + " --assets " + TestAssets().string());
    EXPECT_EQ(r.status, 2) << r.out.substr(0, 300);
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out.substr(0, 300);
  }
  // The scene and animation files the battle loads; objects nest two levels at a time in a scene,
  // so its limit leaves room for the deepest objects a scene may hold and their fields.
  const std::string scene = R"({"objects": [{"name": "A", "components": [{"type": "PlayerForce", "enemyType": )" + deep + "}]}]}";
  auto refusal = [](const std::function<void()>& read) -> std::string {
    try {
      read();
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "accepted";
  };
  const std::string sceneRefusal = refusal([&] { engine::Scene::Parse(scene, "Deep", "deep.json", TestAssets()); });
  EXPECT_NE(sceneRefusal.find("deep.json: line 1, column 846: nests deeper than 771 levels"), std::string::npos) << sceneRefusal;
  const std::string controller = R"({"layers": [{"states": [{"name": "A", "length": )" + deep + "}]}]}";
  const std::string controllerRefusal = refusal([&] { engine::ParseAnimController(controller, "deep.controller.json", "X"); });
  EXPECT_NE(controllerRefusal.find("deep.controller.json: line 1, column 300: nests deeper than 256 levels"), std::string::npos)
      << controllerRefusal;
}

// A scenario or replay is read up to 64 MB and no further: neither a device without end nor a file
// one byte too large is read whole (the large file is sparse: it takes no room on the disk).
TEST_F(ScenarioTest, ScenarioFilesAreReadUpTo64MegabytesAndNoFurther) {
  const std::string big = Write("big.json", "");
  std::filesystem::resize_file(big, app::kMaxScenarioBytes + 1);
  for (const std::string& file : {std::string("/dev/zero"), big}) {
    const CommandResult r = Battle("scenario " + file);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find(file + ": the scenario file is larger than 64 MB (the most that is read)"), std::string::npos) << r.out;
  }
  std::filesystem::resize_file(big, app::kMaxScenarioBytes);
  EXPECT_NE(Battle("scenario " + big).out.find("not valid JSON"), std::string::npos);  // read whole, then judged
}

// Drives one scenario through the runner in this process and reads the report as JSON. The steps
// build on each other: cash is set, then saved, and the level is completed before the first dump,
// so reordering them changes the values expected below.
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
  // Two frames from the first step, and two more from waiting 0.1 s at 0.05 s a frame. The set,
  // call and dump steps add none, so the time is 4 * 0.05 = 0.2 s.
  EXPECT_EQ(report["frames"], 4);
  EXPECT_NEAR(report["time"].get<double>(), 0.2, 1e-9);
  ASSERT_EQ(report["dumps"].size(), 2u);
  const auto& won = report["dumps"][0];
  EXPECT_EQ(won["label"], "won");
  const auto& objects = won["state"]["objects"];
  ASSERT_EQ(objects.size(), 4u);  // the two paths, the panel's child, and E1
  EXPECT_EQ(objects[0]["path"], "GameController");
  EXPECT_EQ(objects[0]["components"][0]["gameState"], "Complete");
  // The label shows the 510 written by the set step, not the 500 the scenario's preferences
  // started with.
  EXPECT_EQ(objects[2]["components"][0]["text"], "$510");
  EXPECT_EQ(objects[3]["components"][0]["enemy"], "Footman");  // references read as paths
  EXPECT_EQ(won["state"]["frame"], 4);
  // A dump given as a plain string lists no paths and covers far more of the scene than the four
  // objects above.
  EXPECT_GT(report["dumps"][1]["state"]["objects"].size(), 10u);
  // The store began at 500; SaveCash, called after the field was set to 510, is what carries the
  // new value into it.
  EXPECT_EQ(report["prefs"]["PlayerCash"], 510);
  EXPECT_EQ(report["prefs"]["LevelNumber"], 3);
  EXPECT_TRUE(report["log"].is_array());
  EXPECT_TRUE(report["analytics"].is_array());
}

// Goes through the executable, because the exit status, the error text and the report file all
// have to be right for the same failure.
TEST_F(ScenarioTest, FailingStepStillWritesTheReportUpToTheFailure) {
  const std::string file = Write("late.json", R"({"scene": "Manager", "prefs": {"PlayerCash": 42}, "steps": [
      {"frames": 2}, {"dump": {"label": "before", "paths": ["GameController"]}},
      {"until": "Complete", "timeout": 0.5}, {"dump": "never"}]})");
  const std::string out = (dir_.path / "report.json").string();
  const CommandResult r = Battle("scenario " + file + " --assets " + TestAssets().string() + " --out " + out);
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("steps[2] (until)"), std::string::npos) << r.out;
  std::ifstream in(out);
  ASSERT_TRUE(in) << "no report was written";
  const app::Json report = app::Json::parse(in);
  // The report gives the step's index alone, counted from zero, while the printed error adds the
  // step's kind.
  EXPECT_EQ(report["failedStep"], "steps[2]");
  EXPECT_NE(report["error"].get<std::string>().find("did not reach Complete"), std::string::npos);
  ASSERT_EQ(report["dumps"].size(), 1u);  // the dump before the failure, not the one after
  EXPECT_EQ(report["dumps"][0]["label"], "before");
  EXPECT_EQ(report["frames"], 27);  // 2, then 25 of 0.02 s before the timeout
  // Preferences are reported for a failed run too, here with the value the scenario set at the
  // start.
  EXPECT_EQ(report["prefs"]["PlayerCash"], 42);
}

// The runs here share one store folder, and the first two differ just by --verbose, so the extra
// line can be put down to that option.
TEST_F(ScenarioTest, TerminalShowsPlainLogLinesOnlyWhenVerbose) {
  // With --tap the battle runs: the army crosses the finish line, which writes a plain line.
  const std::string run = "run --scene Battle --tap --frames 1200 --prefs " + (dir_.path / "p").string();
  // Only standard error is read, so the empty string expected below says nothing about standard
  // output.
  const CommandResult quiet = Battle(run, "2>&1 >/dev/null");
  EXPECT_EQ(quiet.status, 0) << quiet.out;
  EXPECT_EQ(quiet.out, "");
  const CommandResult verbose = Battle(run + " --verbose", "2>&1 >/dev/null");
  EXPECT_NE(verbose.out.find(" YOU LOSE, TRY AGAIN"), std::string::npos) << verbose.out;
  // Without --tap the battle never starts, and the command says so.
  const CommandResult home = Battle("run --scene Battle --frames 2 --prefs " + (dir_.path / "p").string());
  EXPECT_NE(home.out.find("--tap starts the battle"), std::string::npos) << home.out;
}

TEST_F(ScenarioTest, HeadlessPlayKeepsThePlayersStoreUnlessToldOtherwise) {
  const auto own = dir_.path / "own", given = dir_.path / "given";
  // Both stores start with the same values, so the two runs differ in how the folder is named: by
  // the environment for `own`, by --prefs for `given`.
  for (const auto& folder : {own, given}) {
    engine::Preferences store(folder);
    store.SetInt("LevelNumber", 0);
    store.SetInt("PlayerCash", 1234);
  }
  // Opens the folder anew on each call, so it sees what the other process left there. It is false
  // as soon as either value differs, so a change in cash alone is enough.
  const auto untouched = [](const std::filesystem::path& folder) {
    engine::Preferences store(folder);
    return store.GetInt("LevelNumber") == 0 && store.GetInt("PlayerCash") == 1234;
  };
  // The script's defaults come first and the user's arguments after them: the last one counts.
  const std::string play = std::string(BATTLE_BINARY) + " play --headless --levels 5 --levels 1 --dt 0.05";
  // Calls Shell directly because the environment assignment has to stand before the executable's
  // name, where Battle leaves no room for it.
  const CommandResult scratch = Shell("env BATTLE_PREFS_DIR=" + own.string() + " " + play + " 2>&1");
  ASSERT_EQ(scratch.status, 0) << scratch.out;
  // One level, not five, shows that the later --levels took effect.
  EXPECT_NE(scratch.out.find("played 1 levels"), std::string::npos) << scratch.out;
  EXPECT_TRUE(untouched(own));
  // Given a store, it plays on it: kills pay cash, a won level moves the counter.
  const CommandResult kept = Shell(play + " --prefs " + given.string() + " 2>&1");
  ASSERT_EQ(kept.status, 0) << kept.out;
  EXPECT_FALSE(untouched(given)) << kept.out;
}

TEST_F(ScenarioTest, PreferencesFolderIsKeptWhenGiven) {
  const std::string file = Write("cash.json", R"({"scene": "Manager", "prefs": {"PlayerCash": 77}, "steps": [{"frames": 1}]})");
  const std::string prefs = (dir_.path / "store").string();
  const CommandResult r = Battle("scenario " + file + " --assets " + TestAssets().string() + " --prefs " + prefs);
  ASSERT_EQ(r.status, 0) << r.out;
  // The command has exited by now, so 77 can only come from the folder, where the scenario's
  // preferences were kept.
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
      {"scenario " + scenario + assets + " --out /dev/full", "/dev/full is a device, not a regular file"},
      {"run --scene Manager --frames 1" + assets + " --dump /dev/full", "/dev/full is a device, not a regular file"},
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

// A disk that fills up in the middle of a write is an error naming the file, and the file as it
// was stays: the limit on file size stands in for the full disk (512 bytes, less than either
// output; the standard streams are pipes and not held to it).
TEST(ScenarioOutput, AWriteCutShortLeavesTheOldFile) {
  TempDir dir;
  const std::string scenario = (dir.path / "s.json").string(), out = (dir.path / "out.json").string();
  std::ofstream(scenario) << R"({"scene": "Manager", "steps": [{"frames": 1}, {"dump": "everything"}]})";
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"scenario " + scenario + " --assets " + TestAssets().string() + " --out " + out, "the report: cannot write " + out},
      {"play --headless --levels 1 --dt 0.05 --record " + out, "the replay: cannot write " + out},
  };
  for (const Case& c : cases) {
    std::ofstream(out) << "old";
    const CommandResult r = Shell("sh -c \"trap '' XFSZ; ulimit -f 1; exec " + std::string(BATTLE_BINARY) + " " + c.args + "\" 2>&1");
    EXPECT_EQ(r.status, 2) << c.args << ": " << r.out;
    EXPECT_NE(r.out.find(c.message + ": File too large"), std::string::npos) << r.out;
    std::ifstream in(out);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "old");
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
      EXPECT_NE(e.path().extension(), ".part") << "a temporary file stayed behind: " << e.path();
  }
}

// A target that cannot be written is found before the command runs: one line naming it, status 2,
// nothing played and nothing written (the store included: a refused run never saves it).
TEST(ScenarioOutput, CommandsRefuseATargetBeforeTheyRun) {
  namespace fs = std::filesystem;
  TempDir dir;
  const fs::path d = dir.path;
  const std::string scenario = (d / "s.json").string();
  std::ofstream(scenario) << R"({"scene": "Manager", "steps": [{"frames": 1}]})";
  ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", d / "tonull");
  fs::create_directory(d / "sub");
  fs::create_symlink("sub", d / "tosub");
  fs::create_directories(d / "fresh");  // a store folder whose file the run would make
  for (const char* folder : {"own", "real"}) {
    engine::Preferences store(d / folder);
    store.SetInt("PlayerCash", 1234);
  }
  fs::create_directory(d / "linked");
  fs::create_symlink(d / "real" / "prefs.json", d / "linked" / "prefs.json");
  const auto text = [](const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string ownStore = text(d / "own" / "prefs.json"), realStore = text(d / "real" / "prefs.json");
  const auto p = [&](const char* name) { return (d / name).string(); };
  const std::string bin = std::string("env -u DISPLAY -u WAYLAND_DISPLAY BATTLE_PREFS_DIR=") + p("own") + " " + BATTLE_BINARY;
  const std::string play = bin + " play --headless --levels 1 --dt 0.05";
  const std::string assets = " --assets " + TestAssets().string();
  struct Case {
    std::string command;
    std::string message;
  };
  const std::vector<Case> cases = {
      {play + " --record " + p("pipe"), "--record: " + p("pipe") + " is a FIFO (named pipe), not a regular file; it is not written"},
      {play + " --record " + p("tonull"), "--record: " + p("tonull") + " (a link to /dev/null) is a device, not a regular file"},
      {play + " --record " + p("gone/r.json"), "--record: no folder " + p("gone") + " for " + p("gone/r.json")},
      {play + " --prefs " + p("fresh") + " --record " + p("fresh/prefs.json"),
       "--record: " + p("fresh/prefs.json") + " is the preferences store; it is not overwritten"},
      {play + " --prefs " + p("linked") + " --record " + p("real/prefs.json"),
       "--record: " + p("real/prefs.json") + " is the preferences store (" + p("linked/prefs.json") + ")"},
      {play + " --record " + p("own/prefs.json"), "--record: " + p("own/prefs.json") + " is the preferences store"},
      {bin + " scenario " + scenario + assets + " --out " + p("sub"), "--out: " + p("sub") + " is a folder, not a regular file"},
      {bin + " scenario " + scenario + assets + " --prefs " + p("own") + " --out " + p("own/prefs.json"),
       "--out: " + p("own/prefs.json") + " is the preferences store"},
      {bin + " run --scene Manager --frames 1" + assets + " --dump " + p("tosub"), "--dump: " + p("tosub") + " (a link to "},
#ifdef BATTLE_DESKTOP
      {bin + " shot --scene Manager" + assets + " --out " + p("pipe"), "--out: " + p("pipe") + " is a FIFO"},
      {bin + " shot --scene Manager" + assets + " --out " + p("x.png") + " --boxes /dev/full", "--boxes: /dev/full is a device"},
      {bin + " window --scene Manager --frames 1" + assets + " --record " + p("tosub"), "--record: " + p("tosub") + " (a link to "},
      {bin + " window --scene Manager --frames 1" + assets + " --screenshot " + p("own/prefs.json"), "--screenshot: "},
#endif
  };
  for (const Case& c : cases) {
    const CommandResult r = Shell(c.command + " 2>&1");
    EXPECT_EQ(r.status, 2) << c.command << ": " << r.out;
    EXPECT_EQ(r.out.rfind("battle: " + c.message, 0), 0u) << r.out;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line, and nothing ran: " << r.out;
  }
  EXPECT_TRUE(fs::is_fifo(d / "pipe"));
  EXPECT_TRUE(fs::is_symlink(d / "tonull") && fs::is_symlink(d / "tosub") && fs::is_symlink(d / "linked" / "prefs.json"));
  EXPECT_TRUE(fs::is_empty(d / "sub") && fs::is_empty(d / "fresh"));
  EXPECT_FALSE(fs::exists(d / "gone") || fs::exists(d / "x.png"));
  EXPECT_EQ(text(d / "own" / "prefs.json"), ownStore);
  EXPECT_EQ(text(d / "real" / "prefs.json"), realStore);
}

// A replay recorded through a link lands in the linked file, whole: it plays back as recorded.
TEST(ScenarioOutput, ARecordThroughALinkWritesTheLinkedFile) {
  namespace fs = std::filesystem;
  TempDir dir;
  std::ofstream(dir.path / "replay.json") << "old";
  fs::create_symlink("replay.json", dir.path / "link.json");
  const std::string link = (dir.path / "link.json").string();
  const CommandResult played = Battle("play --headless --levels 1 --dt 0.05 --record " + link);
  ASSERT_EQ(played.status, 0) << played.out;
  EXPECT_NE(played.out.find("written to " + link), std::string::npos) << played.out;
  EXPECT_TRUE(fs::is_symlink(dir.path / "link.json"));
  const CommandResult replayed = Battle("scenario " + link + " --summary");
  EXPECT_EQ(replayed.status, 0) << replayed.out;
}
