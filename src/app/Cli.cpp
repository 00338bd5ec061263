#include "app/Cli.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Bot.h"
#include "app/OutputFile.h"
#include "app/Play.h"
#include "app/Replay.h"
#include "app/Scenario.h"
#include "app/Session.h"
#include "app/render/ShadowList.h"
#ifdef BATTLE_DESKTOP
#include "app/desktop/Shot.h"
#include "app/desktop/Window.h"
#endif
#include "GameModule.h"
#include "battle/TargetRegistry.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/ScratchFolder.h"
#include "platform/StateDump.h"

namespace app {
namespace {

// The first match wins: the environment variable, an assets folder under the current directory,
// the folder fixed at build time, then plain "assets". A variable that is set but empty counts as
// unset.
std::filesystem::path DefaultAssets() {
  if (const char* env = std::getenv("BATTLE_ASSETS"); env && *env) return env;
  // Looks for the scenes subfolder, so a folder that merely happens to be called "assets" does not
  // hide the build's default.
  if (std::filesystem::exists("assets/scenes")) return "assets";
#ifdef BATTLE_DEFAULT_ASSETS
  return BATTLE_DEFAULT_ASSETS;
#else
  return "assets";
#endif
}

// Returns the status as well as printing, so a caller can report and leave in one statement:
// return Fail(...).
int Fail(const std::string& message) {
  std::cerr << "battle: " << message << "\n";
  return 2;
}

// A file name or scene text that is not UTF-8 (a Linux file name may be any bytes) is written with
// U+FFFD in place of the bad bytes rather than failing the whole report.
std::string Text(const Json& j) { return j.dump(2, ' ', false, Json::error_handler_t::replace); }

// "" or what went wrong; standard output is checked too (a closed or full pipe).
std::string WriteJson(const Json& j, const std::string& out) {
  if (out.empty() || out == "-") {
    std::cout << Text(j) << "\n" << std::flush;
    return std::cout ? std::string() : std::string("cannot write to standard output");
  }
  return WriteOutputFile(out, Text(j) + "\n");
}

/// A report for a person, in a handful of lines: what ran, where the game got to, what was dumped,
/// heard and stored, and whether every step passed. The game's log lines are only counted here:
/// warnings and errors were shown as they happened, plain lines are shown with --echo.
void PrintSummary(const Json& report) {
  std::cout << "scenario " << report["scenario"].get<std::string>() << ": scene " << report["scene"].get<std::string>() << ", "
            << report["frames"] << " frames, " << report["time"].get<double>() << " s of game time\n";
  std::cout << "game state reached: "
            << (report["gameState"].is_string() ? report["gameState"].get<std::string>() : std::string("none (no GameController)"))
            << "\n";
  std::cout << "dumps:";
  if (report["dumps"].empty()) std::cout << " none";
  for (size_t i = 0; i < report["dumps"].size(); ++i) {
    const Json& d = report["dumps"][i];
    std::cout << (i ? ", " : " ") << "\"" << d["label"].get<std::string>() << "\" at " << d["state"]["time"].get<double>() << " s";
  }
  std::cout << "\n";
  size_t warnings = 0, errors = 0, plain = 0;
  for (const auto& line : report["log"]) (line["kind"] == "warning" ? warnings : line["kind"] == "error" ? errors : plain)++;
  std::cout << "log: " << warnings << " warnings, " << errors << " errors, " << plain << " plain lines (--echo shows them)\n";
  std::cout << "sounds started: " << report["sounds"].size() << "\n";
  std::cout << "stored:";
  if (report["prefs"].empty()) std::cout << " nothing";
  for (auto it = report["prefs"].begin(); it != report["prefs"].end(); ++it) std::cout << " " << it.key() << "=" << it.value();
  std::cout << "\n";
  if (report.contains("error"))
    std::cout << "failed at " << report["failedStep"].get<std::string>() << ": " << report["error"].get<std::string>() << "\n";
  else
    std::cout << "passed\n";
}

// ---- what every subcommand shares ---------------------------------------------------------------

/// The options of the whole command line, given before or after the subcommand.
struct Common {
  std::string prefs, assets;
  std::string language;  ///< the drawn text's language while the store holds no choice; empty: the platform's
  bool verbose = false;
  bool fullScan = false;  ///< every closest-target query goes through its whole list
  std::filesystem::path Assets() const { return assets.empty() ? DefaultAssets() : std::filesystem::path(assets); }
  /// The player's store file (its name in the folder is the store's own): never a command's output.
  std::filesystem::path StoreFile() const {
    return (prefs.empty() ? engine::DefaultPreferencesFolder() : std::filesystem::path(prefs)) / engine::kPreferencesFileName;
  }
};

/// "" when `file`, given with `option`, may be written (none given counts); else the refusal,
/// found before anything runs so that a refused run writes nothing.
std::string RefusedOutput(const char* option, const std::string& file, const Common& common) {
  if (file.empty()) return {};
  const std::string problem = CheckOutputTarget(file, common.StoreFile());
  return problem.empty() ? problem : std::string(option) + ": " + problem;
}

/// The one check of a scene name given on the command line.
const CLI::Validator kSceneName(
    [](std::string& s) {
      // A CLI11 validator answers with an empty string to accept the value and with the error text
      // to refuse it; the validators below follow the same convention.
      return engine::IsValidSceneName(s) ? std::string() : std::string("not a scene name: letters, digits, '_' and '-'");
    },
    "SCENE");

/// A seed is a whole number from 0 to 2^64 - 1, written in decimal digits (no sign).
const CLI::Validator kSeed(
    [](std::string& s) {
      uint64_t value = 0;
      const char* end = s.data() + s.size();
      const auto [ptr, ec] = std::from_chars(s.data(), end, value);
      // Three separate refusals: no text at all, a failed conversion, and leftover characters.
      // "12x" converts to 12 but stops at the x, so ptr is not end; 18446744073709551616 is one
      // too large and sets ec; "-1" fails because an unsigned conversion takes no sign.
      if (s.empty() || ec != std::errc() || ptr != end)
        return std::string("a seed is a whole number from 0 to 18446744073709551615, got \"" + s + "\"");
      return std::string();
    },
    "UINT64");

/// A frame time in seconds within [lo, hi]; NaN fails every comparison, so it is refused too.
CLI::Validator FrameTime(double lo, double hi) {
  return CLI::Validator(
      [lo, hi](std::string& text) {
        double v = 0;
        try {
          size_t used = 0;
          v = std::stod(text, &used);
          // stod accepts a number followed by other text. "0.02s" uses 4 of its 5 characters, so
          // the value becomes NaN and is refused below.
          if (used != text.size()) v = std::nan("");
        } catch (const std::exception&) {
          // stod throws both for text without a number and for one outside the range of a double,
          // such as "1e999"; either ends in the same refusal.
          v = std::nan("");
        }
        if (v >= lo && v <= hi) return std::string();
        return "expected a frame time in seconds from " + CLI::detail::to_string(lo) + " to " + CLI::detail::to_string(hi) +
               ", not " + text;
      },
      "SECONDS");
}

/// A whole number within [lo, hi], in decimal digits.
CLI::Validator WholeNumber(int64_t lo, int64_t hi) {
  return CLI::Validator(
      [lo, hi](std::string& text) {
        int64_t v = 0;
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, v);
        if (!text.empty() && ec == std::errc() && ptr == end && v >= lo && v <= hi) return std::string();
        return "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not \"" + text + "\"";
      },
      "INT");
}

/// A number of seconds within [lo, hi]; NaN and trailing characters are refused.
CLI::Validator Seconds(double lo, double hi) {
  return CLI::Validator(
      [lo, hi](std::string& text) {
        double v = std::nan("");
        try {
          size_t used = 0;
          v = std::stod(text, &used);
          if (used != text.size()) v = std::nan("");
        } catch (const std::exception&) {
        }
        if (v >= lo && v <= hi) return std::string();
        return "expected a number of seconds from " + CLI::detail::to_string(lo) + " to " + CLI::detail::to_string(hi) +
               ", not \"" + text + "\"";
      },
      "SECONDS");
}

/// One of a few words.
CLI::Validator OneOf(std::vector<std::string> words) {
  std::string list;
  for (size_t i = 0; i < words.size(); ++i) list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
  return CLI::Validator(
      [words, list](std::string& text) {
        for (const std::string& w : words)
          if (w == text) return std::string();
        return "expected " + list + ", not \"" + text + "\"";
      },
      "WORD");
}

/// The command line's parse errors in our words: an unknown command or option by name, an option
/// without its value, a missing argument with what it is for.
std::string InOurWords(const CLI::ParseError& e, const CLI::App& cli) {
  const std::string what = e.what();
  const CLI::App* sub = nullptr;
  for (const CLI::App* s : cli.get_subcommands()) sub = s;  // the one parsed, if any
  const std::string command = sub ? "battle " + sub->get_name() : std::string("battle");
  const std::string name = what.substr(0, what.find(": "));  // CLI11 puts the option's name first
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
    const std::vector<std::string> extras = cli.remaining(true);
    if (extras.empty()) return what;
    const std::string& first = extras.front();
    if (!sub && first.rfind('-', 0) != 0)
      return "no command \"" + first + "\" (the commands: scenario, run, play, window, shot)";
    return (first.rfind('-', 0) == 0 ? "unknown option \"" : "unexpected argument \"") + first + "\" for " + command;
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) && name.rfind('-', 0) == 0) return name + " needs a value";
  if (dynamic_cast<const CLI::ConversionError*>(&e)) {
    const size_t at = what.find("convert: ");
    const size_t eq = what.find(" = ");
    if (at != std::string::npos && eq != std::string::npos && eq > at + 9)
      return what.substr(at + 9, eq - at - 9) + ": cannot use \"" + what.substr(eq + 3) + "\"";
  }
  if (dynamic_cast<const CLI::RequiredError*>(&e)) {
    const std::string missing = what.substr(0, what.find(" is required"));
    const CLI::Option* option = sub ? sub->get_option_no_throw(missing) : nullptr;
    if (option && option->get_positional()) return option->get_description() + " is missing";
    if (option) return missing + " is missing: " + option->get_description();
  }
  return what;
}

