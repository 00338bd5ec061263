#pragma once
// The types a scenario is made of, shared by the runner (Scenario.h) and by the families of steps
// it runs (InputSteps.h, Replay.h): the parsed file, one step, what a step gets while it runs and
// the row of the table of step kinds. Each family's header includes this one, never another's.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/TypeInfo.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace app {

using engine::Json;
class DigestWatch;

/// The most frames one "frames" step, `battle run --frames` or `battle window --frames` may ask
/// for (23 days of game time at 0.02 s): a slip of the keyboard fails at once instead of running
/// for ever.
inline constexpr int64_t kMaxFrames = 100000000;

/// The largest scenario or replay file that is read (64 MB, a recording of many hours of play):
/// a longer one is refused before more than this is read.
inline constexpr size_t kMaxScenarioBytes = size_t{64} << 20;

/// A scenario that cannot run; the message names the file, the place and the problem.
struct ScenarioError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// A step that failed while the scenario ran (an `until` that timed out, a press on a hidden
/// button...). `report` is the run's report up to the failure, with the message under "error".
struct ScenarioFailed : ScenarioError {
  ScenarioFailed(const std::string& message, Json partial) : ScenarioError(message), report(std::move(partial)) {}
  Json report;
};

/// A replay that ran but did not end where its recording did (the command exits with 1).
struct ScenarioMismatch : ScenarioError {
  using ScenarioError::ScenarioError;
};

struct ScenarioStep {
  std::string kind;   ///< "frames", "wait", "call", "set", "dump", ...
  Json args;          ///< the step's value
  std::string where;  ///< "steps[3]" for messages
};

struct Scenario {
  std::string origin;  ///< the file, for messages
  std::string scene = "Battle";
  uint64_t seed = 1;
  double dt = 0.02;
  std::string platform = "Android";
  std::map<std::string, int32_t> prefs;
  Json settings = Json::object();  ///< other engine settings by name
  /// The times of the first frames, one each (a recording of a front end that runs on real
  /// time); the frames after them run `dt`.
  std::vector<double> frameTimes;
  std::vector<ScenarioStep> steps;
};

/// What a step gets while it runs.
struct StepContext {
  engine::Engine& engine;
  Json& dumps;  ///< append {"label": ..., "state": ...}
  const Scenario& scenario;
  const ScenarioStep& step;
  const DigestWatch* watch = nullptr;  ///< the recording's checkpoints, when the file holds any
  [[noreturn]] void Fail(const std::string& problem) const;
  /// The object at a path, or else the first one with that name; a failing step when neither exists.
  engine::GameObject& Object(const std::string& pathOrName) const;
};

/// One kind of step, a row of the runner's table: its key in the file, `check` validates its
/// value when the file is read (throws FieldError with the problem), `run` carries it out (and
/// fails through StepContext::Fail).
struct StepKind {
  std::string_view name;
  void (*check)(const Json& value);
  void (*run)(StepContext& ctx);
  /// The step's value is the whole step object, which may hold further keys beside the kind
  /// ({"pointer": "down", "world": [0, 0, 5]}).
  bool wholeStep = false;
};

}  // namespace app
