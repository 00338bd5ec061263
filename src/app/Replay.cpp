/*
 * Records a battle as a JSON replay and checks a later run against it. Recorder hooks into the
 * engine's frames: it turns input into steps, folds uneventful frames into a count and takes a
 * digest about once per second of game time. For playback, the Check functions validate a step's
 * arguments and the Run functions carry it out, while DigestWatch compares digests at the recorded
 * frames and RunExpect compares the end. Recording and playback share the digest functions, so
 * changing what they hash makes existing recordings mismatch.
 */
#include "app/Replay.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>

#include "app/OutputFile.h"
#include "flow/GameController.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/StateDump.h"

namespace app {
namespace {

using engine::Json;

// Throws on the first failed rule, so the lines after a Require may rely on what it tested, such
// as the type of a value.
void Require(bool ok, const std::string& problem) {
  if (!ok) throw engine::FieldError(problem);
}

// FNV-1a, 64 bits: small, the same on every platform, and enough to tell two battles apart.
struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void Add(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
      // Each byte is mixed in before the multiply, so the order of the data counts as well as its
      // content.
      h ^= p[i];
      h *= 1099511628211ull;
    }
  }
  void Add(const std::string& s) { Add(s.data(), s.size()); }
  // Hashes the bit pattern, not a rounded text: the smallest difference between two floats changes
  // the digest, and 0.0 and -0.0 count as different.
  void Add(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    Add(&bits, sizeof bits);
  }
};

std::string Hex(uint64_t v) {
  // Filled from the last digit back, four bits at a time, with leading zeros kept: 255 gives
  // fourteen zeros and "ff". The fixed 16 digits are what IsDigest asks for.
  char out[17];
  for (int i = 15; i >= 0; --i) {
    out[i] = "0123456789abcdef"[v & 15];
    v >>= 4;
  }
  out[16] = 0;
  return out;
}

bool IsDigest(const Json& v) {
  if (!v.is_string()) return false;
  const std::string s = v.get<std::string>();
  // isxdigit also accepts capitals, hence the second test: digests are compared as text, and Hex
  // writes lower case. The casts matter because a negative char is not a valid argument to these
  // functions.
  return s.size() == 16 && std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) && !std::isupper(static_cast<unsigned char>(c)); });
}

// The shortest decimal that reads back as the same float, held as the double it parses to: the
// file stays small and a replay puts the finger on the very same point.
double Compact(float f) {
  char text[32];
  // Nine significant digits are enough for any float, and often six will do: 0.1f is found at once
  // as 0.1. NaN never equals itself, so it falls through to the plain conversion below.
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(f));
    const double d = std::strtod(text, nullptr);
    if (static_cast<float>(d) == f) return d;
  }
  return static_cast<double>(f);
}

Json Point(engine::Vec2 p) { return Json::array({Compact(p.x), Compact(p.y)}); }

// The key step's name for a key code, or "" when a key step cannot say it.
std::string KeyName(int32_t code) {
  if (code == static_cast<int32_t>(engine::KeyCode::Space)) return "Space";
  if (code == static_cast<int32_t>(engine::KeyCode::Escape)) return "Escape";
  // Letter codes are lower case and their names upper case, so 'a' becomes "A"; digits pass
  // through unchanged.
  if ((code >= 'a' && code <= 'z') || (code >= '0' && code <= '9')) return std::string(1, static_cast<char>(std::toupper(code)));
  return "";
}

// Whole values are written without a fraction, such as "1080"; others get nine significant digits,
// which read back as the same float.
std::string SettingText(float v) {
  if (v == std::floor(v) && std::abs(v) < 1e9f) return std::to_string(static_cast<int64_t>(v));
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

}  // namespace

// The thorough digest, over the whole state dump, taken for the end of a recording and of its
// replay. Objects are hashed in the order ForEach visits them, so that order has to be the same in
// both runs.
std::string StateDigest(engine::Engine& eng) {
  Fnv f;
  f.Add(engine::DumpState(eng).dump());
  // The dump holds world positions; rotations and scales steer what comes next, so they count too.
  if (eng.HasScene())
    eng.ActiveScene().ForEach([&](engine::GameObject& g) {
      const engine::Quat q = g.Rotation();
      for (float c : {q.x, q.y, q.z, q.w}) f.Add(c);
      const engine::Vec3 s = g.LocalScale();
      for (float c : {s.x, s.y, s.z}) f.Add(c);
    });
  return Hex(f.h);
}

