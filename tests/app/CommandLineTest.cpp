// The `battle` executable as a new user meets it: what it refuses, in which words, and what its
// short scenario summary says.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "app/ShippedSession.h"

namespace {
using namespace testing_support;

std::string Binary() { return "'" + std::string(BATTLE_BINARY) + "'"; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What the libraries under the command line say in their own voice; none of it may reach a user.
constexpr const char* kLibraryWords[] = {"[json.exception", "filesystem error", "The following argument", "Value ",
                                         "required TEXT",   "Could not convert", "not in {",            "terminate called",
                                         "is required"};

TEST(CommandLine, RefusalsExitAtOnceWithOneLineInOurOwnWords) {
  TempDir dir;
  const std::string shipped = " --assets '" + ShippedAssets().string() + "'";
  const std::string tests = " --assets '" + TestAssets().string() + "'";
  const std::string png = " --out '" + (dir.path / "x.png").string() + "'";
  struct Case {
    std::string args;
    std::string message;  // the first line of standard error, after "<who>: "
    std::string who = "battle";
  };
  const std::vector<Case> cases = {
      // a scene without a battle, a mistyped one, one whose battle nobody can start
      {"play --headless --scene Showcase" + shipped, "scene \"Showcase\" has no battle to play: it has no LevelManager (the levels)"},
      {"play --headless --scene Tiny" + tests,
       "scene \"Tiny\" has no battle to play: it has no LevelManager (the levels), no UIManager (the tap to play)"},
      {"play --headless --levels 1 --scene Levels" + tests, "scene \"Levels\": the battle did not start within 300 s of game time"},
      {"play --headless --scene Batle" + shipped, "no scene \"Batle\" in " + (ShippedAssets() / "scenes").string() +
                                                       " (the scenes there: Battle, Horde, Showcase, Spine)"},
      {"run --scene Batle" + shipped, "no scene \"Batle\" in " + (ShippedAssets() / "scenes").string() +
                                          " (the scenes there: Battle, Horde, Showcase, Spine)"},
      {"shot --scene Batle" + png + shipped,
       "no scene \"Batle\" in " + (ShippedAssets() / "scenes").string() + " (the scenes there: Battle, Horde, Showcase, Spine)",
       "battle shot"},
      {"run --assets '" + dir.path.string() + "'", "no scene \"Battle\": there is no folder " + (dir.path / "scenes").string() + " to hold scenes"},
      // arguments
      {"play --levels x", "--levels: expected a whole number from 1 to 100000, not \"x\""},
      {"run --frames 1.5", "--frames: expected a whole number from 0 to 100000000, not \"1.5\""},
      {"shot --width 9" + png, "--width: expected a whole number from 16 to 8192, not \"9\""},
      {"shot --at nan" + png, "--at: expected a number of seconds from 0 to 3600, not \"nan\""},
      {"shot --moment noon" + png, "--moment: expected clash, end or home, not \"noon\""},
      {"shot --moment home --press Nope" + png + shipped, "--press Nope: the scene has no object of that name", "battle shot"},
      {"shot --moment home --press TapToPlayButton --press MeleeUpgrade" + png + shipped,
       "--press MeleeUpgrade: \"Canvas/UpgradePanel/MeleeUpgrade\" is not on screen now", "battle shot"},
      {"shot --bot robot" + png, "--bot: expected expert or novice, not \"robot\""},
      {"shot --shadows hard" + png, "--shadows: expected auto, soft or blobs, not \"hard\""},
      {"window --shadows none", "--shadows: expected auto, soft or blobs, not \"none\""},
      {"shot --language en-US" + png,
       "--language: \"en-US\" is none of the game's languages (en, es, pt-BR, fr, de, ru, ja, zh-Hans)"},
      {"play --seed -1", "--seed: a seed is a whole number from 0 to 18446744073709551615, got \"-1\""},
      {"scenario", "the scenario file (JSON) is missing"},
      {"shot", "--out is missing: the PNG to write"},
      {"run --prefs", "--prefs needs a value"},
      {"run --bogus", "unknown option \"--bogus\" for battle run"},
      {"run --frames 1 extra", "unexpected argument \"extra\" for battle run"},
      {"bogus", "no command \"bogus\" (the commands: scenario, run, play, window, shot)"},
      // files and folders
      {"scenario '" + dir.path.string() + "'", dir.path.string() + ": cannot read the scenario file (it is a folder)"},
      {"scenario '" + (dir.path / "missing.json").string() + "'", (dir.path / "missing.json").string() + ": cannot read the scenario file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // A store of its own: a game open on the player's store would only add its warning line.
    const CommandResult r = Shell("XDG_DATA_HOME='" + (dir.path / "data").string() + "' timeout 20 " + Binary() + " " +
                                  c.args + " 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 2) << r.out;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], c.who + ": " + c.message);
    for (const char* words : kLibraryWords) EXPECT_EQ(r.out.find(words), std::string::npos) << words << " in: " << r.out;
  }
}

TEST(CommandLine, NoTemporaryFolderIsAnErrorNamingIt) {
  for (const char* command : {"play --headless --levels 1", "shot --out x.png"}) {
    SCOPED_TRACE(command);
    const CommandResult r = Shell("env TMPDIR=/nonexistent-battle " + Binary() + " " + command + " 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(Lines(r.out).at(0),
              "battle: no temporary folder for a scratch folder (TMPDIR is /nonexistent-battle): No such file or directory");
  }
}

TEST(CommandLine, JsonOfAFileNameThatIsNotUtf8IsWrittenWithReplacements) {
  TempDir dir;
  const std::filesystem::path file = dir.path / "bad\xff.json";
  std::ofstream(file) << R"({"scene": "Manager", "steps": [{"frames": 1}]})";
  const CommandResult r = Shell(Binary() + " scenario '" + file.string() + "' --assets '" + TestAssets().string() + "' 2>&1");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("bad\xEF\xBF\xBD.json"), std::string::npos) << r.out;
}

// The summary is a few lines a person reads; the game's own lines are counted, and shown only
// with --echo.
TEST(CommandLine, ScenarioSummaryIsAHandfulOfLines) {
  TempDir dir;
  const std::string assets = " --assets '" + TestAssets().string() + "'";
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir.path / name) << text;
    return "'" + (dir.path / name).string() + "'";
  };
  const std::string passing = write("passing.json", R"({"scene": "Manager", "prefs": {"PlayerCash": 5},
      "steps": [{"frames": 2}, {"dump": "start"}, {"frames": 3}, {"dump": "later"}]})");
  const CommandResult ok = Shell(Binary() + " scenario --summary " + passing + assets + " 2>&1");
  ASSERT_EQ(ok.status, 0) << ok.out;
  const std::vector<std::string> expected = {
      "scenario " + (dir.path / "passing.json").string() + ": scene Manager, 5 frames, 0.1 s of game time",
      "game state reached: Home",
      "dumps: \"start\" at 0.04 s, \"later\" at 0.1 s",
      "log: 0 warnings, 0 errors, 0 plain lines (--echo shows them)",
      "sounds started: 0",
      "stored: PlayerCash=5",
      "passed",
  };
  EXPECT_EQ(Lines(ok.out), expected) << ok.out;

