// Whole frames of the real battle, headless, and the parts of a frame on their own.
//   BattleFrame/N     one frame of the battle scene with N units on the field, half on each
//                     side: troops cloned from the battle manager's templates and listed as
//                     placement lists them, enemies cloned from the scene's enemy templates into
//                     the level's army, which the tap to play wakes. Every system runs: sensors,
//                     navigation, physics and triggers, animation, tweens, projectiles.
//                     Counters: "frame" seconds per frame, "unit" seconds per unit and frame,
//                     "alive" units still standing after the last frame, "digest" a hash of
//                     the world position of every object off the screen's canvas (the same
//                     battle gives the same digest, whatever the controls and labels do).
//   NavigationStep/N  the navigation step alone over the same battle (agents, separation, paths)
//   TriggerStep/N     the physics step alone over the same battle (bodies, broad phase, triggers)
//   SceneLoad         reading and waking the battle scene from its file
//   SceneReload       the level's reload as the game does it (asynchronous load, end of frame)
//   CloneTemplate     cloning one troop template into the running scene
//   ReloadMemory/N    N reloads with play in between: heap in use and its peak up to the
//                     (N/10)th reload and after it, live objects (they must not grow)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>

#include "app/Bot.h"
#include "battle/GameManager.h"
#include "GameModule.h"
#include "flow/LevelManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/ScratchFolder.h"

namespace {

constexpr float kFieldWidth = 36;  // the level's ground is 40 m wide; keep a margin to its edges
constexpr float kLineZ = 16;       // the armies face each other across this line
constexpr float kGap = 3;          // half the distance between the front ranks: in sensor range

struct BattleFixture {
  engine::ScratchFolder prefs{"battle-bench"};  // one of its own: several runs may share the machine
  std::unique_ptr<engine::Engine> engine;
  size_t units = 0;

  explicit BattleFixture(size_t total) : units(total) {
    game::RegisterGameTypes();
    engine::Log::SetEcho(false);
    engine::EngineDef def;
    def.assetsFolder = BATTLE_DEFAULT_ASSETS;
    def.prefsFolder = prefs.path;
    def.platform = "Android";
    engine = std::make_unique<engine::Engine>(def);
    engine->LoadScene("Battle");
    engine->Step();  // the home screen's first frame: every component has started
    Populate();
    // The tap to play: the state changes and the level's army wakes on the next frame.
    engine::GameObject* ui = engine->ActiveScene().FindByName("UIManager");
    if (ui) ui->SendMessage("TapToPlay");
    for (int i = 0; i < 3; ++i) engine->Step();  // the armies wake, start and plan their first paths
  }

  ~BattleFixture() {
    engine.reset();
  }

  /// Grid spacing that fits one side's half of the units in a block as wide as the field.
  float Spacing() const {
    const float perSide = static_cast<float>(units / 2);
    return std::clamp(std::sqrt(kFieldWidth * 20 / std::max(1.0f, perSide)), 0.5f, 2.0f);
  }

  engine::Vec3 Slot(size_t i, bool enemySide) const {
    const float s = Spacing();
    const size_t cols = std::max<size_t>(1, static_cast<size_t>(kFieldWidth / s));
    const size_t row = i / cols, col = i % cols;
    const float x = (static_cast<float>(col) - static_cast<float>(cols - 1) / 2) * s;
    const float depth = kGap + static_cast<float>(row) * s;
    return {x, 0, enemySide ? kLineZ + depth : kLineZ - depth};
  }

  void Populate() {
    engine::Scene& scene = engine->ActiveScene();
    game::GameManager* gm = game::GameManager::instance.Get();
    game::LevelManager* levels = game::LevelManager::Instance.Get();
    engine::GameObject* level = levels ? levels->currentLevel.levelData.Get() : nullptr;
    engine::GameObject* army = level ? level->Find("Enemies") : nullptr;
    if (!gm || !army) throw std::runtime_error("the battle scene has no manager or no level army");
    // The level's own army goes; the benchmark's takes its place.
    for (size_t i = 0; i < army->ChildCount(); ++i) engine::Destroy(army->Child(i));
    engine->Step();
    const engine::GameObject* troopTemplates[] = {
        gm->MelleAttackChar.Get(),   gm->PanelForceChar.Get(),    gm->EquippedForceChar.Get(),
        gm->MelleAttackChar_L2.Get(), gm->PanelForceChar_L2.Get(), gm->EquippedForceChar_L2.Get(),
        gm->MelleAttackChar_L3.Get(), gm->PanelForceChar_L3.Get(), gm->EquippedForceChar_L3.Get()};
    // The mix of the last level: mostly foot soldiers, some riders, archers and throwers.
    const char* enemyMix[] = {"EnemySoldier", "EnemySoldier", "EnemySoldier", "EnemyHorseman",
                              "EnemySoldier", "EnemyHorseArcher", "EnemySoldier", "EnemyThrower"};
    const size_t perSide = units / 2;
    for (size_t i = 0; i < perSide; ++i) {
      const engine::GameObject* t = troopTemplates[i % 9];
      if (!t) throw std::runtime_error("a troop template is missing");
      engine::GameObject& troop = scene.Instantiate(*t, Slot(i, false), engine::Identity());
      gm->targetsForEnemy.Add(&troop);
    }
    const engine::Quat facing = engine::FromEuler({0, 180, 0});
    for (size_t i = 0; i < units - perSide; ++i) {
      const engine::GameObject* t = scene.Template(enemyMix[i % 8]);
      if (!t) throw std::runtime_error(std::string("the enemy template ") + enemyMix[i % 8] + " is missing");
      scene.Instantiate(*t, Slot(i, true), facing, army);
    }
  }