/// A subcommand as the dispatcher sees it: its parser, and what runs it once it has been parsed.
struct Command {
  // Owned by the CLI::App it was added to, so it is valid only while that parser lives.
  CLI::App* parser;
  // Returns the status the process ends with. Call it only after parsing, when the arguments it
  // captured have been filled in.
  std::function<int()> run;
};

// ---- battle scenario ----------------------------------------------------------------------------

struct ScenarioArgs {
  std::string file, out;
  bool echo = false, summary = false;
};

int RunScenarioCommand(const ScenarioArgs& a, const Common& common) {
  if (!a.out.empty() && a.out != "-")
    if (const std::string problem = RefuseInputAsOutput(a.out, a.file); !problem.empty()) return Fail("--out: " + problem);
  if (a.out != "-")
    if (const std::string problem = RefusedOutput("--out", a.out, common); !problem.empty()) return Fail(problem);
  Json report;
  std::string failure;
  try {
    const Scenario s = LoadScenario(a.file);
    RunOptions o;
    o.assetsFolder = common.Assets();
    o.prefsFolder = common.prefs;
    o.echoLog = true;  // warnings and errors; plain lines with --echo or --verbose
    if (a.echo) engine::Log::SetEchoPlain(true);
    report = RunScenario(s, o);
  } catch (const ScenarioMismatch& e) {
    std::cerr << "battle: " << e.what() << "\n";
    return 1;  // the replay ran but went another way than its recording
  } catch (const ScenarioFailed& e) {
    // The run got as far as the failing step: its report still goes out, with the error in it.
    report = e.report;
    failure = e.what();
  } catch (const ScenarioError& e) {
    return Fail(e.what());
  }
  if (a.summary) PrintSummary(report);
  if (!a.summary || !a.out.empty())
    if (const std::string problem = WriteJson(report, a.out); !problem.empty()) return Fail("the report: " + problem);
  if (!failure.empty()) return Fail(failure);
  return 0;
}

