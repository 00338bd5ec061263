#include "app/WarmUp.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "GameModule.h"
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

constexpr float kFieldWidth = 36;  // the level's ground is 40 m wide
constexpr float kLineZ = 16;       // the armies face each other across this line
constexpr float kGap = 3;          // half the distance between the front ranks: in sensor range

}  // namespace

WarmUp::WarmUp(WarmUpOptions options) : options_(std::move(options)) {
  const Clock::time_point start = Clock::now();
  try {
    const engine::LogEchoScope quiet(false);  // the battle's own lines are not the game's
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
  spentMs_ += MsSince(start);
}

WarmUp::~WarmUp() = default;

void WarmUp::Stop(const std::string& problem) {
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

void WarmUp::Populate() {
  engine::Scene& scene = engine_->ActiveScene();
  const size_t units = options_.units;
  scene.SetObjectLimit(std::max(scene.ObjectLimit(), size_t{64} * units + scene.ObjectCount()));
  game::GameManager* gm = game::GameManager::instance.Get();
  game::LevelManager* levels = game::LevelManager::Instance.Get();
  engine::GameObject* level = levels ? levels->currentLevel.levelData.Get() : nullptr;
  engine::GameObject* army = level ? level->Find("Enemies") : nullptr;
  if (!gm || !army) throw std::runtime_error("the battle scene has no manager or no level army");
  for (size_t i = 0; i < army->ChildCount(); ++i) engine::Destroy(army->Child(i));
  engine_->Step();
  const engine::GameObject* troops[] = {
      gm->MelleAttackChar.Get(),    gm->PanelForceChar.Get(),    gm->EquippedForceChar.Get(),
      gm->MelleAttackChar_L2.Get(), gm->PanelForceChar_L2.Get(), gm->EquippedForceChar_L2.Get(),
      gm->MelleAttackChar_L3.Get(), gm->PanelForceChar_L3.Get(), gm->EquippedForceChar_L3.Get()};
  const char* enemies[] = {"EnemySoldier", "EnemySoldier", "EnemySoldier", "EnemyHorseman",
                           "EnemySoldier", "EnemyHorseArcher", "EnemySoldier", "EnemyThrower"};
  const size_t perSide = units / 2;
  const float spacing = std::clamp(std::sqrt(kFieldWidth * 20 / std::max(1.0f, static_cast<float>(perSide))), 0.5f, 2.0f);
  const size_t cols = std::max<size_t>(1, static_cast<size_t>(kFieldWidth / spacing));
  auto slot = [&](size_t i, bool enemySide) {
    const float x = (static_cast<float>(i % cols) - static_cast<float>(cols - 1) / 2) * spacing;
    const float depth = kGap + static_cast<float>(i / cols) * spacing;
    return engine::Vec3{x, 0, enemySide ? kLineZ + depth : kLineZ - depth};
  };
  for (size_t i = 0; i < perSide; ++i) {
    const engine::GameObject* t = troops[i % std::size(troops)];
    if (!t) throw std::runtime_error("the battle manager has no troop template " + std::to_string(i % std::size(troops)));
    gm->targetsForEnemy.Add(&scene.Instantiate(*t, slot(i, false), engine::Identity()));
  }
  const engine::Quat facing = engine::FromEuler({0, 180, 0});
  for (size_t i = 0; i < units - perSide; ++i) {
    const char* name = enemies[i % std::size(enemies)];
    const engine::GameObject* t = scene.Template(name);
    if (!t) throw std::runtime_error(std::string("the battle scene has no enemy template ") + name);
    scene.Instantiate(*t, slot(i, true), facing, army);
  }
}

bool WarmUp::Play(double budgetMs) {
  if (!engine_) return true;
  const Clock::time_point start = Clock::now();
  try {
    const engine::LogEchoScope quiet(false);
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