  /// A digest of the battle: every world position off the canvas; equal digests, the same battle.
  double Digest() const {
    uint64_t h = 1469598103934665603ull;
    engine->ActiveScene().ForEach([&](engine::GameObject& g) {
      if (engine::CanvasOf(g)) return;  // the screen's controls and labels are not the battle
      const engine::Vec3 p = g.Position();
      for (float v : {p.x, p.y, p.z}) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
      }
    });
    return static_cast<double>(h >> 12);
  }

  size_t Alive() const {
    game::GameManager* gm = game::GameManager::instance.Get();
    return gm ? gm->targetsForEnemy.size() + gm->targetsForPlayer.size() : 0;
  }
};

void Counters(benchmark::State& state, const BattleFixture& b) {
  state.counters["unit"] =
      benchmark::Counter(static_cast<double>(b.units), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["frame"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["alive"] = static_cast<double>(b.Alive());
  state.counters["digest"] = b.Digest();
}

void BattleFrame(benchmark::State& state) {
  BattleFixture b(static_cast<size_t>(state.range(0)));
  for (auto _ : state) b.engine->Step();
  Counters(state, b);
}

void NavigationStep(benchmark::State& state) {
  BattleFixture b(static_cast<size_t>(state.range(0)));
  for (auto _ : state) b.engine->GetNavigation().Step(0.02f);
  Counters(state, b);
}

void TriggerStep(benchmark::State& state) {
  BattleFixture b(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(b.engine->GetPhysics().Step(0.02f).size());
  Counters(state, b);
}

struct SceneFixture {
  engine::ScratchFolder prefs{"battle-bench"};  // one of its own: several runs may share the machine
  std::unique_ptr<engine::Engine> engine;
  SceneFixture() {
    game::RegisterGameTypes();
    engine::Log::SetEcho(false);
    engine::EngineDef def;
    def.assetsFolder = BATTLE_DEFAULT_ASSETS;
    def.prefsFolder = prefs.path;
    engine = std::make_unique<engine::Engine>(def);
    engine->LoadScene("Battle");
    engine->Step();
  }
  ~SceneFixture() {
    engine.reset();
  }
};

void SceneLoad(benchmark::State& state) {
  SceneFixture f;
  for (auto _ : state) f.engine->LoadScene("Battle");
}

void SceneReload(benchmark::State& state) {
  SceneFixture f;
  for (auto _ : state) {
    f.engine->LoadSceneAsync("Battle");
    f.engine->Step();
  }
}

// N reloads of the battle, each after half a second of the automatic player's play: the heap in
// use after the (N/10)th and the Nth reload, its peak up to the (N/10)th and after it, and the live
// objects at both points.
void ReloadMemory(benchmark::State& state) {
  SceneFixture f;
  app::Bot bot(*f.engine, 3, true);
  double peak10 = 0, peak100 = 0, heap10 = 0, heap100 = 0, live10 = 0, live100 = 0;
  const int64_t reloads = state.range(0), tenth = reloads / 10;
  for (auto _ : state) {
    for (int64_t reload = 1; reload <= reloads; ++reload) {
      for (int frame = 0; frame < 25; ++frame) {
        bot.BeforeFrame();
        f.engine->Step();
      }
      f.engine->LoadSceneAsync("Battle");
      f.engine->Step();
      const double heap = static_cast<double>(mallinfo2().uordblks);
      double& peak = reload <= tenth ? peak10 : peak100;
      peak = std::max(peak, heap);
      if (reload == tenth) heap10 = heap, live10 = static_cast<double>(engine::Object::LiveCount());
      if (reload == reloads) heap100 = heap, live100 = static_cast<double>(engine::Object::LiveCount());
    }
  }
  state.counters["heapTenth"] = heap10;
  state.counters["heapLast"] = heap100;
  state.counters["peakToTenth"] = peak10;
  state.counters["peakAfter"] = peak100;
  state.counters["liveTenth"] = live10;
  state.counters["liveLast"] = live100;
}

void CloneTemplate(benchmark::State& state) {
  SceneFixture f;
  engine::Scene& scene = f.engine->ActiveScene();
  const engine::GameObject* t = scene.Template("MelleAttackChar_L2");
  if (!t) {
    state.SkipWithError("no template MelleAttackChar_L2");
    return;
  }
  std::vector<engine::GameObject*> made;
  for (auto _ : state) {
    made.push_back(&scene.Instantiate(*t, {0, 0, 0}, engine::Identity()));
    if (made.size() == 256) {  // keep the scene small: the cost of one clone, not of a crowd
      state.PauseTiming();
      for (engine::GameObject* g : made) engine::Destroy(g);
      made.clear();
      f.engine->Step();
      state.ResumeTiming();
    }
  }
}

// Fixed frame counts: the battle moves on with every frame, so each size measures the same
// stretch of it (the first seconds of contact) whatever the machine.
BENCHMARK(BattleFrame)->Arg(100)->Iterations(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BattleFrame)->Arg(1000)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BattleFrame)->Arg(10000)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(NavigationStep)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TriggerStep)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(SceneLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(SceneReload)->Unit(benchmark::kMillisecond);
BENCHMARK(CloneTemplate)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReloadMemory)->Arg(100)->Arg(1500)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
