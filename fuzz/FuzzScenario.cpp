// Scenario files: parsed or refused with a message that names the file; a scenario that parses
// runs on the game's own scenes, its waits cut short so each input takes a bounded time, and ends
// with a report or a failing step that names the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "GameModule.h"
#include "app/Scenario.h"
#include "platform/Log.h"

namespace {
// Bounds every step's running time (frames, seconds, timeouts) without changing what it does.
void Shorten(app::Scenario& s) {
  for (app::ScenarioStep& step : s.steps) {
    engine::Json& a = step.args;
    if (step.kind == "frames" && a.is_number_integer() && a.get<int64_t>() > 20) a = 20;
    if (step.kind == "wait" && a.is_number() && a.get<double>() > 0.5) a = 0.5;
    if (a.is_object())
      for (const char* key : {"timeout", "seconds"})
        if (a.contains(key) && a[key].is_number() && a[key].get<double>() > 0.5) a[key] = 0.5;
  }
  if (s.dt < 0.01) s.dt = 0.01;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    game::RegisterGameTypes();
    engine::Log::SetEcho(false);
    return true;
  }();
  (void)ready;
  const std::string text(reinterpret_cast<const char*>(data), size);
  app::Scenario scenario;
  try {
    scenario = app::ParseScenario(text, "fuzz.json");
  } catch (const app::ScenarioError& e) {
    if (std::string(e.what()).rfind("fuzz.json", 0) != 0) __builtin_trap();
    return 0;
  }
  Shorten(scenario);
  app::RunOptions o;
  o.assetsFolder = FUZZ_ASSETS;
  try {
    app::RunScenario(scenario, o);
  } catch (const app::ScenarioError& e) {
    if (std::string(e.what()).rfind("fuzz.json", 0) != 0) __builtin_trap();
  }
  return 0;
}