  const std::string failing = write("failing.json", R"({"scene": "Manager",
      "steps": [{"frames": 1}, {"call": {"object": "Ghost", "op": "X"}}]})");
  const CommandResult bad = Shell(Binary() + " scenario --summary " + failing + assets + " 2>/dev/null");
  EXPECT_EQ(bad.status, 2) << bad.out;
  const std::vector<std::string> lines = Lines(bad.out);
  ASSERT_EQ(lines.size(), 7u) << bad.out;
  EXPECT_EQ(lines.back().rfind("failed at steps[1]: ", 0), 0u) << bad.out;
  EXPECT_NE(lines.back().find("no object \"Ghost\""), std::string::npos) << bad.out;
}

TEST(CommandLine, SummaryOfAReplayCountsThePlainLinesThatEchoShows) {
  TempDir dir;
  // A played level talks all the way: its replay's summary counts those lines, --echo prints them.
  const std::string file = "'" + (dir.path / "replay.json").string() + "'";
  const std::string assets = " --assets '" + ShippedAssets().string() + "'";
  ASSERT_EQ(Shell(Binary() + " play --headless --levels 1 --dt 0.05 --record " + file + assets + " > /dev/null 2>&1").status, 0);
  const std::string run = Binary() + " scenario --summary " + file + assets;
  const CommandResult quiet = Shell(run + " 2>&1");
  ASSERT_EQ(quiet.status, 0) << quiet.out;
  const std::vector<std::string> lines = Lines(quiet.out);
  ASSERT_EQ(lines.size(), 7u) << quiet.out;
  EXPECT_EQ(lines[1], "game state reached: Complete");
  EXPECT_EQ(lines.back(), "passed");
  size_t plain = 0;
  for (const std::string& line : lines)
    if (const size_t at = line.find(" errors, "); line.rfind("log: ", 0) == 0 && at != std::string::npos)
      plain = std::stoul(line.substr(at + 9));
  EXPECT_GT(plain, 10u) << quiet.out;
  const CommandResult echoed = Shell(run + " --echo 2>&1 >/dev/null");
  EXPECT_EQ(Lines(echoed.out).size(), plain) << echoed.out;
}