Command AddScenario(CLI::App& cli, const Common& common) {
  auto* sub = cli.add_subcommand("scenario", "run a scenario file and print its JSON report");
  auto a = std::make_shared<ScenarioArgs>();
  sub->add_flag("--summary", a->summary, "print a summary of a few lines (the JSON report only with --out)");
  sub->add_option("file", a->file, "the scenario file (JSON)")->required();
  sub->add_option("--out", a->out, "write the report here instead of standard output");
  sub->add_flag("--echo", a->echo, "also print the game's plain log lines to standard error while it runs");
  return {sub, [a, &common] { return RunScenarioCommand(*a, common); }};
}

// ---- battle run ---------------------------------------------------------------------------------

struct RunArgs {
  // The defaults make 100 frames of 0.02 s, which is 2 seconds of game time.
  std::string scene = "Battle", dumpFile;
  int64_t frames = 100;
  double dt = 0.02;
  uint64_t seed = 1;
  bool tap = false;
};

int RunSceneCommand(const RunArgs& a, const Common& common) {
  if (a.dumpFile != "-")
    if (const std::string problem = RefusedOutput("--dump", a.dumpFile, common); !problem.empty()) return Fail(problem);
  engine::EngineDef def;
  def.assetsFolder = common.Assets();
  if (!common.prefs.empty()) def.prefsFolder = common.prefs;
  def.fixedDeltaTime = a.dt;
  def.seed = a.seed;
  engine::Engine eng(def);
  try {
    eng.LoadScene(a.scene);
  } catch (const engine::SceneError& e) {
    return Fail(e.what());
  }
  int64_t frames = a.frames;
  if (a.tap) {
    eng.Step();  // every component starts on the first frame; then the tap lands
    frames = std::max<int64_t>(0, frames - 1);
    engine::GameObject* ui = eng.ActiveScene().FindByName("UIManager");
    if (!ui || ui->SendMessage("TapToPlay") == 0) return Fail("--tap: scene \"" + a.scene + "\" has no UIManager to tap");
  }
  eng.RunFrames(frames);
  size_t objects = 0;
  eng.ActiveScene().ForEach([&](engine::GameObject&) { ++objects; });
  std::cout << "scene " << eng.ActiveSceneName() << ": " << eng.FrameCount() << " frames, " << eng.Time()
            << " s of game time, " << objects << " objects\n";
  if (!a.tap && PhaseOf(eng) == GamePhase::Home) std::cout << "still on the home screen (--tap starts the battle)\n";
  if (!a.dumpFile.empty())
    if (const std::string problem = WriteJson(engine::DumpState(eng), a.dumpFile); !problem.empty()) return Fail(problem);
  return 0;
}

