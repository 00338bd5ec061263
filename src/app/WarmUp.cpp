/*
 * Sets up a battle in an engine of its own and steps it in time slices. The constructor builds the
 * engine, loads the scene and places the units; the caller then repeats Play until it returns
 * true. The engine pointer is the whole state: Stop clears it on success and failure alike, and
 * Done reads nothing else.
 */
#include "app/WarmUp.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "GameModule.h"
#include "app/CrowdField.h"
#include "battle/GameManager.h"
#include "flow/LevelManager.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace app {
namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

WarmUp::WarmUp(WarmUpOptions options) : options_(std::move(options)) {
  const Clock::time_point start = Clock::now();
  try {
    const engine::LogEchoScope quiet(false);  // the battle's own lines are not the game's
    // Thrown inside the try, so a bad count ends up in Problem() like other setup failures.
    if (options_.units < 2) throw std::invalid_argument("a warm-up needs at least 2 units, not " + std::to_string(options_.units));
    game::RegisterGameTypes();
    engine::EngineDef def;
    def.assetsFolder = options_.assetsFolder;
    def.prefsFolder = options_.prefsFolder;
    def.prefsWrites = engine::StoreWrites::Deferred;  // written once, when it ends
    def.platform = "Web";
    engine_ = std::make_unique<engine::Engine>(def);
    engine_->LoadScene("Battle");
    engine_->Step();  // the home screen's first frame: every component has started
    Populate();
    // The tap to play: the level's army wakes on the next frame.
    if (engine::GameObject* ui = engine_->ActiveScene().FindByName("UIManager")) ui->SendMessage("TapToPlay");
  } catch (const std::exception& e) {
    Stop(std::string("warm-up skipped: ") + e.what());
  }
  // Outside the try, so a failed setup's time counts too.
  spentMs_ += MsSince(start);
}

// Defined here because the header only forward-declares Engine, and unique_ptr needs the full type
// to delete it.
WarmUp::~WarmUp() = default;

void WarmUp::Stop(const std::string& problem) {
  // The first problem is kept; an empty one marks a normal end.
  if (!problem.empty() && problem_.empty()) {
    problem_ = problem;
    engine::Log::Warning(problem);
  }
  try {
    engine_.reset();
  } catch (const std::exception& e) {
    if (problem_.empty()) problem_ = std::string("warm-up ended badly: ") + e.what();
  }
}

void WarmUp::Populate() { PopulateCrowd(*engine_, options_.units); }

bool WarmUp::Play(double budgetMs) {
  if (!engine_) return true;
  const Clock::time_point start = Clock::now();
  try {
    const engine::LogEchoScope quiet(false);
    // The budget is checked between frames: with 4 ms and 3 ms frames, two are played, taking 6
    // ms.
    do {
      engine_->Step();
      ++played_;
    } while (played_ < options_.frames && MsSince(start) < budgetMs);
  } catch (const std::exception& e) {
    Stop(std::string("warm-up stopped: ") + e.what());
  }
  if (played_ >= options_.frames) Stop({});
  spentMs_ += MsSince(start);
  return Done();
}

}  // namespace app
