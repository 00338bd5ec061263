#pragma once
// Scenarios: the contract that tests, automatic play and quality checks share. A scenario names a
// scene, a seed, the frame time, the platform (with "trackingAnswer", the simulated answer to an
// iOS tracking prompt) and stored preferences, then a list of steps (run frames, wait, call an
// operation by name, set a field, dump the state...). Running one gives a
// JSON report with every dump, every log line, the analytics events and the preferences at the end.
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "app/ScenarioTypes.h"

namespace engine {
class Engine;
}

namespace app {

/// Every kind of step the runner knows, in the order of its table.
std::span<const StepKind> StepKinds();

/// Reads a scenario or replay; throws ScenarioError naming `origin`, the place and the problem.
Scenario ParseScenario(const std::string& text, const std::string& origin);
/// The same from a file, of which at most kMaxScenarioBytes are read (a pipe or a device too).
Scenario LoadScenario(const std::filesystem::path& file);

struct RunOptions {
  std::filesystem::path assetsFolder;
  std::filesystem::path prefsFolder;  ///< empty: a fresh temporary folder, removed afterwards
  bool echoLog = false;
  /// Called after every frame (the window shows a replay through it); may be empty.
  std::function<void(engine::Engine&)> afterFrame;
};

/// Runs the scenario and returns its report. Throws ScenarioFailed (with the report so far) for a
/// failing step, ScenarioError when the scene cannot be loaded.
Json RunScenario(const Scenario& scenario, const RunOptions& options);

}  // namespace app