Command AddRun(CLI::App& cli, const Common& common) {
  auto* sub = cli.add_subcommand("run", "run a scene headless for a number of frames");
  auto a = std::make_shared<RunArgs>();
  sub->add_option("--scene", a->scene, "scene name")->check(kSceneName);
  sub->add_option("--frames", a->frames, "frames to run (at most " + std::to_string(kMaxFrames) + ")")
      ->check(WholeNumber(0, kMaxFrames));
  sub->add_option("--dt", a->dt, "seconds per frame")->check(FrameTime(engine::Engine::kMinFrameTime, engine::Engine::kMaxFrameTime));
  sub->add_option("--seed", a->seed, "random seed")->check(kSeed);
  sub->add_flag("--tap", a->tap, "tap to play after the first frame (otherwise the battle waits on its home screen)");
  sub->add_option("--dump", a->dumpFile, "write the final state dump (JSON) to this file");
  return {sub, [a, &common] { return RunSceneCommand(*a, common); }};
}

// ---- battle play --------------------------------------------------------------------------------

#ifdef BATTLE_DESKTOP
/// A scene named on the command line is played or refused; only the default one, left unnamed,
/// gives way to the fallback when its file is missing. The text is drawn in the language given,
/// else in a window the desktop's, else (a shot) in English.
SessionOptions SessionFor(const Common& common, const std::string& scene, bool sceneGiven, bool window = false) {
  SessionOptions s;
  s.engine.assetsFolder = common.Assets();
  s.engine.prefsFolder = common.prefs;
  if (const std::string language = !common.language.empty() ? common.language : window ? DesktopLanguage() : "";
      !language.empty())
    s.engine.settings[kLanguageSetting] = language;
  s.scene = scene;
  if (sceneGiven) s.fallbackScene.clear();
  return s;
}
#endif

struct PlayArgs {
  PlayOptions play;
  bool headless = false, noBot = false, noShop = false;
  std::string botSkill = "expert";
  std::string record;
};

