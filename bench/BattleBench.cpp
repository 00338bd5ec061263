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
//   PlainScans/N      the yardstick of BattleFrame/N: as many plain closest-target scans, over as
//                     many entries, as the definition takes for the queries of each of its frames
//                     (every query through its whole list; counters "scans" and "entries" per
//                     frame, in both). BattleFrame's "scanned" counts the entries its sensors
//                     really went through: the target lists' strips let them skip most.
//   NavigationStep/N  the navigation step alone over the same battle (agents, separation, paths)
//   TriggerStep/N     the physics step alone over the same battle (bodies, broad phase, triggers)
//   SceneLoad         reading and waking the battle scene from its file (parsed files cached)
//   SceneLoadFirst    the same, reading and parsing the files as the first load of a process does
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
#include <span>
#include <string>
#include <vector>

#include <malloc.h>

#include "app/Bot.h"
#include "BattleField.h"
#include "battle/GameManager.h"
#include "GameModule.h"
#include "flow/LevelManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/ScratchFolder.h"

namespace {

using bench_support::BattleFixture;

void Counters(benchmark::State& state, const BattleFixture& b) {
  state.counters["unit"] =
      benchmark::Counter(static_cast<double>(b.units), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["frame"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["alive"] = static_cast<double>(b.Alive());
  state.counters["digest"] = b.Digest();
}

// Closest-target queries and the entries they went through, both registries together.
struct ScanCount {
  uint64_t queries = 0, entries = 0, scanned = 0;
  static ScanCount Of(const game::GameManager& gm) {
    return {gm.targetsForPlayer.Queries() + gm.targetsForEnemy.Queries(),
            gm.targetsForPlayer.ListedEntries() + gm.targetsForEnemy.ListedEntries(),
            gm.targetsForPlayer.ScannedEntries() + gm.targetsForEnemy.ScannedEntries()};
  }
};

void BattleFrame(benchmark::State& state) {
  BattleFixture b(static_cast<size_t>(state.range(0)));
  const game::GameManager* gm = game::GameManager::instance.Get();
  const ScanCount before = ScanCount::Of(*gm);
  for (auto _ : state) b.engine->Step();
  Counters(state, b);
  const ScanCount after = ScanCount::Of(*gm);
  state.counters["scans"] = benchmark::Counter(static_cast<double>(after.queries - before.queries), benchmark::Counter::kAvgIterations);
  state.counters["entries"] = benchmark::Counter(static_cast<double>(after.entries - before.entries), benchmark::Counter::kAvgIterations);
  state.counters["scanned"] = benchmark::Counter(static_cast<double>(after.scanned - before.scanned), benchmark::Counter::kAvgIterations);
}

// The yardstick of BattleFrame/N: the same frames run untimed, and after each the same number of
// closest-target scans over the same number of entries as its sensors made, timed, written the
// plain way (one entry at a time through its handle, distance, compare). Sensors stand where the
// other side's units are.
void PlainScans(benchmark::State& state) {
  BattleFixture b(static_cast<size_t>(state.range(0)));
  const game::GameManager* gm = game::GameManager::instance.Get();
  uint64_t hits = 0, scans = 0, entries = 0;
  auto replay = [&](const game::TargetRegistry& list, const game::TargetRegistry& sensors, uint64_t queries, uint64_t scanned) {
    if (queries == 0 || list.empty()) return;
    const size_t length = std::min<size_t>(list.size(), static_cast<size_t>(scanned / queries));
    const std::span<const game::TargetRegistry::Entry> part(list.Entries().data(), length);
    for (uint64_t q = 0; q < queries; ++q) {
      const engine::GameObject* at = sensors.empty() ? nullptr : sensors[q % sensors.size()].Get();
      hits += static_cast<uint64_t>(game::ClosestTargetPlain(part, at ? at->Position() : engine::Vec3(0), 5) + 1);
    }
    scans += queries;
    entries += queries * length;
  };
  for (auto _ : state) {
    state.PauseTiming();
    const uint64_t qp = gm->targetsForPlayer.Queries(), ep = gm->targetsForPlayer.ListedEntries();
    const uint64_t qe = gm->targetsForEnemy.Queries(), ee = gm->targetsForEnemy.ListedEntries();
    b.engine->Step();
    state.ResumeTiming();
    replay(gm->targetsForPlayer, gm->targetsForEnemy, gm->targetsForPlayer.Queries() - qp, gm->targetsForPlayer.ListedEntries() - ep);
    replay(gm->targetsForEnemy, gm->targetsForPlayer, gm->targetsForEnemy.Queries() - qe, gm->targetsForEnemy.ListedEntries() - ee);
  }
  benchmark::DoNotOptimize(hits);
  Counters(state, b);
  state.counters["scans"] = benchmark::Counter(static_cast<double>(scans), benchmark::Counter::kAvgIterations);
  state.counters["entries"] = benchmark::Counter(static_cast<double>(entries), benchmark::Counter::kAvgIterations);
}

void NavigationStep(benchmark::State& state) {
  BattleFixture b(static_cast<size_t>(state.range(0)));
  for (auto _ : state) b.engine->GetNavigation().Step(b.engine->ActiveScene(), 0.02f);
  Counters(state, b);
}

void TriggerStep(benchmark::State& state) {
  BattleFixture b(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(b.engine->GetPhysics().Step(b.engine->ActiveScene(), 0.02f).size());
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

// The first load of a process: the files are read and parsed (later loads take them from the
// engine's cache of parsed files).
void SceneLoadFirst(benchmark::State& state) {
  SceneFixture f;
  const std::filesystem::path assets = BATTLE_DEFAULT_ASSETS;
  for (auto _ : state) f.engine->SetScene(engine::Scene::Load(assets / "scenes" / "Battle.json", "Battle", assets));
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
BENCHMARK(PlainScans)->Arg(1000)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainScans)->Arg(10000)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(NavigationStep)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TriggerStep)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(SceneLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(SceneLoadFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(SceneReload)->Unit(benchmark::kMillisecond);
BENCHMARK(CloneTemplate)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReloadMemory)->Arg(100)->Arg(1500)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
