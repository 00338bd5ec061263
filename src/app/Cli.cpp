#include "app/Cli.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>

#include "app/Bot.h"
#include "app/OutputFile.h"
#include "app/Play.h"
#include "app/Replay.h"
#include "app/Scenario.h"
#include "app/Session.h"
#ifdef BATTLE_DESKTOP
#include "app/desktop/Shot.h"
#include "app/desktop/Window.h"
#endif
#include "GameModule.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ScratchFolder.h"
#include "platform/StateDump.h"

namespace app {
namespace {

std::filesystem::path DefaultAssets() {
  if (const char* env = std::getenv("BATTLE_ASSETS"); env && *env) return env;
  if (std::filesystem::exists("assets/scenes")) return "assets";
#ifdef BATTLE_DEFAULT_ASSETS
  return BATTLE_DEFAULT_ASSETS;
#else
  return "assets";
#endif
}

// A frame time in seconds within [lo, hi]; NaN fails every comparison, so it is refused too.
CLI::Validator FrameTime(double lo, double hi) {
  return CLI::Validator(
      [lo, hi](std::string& text) {
        double v = 0;
        try {
          size_t used = 0;
          v = std::stod(text, &used);
          if (used != text.size()) v = std::nan("");
        } catch (const std::exception&) {
          v = std::nan("");
        }
        if (v >= lo && v <= hi) return std::string();
        return "expected a frame time in seconds from " + CLI::detail::to_string(lo) + " to " + CLI::detail::to_string(hi) +
               ", not " + text;
      },
      "SECONDS");
}

int Fail(const std::string& message) {
  std::cerr << "battle: " << message << "\n";
  return 2;
}

// "" or what went wrong; standard output is checked too (a closed or full pipe).
std::string WriteJson(const Json& j, const std::string& out) {
  if (out.empty() || out == "-") {
    std::cout << j.dump(2) << "\n" << std::flush;
    return std::cout ? std::string() : std::string("cannot write to standard output");
  }
  return WriteOutputFile(out, j.dump(2) + "\n");
}

/// A report for a person: what was logged, then each dump as one line per component.
void PrintSummary(const Json& report) {
  std::cout << "scene " << report["scene"].get<std::string>() << ": " << report["frames"] << " frames, "
            << report["time"].get<double>() << " s of game time\n";
  for (const auto& line : report["log"])
    std::cout << "  [frame " << line["frame"] << "] " << (line["kind"] == "log" ? "" : line["kind"].get<std::string>() + ": ")
              << line["text"].get<std::string>() << "\n";
  for (const auto& d : report["dumps"]) {
    std::cout << "state \"" << d["label"].get<std::string>() << "\" at " << d["state"]["time"].get<double>() << " s:\n";
    for (const auto& o : d["state"]["objects"]) {
      for (const auto& c : o["components"]) {
        std::string fields;
        for (auto it = c.begin(); it != c.end(); ++it) {
          if (it.key() == "type" || it.key() == "enabled") continue;
          const Json& v = it.value();
          if (v.is_null() || (v.is_array() && v.empty()) || (v.is_object() && v.empty())) continue;
          fields += (fields.empty() ? "" : ", ") + it.key() + "=" + (v.is_string() ? v.get<std::string>() : engine::Show(v));
        }
        std::cout << "  " << o["path"].get<std::string>() << " " << c["type"].get<std::string>() << " {" << fields << "}\n";
      }
    }
  }
  std::cout << "stored:";
  for (auto it = report["prefs"].begin(); it != report["prefs"].end(); ++it) std::cout << " " << it.key() << "=" << it.value();
  std::cout << "\n";
}

int RunScenarioCommand(const std::string& file, const std::string& prefs, const std::string& assets,
                       const std::string& out, bool echo, bool summary) {
  if (!out.empty() && out != "-")
    if (const std::string problem = RefuseInputAsOutput(out, file); !problem.empty()) return Fail("--out: " + problem);
  try {
    const Scenario s = LoadScenario(file);
    RunOptions o;
    o.assetsFolder = assets.empty() ? DefaultAssets() : std::filesystem::path(assets);
    o.prefsFolder = prefs;
    o.echoLog = echo;
    const Json report = RunScenario(s, o);
    if (summary) PrintSummary(report);
    if (!summary || !out.empty())
      if (const std::string problem = WriteJson(report, out); !problem.empty()) return Fail("the report: " + problem);
    return 0;
  } catch (const ScenarioMismatch& e) {
    std::cerr << "battle: " << e.what() << "\n";
    return 1;  // the replay ran but went another way than its recording
  } catch (const ScenarioError& e) {
    return Fail(e.what());
  }
}

int RunSceneCommand(const std::string& scene, int64_t frames, double dt, const std::string& prefs,
                    const std::string& assets, const std::string& dumpFile, uint64_t seed) {
  engine::EngineDef def;
  def.assetsFolder = assets.empty() ? DefaultAssets() : std::filesystem::path(assets);
  if (!prefs.empty()) def.prefsFolder = prefs;
  def.fixedDeltaTime = dt;
  def.seed = seed;
  engine::Engine eng(def);
  try {
    eng.LoadScene(scene);
  } catch (const engine::SceneError& e) {
    return Fail(e.what());
  }
  eng.RunFrames(frames);
  size_t objects = 0;
  eng.ActiveScene().ForEach([&](engine::GameObject&) { ++objects; });
  std::cout << "scene " << eng.ActiveSceneName() << ": " << eng.FrameCount() << " frames, " << eng.Time()
            << " s of game time, " << objects << " objects\n";
  if (!dumpFile.empty())
    if (const std::string problem = WriteJson(engine::DumpState(eng), dumpFile); !problem.empty()) return Fail(problem);
  return 0;
}

}  // namespace

int RunCli(int argc, char** argv) {
  game::RegisterGameTypes();
  CLI::App cli{"battle: a 3D battle game for touch screens, with a headless runner"};
  cli.require_subcommand(1);
  std::string prefs, assets;
  cli.add_option("--prefs", prefs, "folder of the stored preferences (default: $BATTLE_PREFS_DIR or a per-user folder)");
  cli.add_option("--assets", assets, "folder with scenes and templates");

  auto* scenario = cli.add_subcommand("scenario", "run a scenario file and print its JSON report");
  std::string scenarioFile, out;
  bool echo = false, summary = false;
  scenario->add_flag("--summary", summary, "print a short text summary (the JSON report only with --out)");
  scenario->add_option("file", scenarioFile, "the scenario (JSON)")->required();
  scenario->add_option("--out", out, "write the report here instead of standard output");
  scenario->add_flag("--echo", echo, "also print the game's log to standard error while it runs");

  auto* run = cli.add_subcommand("run", "run a scene headless for a number of frames");
  std::string scene = "Battle", dumpFile;
  int64_t frames = 100;
  double dt = 0.02;
  uint64_t seed = 1;
  run->add_option("--scene", scene, "scene name")->check([](const std::string& s) {
    return engine::IsValidSceneName(s) ? std::string() : std::string("not a scene name: letters, digits, '_' and '-'");
  });
  run->add_option("--frames", frames, "frames to run")->check(CLI::Range(int64_t{0}, int64_t{100000000}));
  run->add_option("--dt", dt, "seconds per frame")->check(FrameTime(engine::Engine::kMinFrameTime, engine::Engine::kMaxFrameTime));
  run->add_option("--seed", seed, "random seed");
  run->add_option("--dump", dumpFile, "write the final state dump (JSON) to this file");

  auto* play = cli.add_subcommand("play", "play levels of the battle (headless with the automatic player)");
  PlayOptions playOptions;
  bool headless = false, noBot = false;
  play->add_flag("--headless", headless, "no window: play in the terminal");
  play->add_option("--levels", playOptions.levels, "levels to finish before stopping")->check(CLI::Range(1, 100000));
  play->add_option("--seed", playOptions.seed, "random seed");
  play->add_option("--dt", playOptions.dt, "seconds per frame")->check(FrameTime(0.001, 0.1));
  play->add_flag("--no-bot", noBot, "nobody plays: the army must break through");
  std::string botSkill = "expert";
  play->add_option("--bot", botSkill, "how the automatic player plays: expert or novice")
      ->check([](const std::string& s) {
        return BotSkillNamed(s) ? std::string() : std::string("not a player: expert or novice");
      });
  play->add_flag("--next-after-loss", playOptions.nextAfterLoss,
                 "go on to the next level after a loss too: each level is played once (the difficulty curve)");
  play->add_flag("--json", playOptions.json, "JSON lines for machines");
  std::string playRecord;
  play->add_option("--record", playRecord, "write the battle's replay (a scenario) to this file");
  play->add_option("--scene", playOptions.scene, "scene name")->check([](const std::string& s) {
    return engine::IsValidSceneName(s) ? std::string() : std::string("not a scene name: letters, digits, '_' and '-'");
  });
  play->fallthrough();
  const auto sceneName = [](const std::string& s) {
    return engine::IsValidSceneName(s) ? std::string() : std::string("not a scene name: letters, digits, '_' and '-'");
  };
  auto* window = cli.add_subcommand("window", "play in a window (the mouse is the finger)");
  std::string windowScene = "Battle";
  int64_t windowFrames = -1;
  bool windowTap = false, windowStats = false;
  window->add_option("--scene", windowScene, "scene name (a missing Battle falls back to Showcase)")->check(sceneName);
  window->add_option("--frames", windowFrames, "close after this many frames")->check(CLI::Range(int64_t{1}, int64_t{100000000}));
  window->add_flag("--tap", windowTap, "start the battle at once (tap to play)");
  window->add_flag("--stats", windowStats, "print frame-rate figures at the end");
  std::string windowRecord, windowReplay;
  bool windowBot = false;
  window->add_option("--record", windowRecord, "write the battle's replay (a scenario) to this file when the window closes");
  window->add_option("--replay", windowReplay, "show a recorded replay (a scenario file) at real speed");
  window->add_flag("--bot", windowBot, "the automatic player plays in the window");
  int32_t windowWidth = 540, windowHeight = 960;
  std::string windowShot;
  window->add_option("--screenshot", windowShot, "with --frames: write the last frame to this PNG");
  window->add_option("--width", windowWidth, "window width")->check(CLI::Range(64, 8192));
  window->add_option("--height", windowHeight, "window height")->check(CLI::Range(64, 8192));

  auto* shot = cli.add_subcommand("shot", "render one frame of a battle to a PNG, without a display");
  std::string shotScene = "Battle", shotOut;
  int32_t shotLevel = 0, shotWidth = 720, shotHeight = 1280;
  double shotAt = 3;
  shot->add_option("--out", shotOut, "the PNG to write")->required();
  shot->add_option("--scene", shotScene, "scene name (a missing Battle falls back to Showcase)")->check(sceneName);
  shot->add_option("--level", shotLevel, "play this level (1 and up)")->check(CLI::Range(1, 1000000));
  shot->add_option("--at", shotAt, "seconds after tap to play")->check(CLI::Range(0.0, 3600.0));
  shot->add_option("--width", shotWidth, "pixels")->check(CLI::Range(16, 8192));
  shot->add_option("--height", shotHeight, "pixels")->check(CLI::Range(16, 8192));
  std::string shotMoment, shotBoxes;
  shot->add_option("--moment", shotMoment, "instead of --at: 'clash' (the first hit) or 'end' (the end screen)")
      ->check(CLI::IsMember({"clash", "end"}));
  shot->add_option("--boxes", shotBoxes, "also write where every unit and UI control is drawn, as JSON");

  // Common options may come after the subcommand too.
  scenario->fallthrough();
  run->fallthrough();
  window->fallthrough();
  shot->fallthrough();
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return cli.exit(e);
    std::cerr << "battle: " << e.what() << "\n" << "run 'battle --help' for the commands\n";
    return 2;
  }
  // Options given before or after the subcommand both count.
  if (scenario->parsed()) return RunScenarioCommand(scenarioFile, prefs, assets, out, echo, summary);
  if (run->parsed()) return RunSceneCommand(scene, frames, dt, prefs, assets, dumpFile, seed);
  if (play->parsed()) {
    playOptions.bot = !noBot;
    playOptions.skill = *BotSkillNamed(botSkill);
    playOptions.assetsFolder = assets.empty() ? DefaultAssets() : std::filesystem::path(assets);
    playOptions.prefsFolder = prefs;
    playOptions.record = playRecord;
#ifdef BATTLE_DESKTOP
    if (!headless && DisplayAvailable()) {
      // A display: the person plays in the window (the bot's options do not apply there).
      WindowOptions w;
      w.session.assetsFolder = playOptions.assetsFolder;
      w.session.prefsFolder = prefs;
      w.session.scene = playOptions.scene;
      w.record = playRecord;
      // Status 1 means no window could be opened: play headless instead.
      if (const int status = RunWindow(w); status != 1) return status;
      std::cerr << "battle: no window could be opened; playing headless\n";
    }
#endif
    return RunPlay(playOptions);
  }
  if (window->parsed() || shot->parsed()) {
    SessionOptions session;
    session.assetsFolder = assets.empty() ? DefaultAssets() : std::filesystem::path(assets);
    session.prefsFolder = prefs;
#ifdef BATTLE_DESKTOP
    if (window->parsed()) {
      WindowOptions w;
      w.session = session;
      w.session.scene = windowScene;
      w.frames = windowFrames;
      w.tapToPlay = windowTap;
      w.printStats = windowStats;
      w.screenshot = windowShot;
      w.width = windowWidth;
      w.height = windowHeight;
      w.record = windowRecord;
      w.replay = windowReplay;
      if (windowBot) {
        auto bot = std::make_shared<std::unique_ptr<Bot>>();
        w.everyFrame = [bot](engine::Engine& e) {
          if (!*bot) *bot = std::make_unique<Bot>(e, e.Def().seed);
          (*bot)->BeforeFrame();
        };
      }
      return RunWindow(w);
    }
    ShotOptions o;
    o.session = session;
    o.session.scene = shotScene;
    std::optional<engine::ScratchFolder> scratch;
    if (prefs.empty()) {
      // A shot never touches the player's own progress: it plays on a scratch store.
      scratch.emplace("battle-shot");
      o.session.prefsFolder = scratch->path;
    }
    o.out = shotOut;
    engine::Log::SetEcho(false);  // the game's own log lines say nothing about the picture
    // The battle in the picture is played by the automatic player.
    auto bot = std::make_shared<std::unique_ptr<Bot>>();
    o.everyFrame = [bot](engine::Engine& e) {
      if (!*bot) *bot = std::make_unique<Bot>(e, e.Def().seed);
      (*bot)->BeforeFrame();
    };
    o.level = shotLevel;
    o.at = shotAt;
    o.moment = shotMoment;
    o.boxes = shotBoxes;
    o.width = shotWidth;
    o.height = shotHeight;
    const int status = RunShot(o);
    if (prefs.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(o.session.prefsFolder, ec);
    }
    return status;
#else
    return Fail("this build has no window or GL renderer (configure with -DBATTLE_DESKTOP=ON)");
#endif
  }
  return 2;
}

}  // namespace app