int RunPlayCommand(PlayArgs a, const Common& common) {
  if (const std::string problem = RefusedOutput("--record", a.record, common); !problem.empty()) return Fail(problem);
  a.play.bot = !a.noBot;
  a.play.skill = *BotSkillNamed(a.botSkill);
  a.play.shop = !a.noShop;
  a.play.record = a.record;
  a.play.assetsFolder = common.Assets();
  a.play.prefsFolder = common.prefs;
#ifdef BATTLE_DESKTOP
  if (!a.headless && DisplayAvailable()) {
    // Headless play refuses a scene without a battle when it loads; the window is told to refuse
    // it too, before it opens. The look is taken on a scratch store: nothing the player keeps.
    try {
      engine::EngineDef def;
      def.assetsFolder = a.play.assetsFolder;
      const engine::ScratchFolder look("battle-look");
      def.prefsFolder = look.path;
      engine::Engine eng(def);
      eng.LoadScene(a.play.scene);
      RequireBattle(eng, a.play.scene);
    } catch (const engine::SceneError& e) {
      return Fail(e.what());
    }
    // A display: the person plays in the window, on the real store (the bot's options do not apply there).
    WindowOptions w;
    w.session = SessionFor(common, a.play.scene, /*sceneGiven=*/true, /*window=*/true);  // the fallback has no battle to play
    w.record = a.record;
    // Status 1 means no window could be opened: play headless instead.
    if (const int status = RunWindow(w); status != 1) return status;
    std::cerr << "battle: no window could be opened; playing headless\n";
  }
#endif
  // Automatic play never touches the player's own progress unless asked to: a scratch store.
  std::optional<engine::ScratchFolder> scratch;
  if (a.play.prefsFolder.empty()) {
    scratch.emplace("battle-play");
    a.play.prefsFolder = scratch->path;
  }
  return RunPlay(a.play);
}

Command AddPlay(CLI::App& cli, const Common& common) {
  auto* sub = cli.add_subcommand("play", "play levels of the battle (headless with the automatic player)");
  auto a = std::make_shared<PlayArgs>();
  sub->add_flag("--headless", a->headless, "no window: play in the terminal");
  sub->add_option("--levels", a->play.levels, "levels to finish before stopping")->check(WholeNumber(1, 100000));
  sub->add_option("--seed", a->play.seed, "random seed")->check(kSeed);
  sub->add_option("--dt", a->play.dt, "seconds per frame")->check(FrameTime(0.001, 0.1));
  sub->add_flag("--no-bot", a->noBot, "nobody plays: the army must break through");
  sub->add_option("--bot", a->botSkill, "how the automatic player plays: expert or novice")->check([](const std::string& s) {
    return BotSkillNamed(s) ? std::string() : std::string("not a player: expert or novice");
  });
  sub->add_flag("--no-shop", a->noShop,
                "the automatic player never opens the shop: it buys no upgrade and plays otherwise as it does");
  sub->add_flag("--next-after-loss", a->play.nextAfterLoss,
                "go on to the next level after a loss too: each level is played once (the difficulty curve)");
  sub->add_flag("--json", a->play.json, "JSON lines for machines");
  sub->add_option("--record", a->record, "write the battle's replay (a scenario) to this file");
  sub->add_option("--scene", a->play.scene, "scene name")->check(kSceneName);
  return {sub, [a, &common] { return RunPlayCommand(*a, common); }};
}

// ---- battle window and battle shot --------------------------------------------------------------

#ifdef BATTLE_DESKTOP
/// The automatic player as a front end's per-frame hook; it starts on the first frame it sees.
std::function<void(engine::Engine&)> BotEveryFrame(BotSkill skill = BotSkill::Expert) {
  auto bot = std::make_shared<std::unique_ptr<Bot>>();
  return [bot, skill](engine::Engine& e) {
    if (!*bot) *bot = std::make_unique<Bot>(e, e.Def().seed, true, skill);
    (*bot)->BeforeFrame();
  };
}
#else
int NoDesktop() { return Fail("this build has no window or GL renderer (configure with -DBATTLE_DESKTOP=ON)"); }
#endif

// The window's and the shot's --shadows.
constexpr const char* kShadowsHelp =
    "the sun's shadows: 'auto' (soft where the renderer affords them, else blob discs), 'soft' or 'blobs'";
[[maybe_unused]] render::ShadowMode ShadowModeNamed(const std::string& name) {
  if (name == "soft") return render::ShadowMode::Soft;
  if (name == "blobs") return render::ShadowMode::Blobs;
  return render::ShadowMode::Auto;
}

struct WindowArgs {
  std::string scene = "Battle", screenshot, record, replay;
  int64_t frames = -1;
  double seconds = -1;
  bool sceneGiven = false, tap = false, stats = false, bot = false;
  int32_t width = 540, height = 960;
  std::string shadows = "auto";
};