// The lighter digest for use during play: frame number, scene, and each object's name, active
// flags, position and rotation. It leaves out scale and the state dump, so a difference only there
// shows up in the final digest.
std::string CheckpointDigest(engine::Engine& eng) {
  Fnv f;
  f.Add(std::to_string(eng.FrameCount()) + " " + eng.ActiveSceneName());
  if (eng.HasScene())
    eng.ActiveScene().ForEach([&](engine::GameObject& g) {
      f.Add(g.name);
      // Bit 1 is the object's own switch and bit 2 whether it is active in the hierarchy: an
      // object switched on under a parent that is off gives 1.
      const unsigned char flags = static_cast<unsigned char>((g.ActiveSelf() ? 1 : 0) | (g.ActiveInHierarchy() ? 2 : 0));
      f.Add(&flags, 1);
      const engine::Vec3 p = g.Position();
      const engine::Quat q = g.Rotation();
      for (float c : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) f.Add(c);
    });
  return Hex(f.h);
}

// Gives "" when there is no scene or no controller, and the recorder and RunExpect both use it, so
// such runs still compare equal.
std::string GameStateName(engine::Engine& eng) {
  if (!eng.HasScene()) return "";
  const game::GameController* c = game::GameController::instance.Get();
  return c ? engine::FieldCodec<game::GameState>::ToJson(c->State()).get<std::string>() : std::string();
}

RecordingStart StartOf(engine::Engine& eng, const std::string& scene) {
  RecordingStart s;
  s.scene = scene;
  s.seed = eng.Def().seed;
  s.dt = eng.Def().fixedDeltaTime;
  s.platform = eng.Platform();
  s.settings = eng.Def().settings;
  // Set after the engine's own settings are copied, so the actual screen size replaces a value
  // already held under these keys.
  s.settings["screenWidth"] = SettingText(eng.screenSize.x);
  s.settings["screenHeight"] = SettingText(eng.screenSize.y);
  for (const auto& [k, v] : eng.Prefs().All()) s.prefs[k] = v;
  return s;
}

// ---- recorder -------------------------------------------------------------------------------

Recorder::Recorder(engine::Engine& eng, RecordingStart start) : engine_(eng), start_(std::move(start)) {
  // The starting size is already in the settings StartOf gathers, so only later changes become
  // steps.
  screen_ = eng.screenSize;
  engine_.AddFrameHook(this);
}

// The recorder holds a reference to the engine and uses it here, so the engine must outlive it.
Recorder::~Recorder() { engine_.RemoveFrameHook(this); }

void Recorder::Add(Json step) { steps_.push_back(step.dump()); }

// Writes the pending run of uneventful frames as one step. It must come before another step is
// added, or that step would replay too early: 40 quiet frames and then a tap become a "frames"
// step of 40 followed by the pointer step.
void Recorder::Flush() {
  if (plainFrames_ == 0) return;
  Add(Json{{"frames", plainFrames_}});
  plainFrames_ = 0;
}

void Recorder::Call(const std::string& object, const std::string& op) {
  Flush();
  Add(Json{{"call", {{"object", object}, {"op", op}}}});
}

// Records a preference set from outside the game, at its place between two frames; RunPrefs sets
// it again in a replay.
void Recorder::Store(const std::string& key, int32_t value) {
  Flush();
  Add(Json{{"prefs", {{key, value}}}});
}