// --full-scan, before or after the command, plays the same levels, and a replay recorded without
// it passes its checkpoints with it.
TEST(CommandLine, FullScanPlaysAndReplaysTheSameBattle) {
  TempDir dir;
  const std::string assets = " --assets '" + ShippedAssets().string() + "'";
  const std::string play = " play --headless --levels 2 --seed 5 --json" + assets;
  const CommandResult strips = Shell(Binary() + play + " 2>&1");
  ASSERT_EQ(strips.status, 0) << strips.out;
  EXPECT_GT(Lines(strips.out).size(), 20u) << strips.out;
  for (const std::string& args : {play + " --full-scan", " --full-scan" + play}) {
    SCOPED_TRACE(args);
    const CommandResult full = Shell(Binary() + args + " 2>&1");
    EXPECT_EQ(full.status, 0);
    EXPECT_EQ(full.out, strips.out);
  }
  const std::string file = "'" + (dir.path / "replay.json").string() + "'";
  ASSERT_EQ(Shell(Binary() + " play --headless --levels 1 --record " + file + assets + " > /dev/null 2>&1").status, 0);
  const CommandResult replay = Shell(Binary() + " scenario --full-scan --summary " + file + assets + " 2>&1");
  EXPECT_EQ(replay.status, 0) << replay.out;
  EXPECT_EQ(Lines(replay.out).back(), "passed") << replay.out;
}

#ifdef BATTLE_DESKTOP
// Without --scene a missing Battle gives way to Showcase; named, it is refused like any other.
TEST(CommandLine, ShotFallsBackToShowcaseOnlyWhenNoSceneIsNamed) {
  TempDir assets;
  for (const auto& entry : std::filesystem::directory_iterator(ShippedAssets()))
    if (entry.path().filename() != "scenes") std::filesystem::create_symlink(entry.path(), assets.path / entry.path().filename());
  std::filesystem::create_directories(assets.path / "scenes");
  std::filesystem::create_symlink(ShippedAssets() / "scenes" / "Showcase.json", assets.path / "scenes" / "Showcase.json");
  const std::string args = " --at 0 --width 32 --height 48 --out '" + (assets.path / "x.png").string() + "' --assets '" +
                           assets.path.string() + "'";
  const CommandResult named = Shell(Binary() + " shot --scene Battle" + args + " 2>&1");
  EXPECT_EQ(named.status, 2) << named.out;
  EXPECT_NE(named.out.find("no scene \"Battle\" in "), std::string::npos) << named.out;
  EXPECT_NE(named.out.find("(the scenes there: Showcase)"), std::string::npos) << named.out;
  // Mesa's driver keeps a few small allocations to the end of the process; they are not ours.
  const CommandResult fallback = Shell("env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 " + Binary() + " shot" + args + " 2>&1");
  if (fallback.status == 1) GTEST_SKIP() << "no OpenGL ES on this machine: " << fallback.out;
  EXPECT_EQ(fallback.status, 0) << fallback.out;
  EXPECT_NE(fallback.out.find("scene Showcase"), std::string::npos) << fallback.out;
}