int RunWindowCommand(const WindowArgs& a, const Common& common) {
#ifdef BATTLE_DESKTOP
  for (const auto& [option, file] : {std::pair{"--record", &a.record}, std::pair{"--screenshot", &a.screenshot}})
    if (const std::string problem = RefusedOutput(option, *file, common); !problem.empty()) return Fail(problem);
  WindowOptions w;
  w.session = SessionFor(common, a.scene, a.sceneGiven, /*window=*/true);
  w.frames = a.frames;
  w.seconds = a.seconds;
  w.tapToPlay = a.tap;
  w.printStats = a.stats;
  w.screenshot = a.screenshot;
  w.width = a.width;
  w.height = a.height;
  w.shadows = ShadowModeNamed(a.shadows);
  w.record = a.record;
  w.replay = a.replay;
  if (a.bot) w.everyFrame = BotEveryFrame();
  return RunWindow(w);
#else
  (void)a;
  (void)common;
  return NoDesktop();
#endif
}

Command AddWindow(CLI::App& cli, const Common& common) {
  auto* sub = cli.add_subcommand("window", "play in a window (the mouse is the finger)");
  auto a = std::make_shared<WindowArgs>();
  CLI::Option* scene =
      sub->add_option("--scene", a->scene, "scene name (without it, a missing Battle falls back to Showcase)")->check(kSceneName);
  sub->add_option("--frames", a->frames, "close after this many frames (at most " + std::to_string(kMaxFrames) + ")")
      ->check(WholeNumber(1, kMaxFrames));
  sub->add_option("--seconds", a->seconds, "close after this many seconds of play (the sound check's capture)")
      ->check(CLI::Range(0.1, 3600.0));
  sub->add_flag("--tap", a->tap, "start the battle at once (tap to play)");
  sub->add_flag("--stats", a->stats, "print frame-rate figures at the end");
  sub->add_option("--record", a->record, "write the battle's replay (a scenario) to this file when the window closes");
  sub->add_option("--replay", a->replay, "show a recorded replay (a scenario file) at real speed");
  sub->add_flag("--bot", a->bot, "the automatic player plays in the window");
  sub->add_option("--screenshot", a->screenshot, "with --frames: write the last frame to this PNG");
  sub->add_option("--width", a->width, "window width")->check(WholeNumber(64, 8192));
  sub->add_option("--height", a->height, "window height")->check(WholeNumber(64, 8192));
  sub->add_option("--shadows", a->shadows, kShadowsHelp)->check(OneOf({"auto", "soft", "blobs"}));
  return {sub, [a, scene, &common] {
            a->sceneGiven = scene->count() > 0;
            return RunWindowCommand(*a, common);
          }};
}

struct ShotArgs {
  std::string scene = "Battle", out, moment, boxes, bot = "expert", shadows = "soft";
  std::vector<std::string> presses;
  int32_t level = 0, width = 720, height = 1280;
  double at = 3, after = 0;
  bool sceneGiven = false, noBot = false;
};

int RunShotCommand(const ShotArgs& a, const Common& common) {
#ifdef BATTLE_DESKTOP
  for (const auto& [option, file] : {std::pair{"--out", &a.out}, std::pair{"--boxes", &a.boxes}})
    if (const std::string problem = RefusedOutput(option, *file, common); !problem.empty()) return Fail(problem);
  ShotOptions o;
  o.session = SessionFor(common, a.scene, a.sceneGiven);
  std::optional<engine::ScratchFolder> scratch;
  if (common.prefs.empty()) {
    // A shot never touches the player's own progress: it plays on a scratch store.
    scratch.emplace("battle-shot");
    o.session.engine.prefsFolder = scratch->path;
  }
  o.out = a.out;
  // The battle in the picture is played by the automatic player, unless nobody is to play.
  if (!a.noBot) o.everyFrame = BotEveryFrame(*BotSkillNamed(a.bot));
  o.level = a.level;
  o.at = a.at;
  o.moment = a.moment;
  o.presses = a.presses;
  o.after = a.after;
  o.boxes = a.boxes;
  o.width = a.width;
  o.height = a.height;
  o.shadows = ShadowModeNamed(a.shadows);
  return RunShot(o);
#else
  (void)a;
  (void)common;
  return NoDesktop();
#endif
}