void Recorder::AfterPresent() {
  ++frames_;
  lastFrameCount_ = engine_.FrameCount();
  const double dt = engine_.PresentedSeconds();
  // One frame of a different length is enough to make Text list the frame times; otherwise the
  // single dt in the head says it all.
  if (dt != start_.dt) timesVary_ = true;
  // Equal times in a row are kept as one pair: 0.02, 0.02, 0.03 become (0.02, 2) and (0.03, 1).
  if (!frameTimes_.empty() && frameTimes_.back().first == dt)
    ++frameTimes_.back().second;
  else
    frameTimes_.emplace_back(dt, 1);

  // The screen the frame laid out for (front ends set it between frames).
  if (engine_.screenSize != screen_) {
    // The quiet frames so far ran at the old size, so they are written first; the new size then
    // stands ahead of this frame's own step.
    Flush();
    screen_ = engine_.screenSize;
    Add(Json{{"screen", Point(screen_)}});
  }

  // The frame's input as the one step that gives the same latched state in a replay.
  const engine::InputState& in = engine_.PresentedInput();
  const engine::Vec2 at = in.pointerPosition;
  // Stays null when the frame needs no step. A finger held still is such a case, since the
  // position already recorded still applies.
  Json step;
  if (in.pointerDown)
    step = Json{{"pointer", "down"}, {"screen", Point(at)}};
  else if (in.pointerUp)
    step = Json{{"pointer", "up"}, {"screen", Point(at)}};
  else if (in.pointerHeld && (!pointerKnown_ || at != pointer_))
    step = Json{{"pointer", "hold"}, {"screen", Point(at)}};
  else if (pointerKnown_ && at != pointer_)
    ++inexact_;  // the finger moved while up: no step moves it
  // Follows the last point written to the file, not the live pointer, so later moves are judged by
  // what a replay would know.
  if (!step.is_null()) {
    pointer_ = at;
    pointerKnown_ = true;
  }
  // A frame can be written as one pointer step or one key step. A key pressed along with a pointer
  // step, several keys at once, or a key without a name is counted as inexact instead.
  if (!in.keysDown.empty()) {
    const std::string name = KeyName(*in.keysDown.begin());
    if (!step.is_null() || in.keysDown.size() > 1 || name.empty())
      ++inexact_;
    else
      step = Json{{"key", name}};
  }
  // A pointer or key step stands for its own frame, so only frames without a step add to the
  // count.
  if (step.is_null()) {
    ++plainFrames_;
  } else {
    Flush();
    Add(std::move(step));
  }

  // The slack absorbs rounding in the summed time. Rounding down and adding 1 puts the next mark
  // on a whole second: at 3.02 it becomes 4, and a frame that leaps several seconds leaves one
  // checkpoint.
  if (engine_.Time() + 1e-9 >= nextCheckpoint_) {
    checkpoints_.emplace_back(engine_.FrameCount(), CheckpointDigest(engine_));
    nextCheckpoint_ = std::floor(engine_.Time() + 1e-9) + 1;
  }
}

// Changes nothing in the recorder, so it can be called while recording goes on. Without `final`,
// the closing step holds just the last frame number and the digests.
std::string Recorder::Text(bool final) {
  Json head = Json::object();
  head["scene"] = start_.scene;
  head["seed"] = start_.seed;
  head["dt"] = start_.dt;
  head["platform"] = start_.platform;
  Json prefs = Json::object();
  for (const auto& [k, v] : start_.prefs) prefs[k] = v;
  head["prefs"] = std::move(prefs);
  Json settings = Json::object();
  for (const auto& [k, v] : start_.settings) settings[k] = v;
  head["settings"] = std::move(settings);
  if (timesVary_) {
    Json times = Json::array();
    // A time used once is a bare number, a repeated one a [seconds, count] pair.
    for (const auto& [seconds, n] : frameTimes_) times.push_back(n == 1 ? Json(seconds) : Json::array({seconds, n}));
    head["frameTimes"] = std::move(times);
  }
  Json digests = Json::array();
  for (const auto& [frame, d] : checkpoints_) digests.push_back(Json::array({frame, d}));
  Json expect{{"frame", lastFrameCount_}, {"digests", std::move(digests)}};
  if (final) {
    expect["time"] = engine_.Time();
    expect["scene"] = engine_.ActiveSceneName();
    expect["state"] = GameStateName(engine_);
    expect["digest"] = StateDigest(engine_);
  }
  std::string out = "{";
  for (auto it = head.begin(); it != head.end(); ++it) out += "\"" + it.key() + "\": " + it.value().dump() + ",\n ";
  out += "\"steps\": [\n";
  for (const std::string& s : steps_) out += "  " + s + ",\n";
  // The pending frames are written as Flush would write them, but the count is not cleared.
  if (plainFrames_ > 0) out += "  " + Json{{"frames", plainFrames_}}.dump() + ",\n";
  // The "expect" step is always last, so each step before it can end in a comma.
  out += "  " + Json{{"expect", expect}}.dump() + "\n]}\n";
  return out;
}