// --language draws the shot's texts in that language; its boxes keep each text's English too.
TEST(CommandLine, ShotDrawsInTheLanguageGivenAndItsBoxesKeepTheEnglish) {
  TempDir dir;
  const std::filesystem::path boxes = dir.path / "boxes.json";
  const CommandResult r = Shell("env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 " + Binary() +
                                " shot --language de --moment home --at 0.1 --width 108 --height 192 --out '" +
                                (dir.path / "x.png").string() + "' --boxes '" + boxes.string() + "' --assets '" +
                                ShippedAssets().string() + "' 2>&1");
  if (r.status == 1) GTEST_SKIP() << "no OpenGL ES on this machine: " << r.out;
  ASSERT_EQ(r.status, 0) << r.out;
  std::ifstream in(boxes);
  const nlohmann::json j = nlohmann::json::parse(in);
  if (!j.contains("texts")) GTEST_SKIP() << "no font to lay the texts out with";
  bool tap = false;
  for (const auto& t : j["texts"]) {
    if (t["english"] != "TAP TO PLAY") continue;
    tap = true;
    EXPECT_EQ(t["text"], "TIPPEN ZUM SPIELEN");
  }
  EXPECT_TRUE(tap) << j["texts"].dump();
}

// A machine without sound says so in our one line; the sound library's own lines stay out.
TEST(CommandLine, WindowWithoutSoundSaysSoOnceAndRefusesAMistypedScene) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  TempDir dir;
  // xvfb-run -a takes the first free display from its start number, and two started at once can
  // both take the same one: this test starts well away from the replay test's (the default, 99).
  // The window runs from a script that prints its exit status, so that xvfb-run's own status
  // (it reports a failed clean-up of its temporary folder now and then) does not stand for it.
  const auto inXvfb = [&](const std::string& extra) {
    const std::filesystem::path script = dir.path / "window.sh";
    {
      std::ofstream out(script);
      out << "'" << Binary() << "' window --frames 3 --width 96 --height 160 --prefs '" << dir.path.string()
          << "' --assets '" << ShippedAssets().string() << "'" << extra << " 2>&1 >/dev/null\necho \"exit status $?\"\n";
    }
    CommandResult r = Shell("env -u ALSOFT_LOGLEVEL ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -n 140 -s '-screen 0 640x480x24' sh '" +
                            script.string() + "' 2>&1");
    const size_t at = r.out.rfind("exit status ");
    r.status = at == std::string::npos ? -1 : std::atoi(r.out.c_str() + at + 12);
    if (at != std::string::npos) r.out.erase(at);
    return r;
  };
  const CommandResult r = inXvfb("");
  ASSERT_EQ(r.status, 0) << r.out;
  for (const std::string& line : Lines(r.out)) {
    EXPECT_EQ(line.rfind("ALSA lib", 0), std::string::npos) << r.out;
    EXPECT_EQ(line.rfind("battle window: ", 0), 0u) << "a line that is not ours: " << line;
  }
  const CommandResult typo = inXvfb(" --scene Batle");
  EXPECT_EQ(typo.status, 2) << typo.out;
  EXPECT_NE(typo.out.find("battle window: no scene \"Batle\" in "), std::string::npos) << typo.out;
}
#endif

}  // namespace