Command AddShot(CLI::App& cli, const Common& common) {
  auto* sub = cli.add_subcommand("shot", "render one frame of a battle to a PNG, without a display");
  auto a = std::make_shared<ShotArgs>();
  sub->add_option("--out", a->out, "the PNG to write")->required();
  CLI::Option* scene =
      sub->add_option("--scene", a->scene, "scene name (without it, a missing Battle falls back to Showcase)")->check(kSceneName);
  sub->add_option("--level", a->level, "play this level (1 and up)")->check(WholeNumber(1, 1000000));
  sub->add_option("--at", a->at, "seconds after tap to play")->check(Seconds(0, 3600));
  sub->add_option("--width", a->width, "pixels")->check(WholeNumber(16, 8192));
  sub->add_option("--height", a->height, "pixels")->check(WholeNumber(16, 8192));
  sub->add_option("--moment", a->moment,
                  "instead of --at: 'clash' (the first hit), 'end' (the end screen) or 'home' (the home screen, "
                  "--at seconds after the scene loads, without tapping to play)")
      ->check(OneOf({"clash", "end", "home"}));
  sub->add_option("--press", a->presses, "then press this control through the UI (a name or path; may be given again)")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  sub->add_option("--after", a->after, "then play this many seconds more before the picture")->check(Seconds(0, 3600));
  sub->add_option("--bot", a->bot, "who plays the battle in the picture: expert (the default) or novice")
      ->check(OneOf({"expert", "novice"}));
  sub->add_flag("--no-bot", a->noBot, "nobody plays the battle (the army breaks through: the fail screen at --moment end)");
  sub->add_option("--boxes", a->boxes, "also write where every unit and UI control is drawn, as JSON");
  sub->add_option("--shadows", a->shadows, std::string(kShadowsHelp) + " (soft unless given: a picture is drawn once)")
      ->check(OneOf({"auto", "soft", "blobs"}));
  return {sub, [a, scene, &common] {
            a->sceneGiven = scene->count() > 0;
            return RunShotCommand(*a, common);
          }};
}

}  // namespace

int RunCli(int argc, char** argv) {
  game::RegisterGameTypes();
  CLI::App cli{"battle: a 3D battle game for touch screens, with a headless runner"};
  // An option given twice takes its last value, so a script's defaults can be overridden by
  // arguments passed on after them.
  cli.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  Common common;
  cli.add_option("--prefs", common.prefs, "folder of the stored preferences (default: $BATTLE_PREFS_DIR or a per-user folder)");
  cli.add_option("--assets", common.assets, "folder with scenes and templates");
  cli.add_option("--language", common.language,
                 "the language the text is drawn in while the store holds no choice of the player's (" + LanguageCodes() +
                     "; by default English, in a window the desktop's)")
      ->check(CLI::Validator([](std::string& s) { return LanguageProblem(s); }, "CODE"));
  cli.add_flag("--verbose", common.verbose, "also print the game's plain log lines (warnings and errors always show)");
  cli.add_flag("--full-scan", common.fullScan,
               "every sensor's closest-target query goes through its whole list of targets in one pass, without the "
               "strips across the field it keeps for lists of 128 targets or more (the same battle)");

  const Command commands[] = {AddScenario(cli, common), AddRun(cli, common), AddPlay(cli, common),
                              AddWindow(cli, common), AddShot(cli, common)};
  for (const Command& c : commands) c.parser->fallthrough();  // common options may come after the subcommand
  cli.require_subcommand(0, 1);  // none is refused below, after an unknown argument has been named
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return cli.exit(e);
    const CLI::App* sub = nullptr;
    for (const CLI::App* s : cli.get_subcommands()) sub = s;
    std::cerr << "battle: " << InOurWords(e, cli) << "\n"
              << (sub ? "run 'battle " + sub->get_name() + " --help' for its options\n" : "run 'battle --help' for the commands\n");
    return 2;
  }
  engine::Log::SetEchoPlain(common.verbose);
  game::SetTargetScan(common.fullScan ? game::TargetScan::FullPass : game::TargetScan::Strips);
  for (const Command& c : commands)
    if (c.parser->parsed()) {
      try {
        return c.run();
      } catch (const std::runtime_error& e) {  // e.g. no temporary folder for a scratch store
        return Fail(e.what());
      } catch (const Json::exception& e) {
        // JSON built from outside text (a file name that is not UTF-8): said without the library's tag.
        const std::string what = e.what();
        const size_t tag = what.rfind("] ");
        return Fail("cannot write JSON: " + (tag == std::string::npos ? what : what.substr(tag + 2)));
      }
    }
  return Fail("a subcommand is required: scenario, run, play, window or shot (run 'battle --help')");
}

}  // namespace app