bool Recorder::Write(const std::filesystem::path& file, std::string& error, bool final) {
  if (std::string problem = WriteOutputFile(file, Text(final)); !problem.empty()) {
    error = "the replay: " + problem;
    return false;
  }
  return true;
}

// ---- checks ---------------------------------------------------------------------------------

DigestWatch::DigestWatch(engine::Engine& eng, std::vector<std::pair<int64_t, std::string>> checkpoints)
    : engine_(eng), checkpoints_(std::move(checkpoints)) {
  // AfterPresent only moves forward through the list, so it has to be in frame order.
  std::sort(checkpoints_.begin(), checkpoints_.end());
  engine_.AddFrameHook(this);
}

DigestWatch::~DigestWatch() { engine_.RemoveFrameHook(this); }

// Compares only at frames that have a checkpoint: with 50 and 100 recorded, frames 51 to 99 return
// without hashing. After the first mismatch nothing more is compared, so the frame kept is the
// earliest.
void DigestWatch::AfterPresent() {
  const int64_t frame = engine_.FrameCount();
  while (next_ < checkpoints_.size() && checkpoints_[next_].first < frame) ++next_;
  if (next_ >= checkpoints_.size() || checkpoints_[next_].first != frame || mismatch_) return;
  if (CheckpointDigest(engine_) == checkpoints_[next_].second)
    lastMatch_ = frame;
  else
    mismatch_ = std::make_pair(frame, engine_.Time());
  ++next_;
}

std::vector<std::pair<int64_t, std::string>> CheckpointsOf(const Scenario& scenario) {
  std::vector<std::pair<int64_t, std::string>> out;
  for (const ScenarioStep& s : scenario.steps)
    if (s.kind == "expect" && s.args.contains("digests"))
      for (const auto& d : s.args["digests"]) out.emplace_back(d[0].get<int64_t>(), d[1].get<std::string>());
  return out;
}

std::string DescribeMismatch(const DigestWatch& watch) {
  const auto m = watch.FirstMismatch();
  if (!m) return "";
  char time[32];
  std::snprintf(time, sizeof time, "%.3f", m->second);
  // A last match of 0 means that no checkpoint has matched yet.
  return "frame " + std::to_string(m->first) + " (" + time + " s of game time) is the first whose digest differs from the recording" +
         (watch.LastMatch() > 0 ? " (frame " + std::to_string(watch.LastMatch()) + " still matched)" : " (no earlier checkpoint matched)");
}

void CheckScreen(const Json& v) {
  // The shape is tested first, so v[0] and v[1] are read only once v is known to be an array of
  // two.
  Require(v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number() &&
              v[0].get<double>() >= 1 && v[0].get<double>() <= 100000 &&
              v[1].get<double>() >= 1 && v[1].get<double>() <= 100000,
          "\"screen\" must be [width, height] in pixels, each from 1 to 100000");
}

void RunScreen(StepContext& ctx) {
  ctx.engine.screenSize = {ctx.step.args[0].get<float>(), ctx.step.args[1].get<float>()};
}

void CheckPrefs(const Json& v) {
  Require(v.is_object() && !v.empty(), "\"prefs\" takes an object of keys and whole numbers");
  for (auto it = v.begin(); it != v.end(); ++it) {
    int32_t value = 0;
    engine::LoadContext none{};
    try {
      // The decoded value is dropped; only the codec's verdict is wanted. Its error is thrown
      // again with the key in front, to show which entry is wrong.
      engine::FieldCodec<int32_t>::FromJson(value, it.value(), none);
    } catch (const engine::FieldError& e) {
      throw engine::FieldError("\"" + it.key() + "\": " + e.what());
    }
  }
}

