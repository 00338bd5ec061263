#pragma once
// Replays. A recorder watches a running engine frame by frame and writes what it saw as a
// scenario: the scene, seed, platform and preferences at the start, the frame times where they
// differ from the fixed one, the finger and the keys as pointer and key steps at their frames,
// and an `expect` step with the digest of the final state (plus one digest per second of game
// time, so a replay that goes another way names the first checkpoint where it left the road).
// `battle scenario` replays such a file headless; the window shows it at real speed.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ScenarioTypes.h"
#include "platform/FrameHook.h"

namespace app {

/// A digest of the whole scene: every object's path, flags, world position and rotation and every
/// component's fields. Equal digests mean the same battle, to the bit. 16 hexadecimal digits.
std::string StateDigest(engine::Engine& engine);
/// The per-second checkpoints' digest: every object's name, active flags, world position and
/// rotation. Far cheaper than the whole state (a front end takes one every second while the
/// player plays), and a battle that goes another way moves something within a frame or two.
std::string CheckpointDigest(engine::Engine& engine);

/// The game state's name ("Home", "Gameplay", "Complete", "Fail"), or "" without a controller.
std::string GameStateName(engine::Engine& engine);

/// What a recording starts from. Take it before the scene loads (the preferences as stored then).
struct RecordingStart {
  std::string scene;
  uint64_t seed = 1;
  double dt = 0.02;        ///< the fixed frame time
  std::string platform;
  std::map<std::string, std::string> settings;  ///< the engine's named settings
  std::map<std::string, int32_t> prefs;
};
RecordingStart StartOf(engine::Engine& engine, const std::string& scene);

/// Records the frames of an engine from now on. Create it before the scene's first frame; it
/// must not outlive the engine.
class Recorder final : public engine::FrameHook {
 public:
  Recorder(engine::Engine& engine, RecordingStart start);
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  /// An operation called by name between frames (the window's tap to play).
  void Call(const std::string& object, const std::string& op);
  /// A preference written between frames by the front end itself (the window's sound key).
  void Store(const std::string& key, int32_t value);
  /// The recording so far, ending with an `expect` of the state now, as scenario text. Without
  /// `final` (a bug report from a frame that never finished) the `expect` holds only the frame
  /// count and the checkpoints: the state now is half a frame and says nothing.
  std::string Text(bool final = true);
  /// Writes Text(final) to `file` as WriteOutputFile does; false with the reason in `error`.
  bool Write(const std::filesystem::path& file, std::string& error, bool final = true);
  /// Presented frames recorded (a paused frame counts, a 2x frame counts once).
  int64_t Frames() const { return frames_; }
  /// Frames whose input a scenario cannot say (two keys at once, a key with a finger event).
  int64_t Inexact() const { return inexact_; }

  void AfterPresent() override;

 private:
  void Flush();  // the plain frames counted so far become a step
  void Add(engine::Json step);

  engine::Engine& engine_;
  RecordingStart start_;
  std::vector<std::string> steps_;  // each step as compact JSON
  int64_t plainFrames_ = 0;
  std::vector<std::pair<double, int64_t>> frameTimes_;  // runs of (seconds, frames)
  bool timesVary_ = false;
  engine::Vec2 screen_;
  engine::Vec2 pointer_{0, 0};
  bool pointerKnown_ = false;
  std::vector<std::pair<int64_t, std::string>> checkpoints_;  // (frame, digest) every second
  double nextCheckpoint_ = 1;
  int64_t frames_ = 0;          // presented frames
  int64_t lastFrameCount_ = 0;  // the engine's frame count after the last of them
  int64_t inexact_ = 0;
};

/// The `expect` step's checkpoints, watched while a replay runs: remembers the first frame whose
/// digest differs from the recording's.
class DigestWatch final : public engine::FrameHook {
 public:
  DigestWatch(engine::Engine& engine, std::vector<std::pair<int64_t, std::string>> checkpoints);
  ~DigestWatch() override;
  DigestWatch(const DigestWatch&) = delete;
  DigestWatch& operator=(const DigestWatch&) = delete;
  void AfterPresent() override;
  /// The first differing checkpoint: its frame and game time; and the last one that matched.
  std::optional<std::pair<int64_t, double>> FirstMismatch() const { return mismatch_; }
  int64_t LastMatch() const { return lastMatch_; }

 private:
  engine::Engine& engine_;
  std::vector<std::pair<int64_t, std::string>> checkpoints_;
  size_t next_ = 0;
  std::optional<std::pair<int64_t, double>> mismatch_;
  int64_t lastMatch_ = 0;
};

/// The checkpoints of a scenario's `expect` steps (empty when it has none).
std::vector<std::pair<int64_t, std::string>> CheckpointsOf(const Scenario& scenario);
/// "frame F (T s) is the first whose digest differs (frame G still matched)".
std::string DescribeMismatch(const DigestWatch& watch);

// The step kinds of replays, as check and run pairs for the runner's table of steps: `screen`
// (the screen's pixel size from the next frame on), `prefs` (preferences a front end wrote
// between frames) and `expect` (the end of a recording).
void CheckScreen(const Json& value);
void RunScreen(StepContext& ctx);
void CheckPrefs(const Json& value);
void RunPrefs(StepContext& ctx);
void CheckExpect(const Json& value);
void RunExpect(StepContext& ctx);

}  // namespace app