void RunPrefs(StepContext& ctx) {
  for (auto it = ctx.step.args.begin(); it != ctx.step.args.end(); ++it)
    ctx.engine.Prefs().SetInt(it.key(), it.value().get<int32_t>());
}

void CheckExpect(const Json& v) {
  Require(v.is_object(), "\"expect\" takes an object with \"frame\", \"state\" and \"digest\"");
  // Unknown keys are refused so that a misspelt one is reported instead of leaving its check out
  // unnoticed.
  for (auto it = v.begin(); it != v.end(); ++it) {
    const std::string& k = it.key();
    Require(k == "frame" || k == "time" || k == "scene" || k == "state" || k == "digest" || k == "digests",
            "unknown key \"" + k + "\" (expected frame, time, scene, state, digest, digests)");
  }
  if (v.contains("frame"))
    Require(v["frame"].is_number_integer() && v["frame"].get<int64_t>() >= 0, "\"frame\" must be a whole number from 0 up");
  if (v.contains("time")) Require(v["time"].is_number(), "\"time\" must be a number of seconds");
  if (v.contains("scene")) Require(v["scene"].is_string(), "\"scene\" must be a scene name");
  if (v.contains("state")) Require(v["state"].is_string(), "\"state\" must be Home, Gameplay, Complete or Fail");
  if (v.contains("digest")) Require(IsDigest(v["digest"]), "\"digest\" must be 16 lower-case hexadecimal digits");
  if (v.contains("digests")) {
    Require(v["digests"].is_array(), "\"digests\" must be a list of [frame, digest]");
    // Starting at -1 lets frame 0 through, while a repeated frame, such as 50 after 50, is
    // refused.
    int64_t last = -1;
    for (size_t i = 0; i < v["digests"].size(); ++i) {
      const Json& d = v["digests"][i];
      const std::string where = "\"digests\"[" + std::to_string(i) + "]";
      Require(d.is_array() && d.size() == 2 && d[0].is_number_integer() && IsDigest(d[1]),
              where + " must be [frame, digest]");
      Require(d[0].get<int64_t>() > last, where + ": frames must rise");
      last = d[0].get<int64_t>();
    }
  }
}

// The watch is asked first, because the frame where the runs parted says more than how they ended.
// Each mismatch throws, so only the first one is reported.
void RunExpect(StepContext& ctx) {
  const Json& v = ctx.step.args;
  auto mismatch = [&](const std::string& problem) {
    throw ScenarioMismatch(ctx.scenario.origin + ": " + ctx.step.where + " (expect): " + problem);
  };
  if (ctx.watch && ctx.watch->FirstMismatch()) mismatch(DescribeMismatch(*ctx.watch));
  const std::string where = v.contains("digests") && !v["digests"].empty()
                                ? ""
                                : " (the file holds no per-second digests to say where it began)";
  if (v.contains("frame") && v["frame"].get<int64_t>() != ctx.engine.FrameCount())
    mismatch("the replay ran " + std::to_string(ctx.engine.FrameCount()) + " frames, the recording " +
             std::to_string(v["frame"].get<int64_t>()));
  if (v.contains("scene") && v["scene"].get<std::string>() != ctx.engine.ActiveSceneName())
    mismatch("the replay ended in scene \"" + ctx.engine.ActiveSceneName() + "\", the recording in \"" +
             v["scene"].get<std::string>() + "\"" + where);
  if (v.contains("state") && v["state"].get<std::string>() != GameStateName(ctx.engine))
    mismatch("the replay ended in state \"" + GameStateName(ctx.engine) + "\", the recording in \"" +
             v["state"].get<std::string>() + "\"" + where);
  if (v.contains("digest")) {
    // Worked out only when the step holds a digest, since it dumps and hashes the whole state.
    const std::string now = StateDigest(ctx.engine);
    if (now != v["digest"].get<std::string>())
      mismatch("the final state differs: digest " + now + ", recorded " + v["digest"].get<std::string>() + where);
  }
}

}  // namespace app
