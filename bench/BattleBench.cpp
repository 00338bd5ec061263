// Whole frames of the real battle, headless, and the parts of a frame on their own.
//   BattleFrame/N     one frame of the battle scene with N units on the field, half on each
//                     side: troops cloned from the battle manager's templates and listed as
//                     placement lists them, enemies cloned from the scene's enemy templates into
//                     the level's army, which the tap to play wakes. Every system runs: sensors,
//                     navigation, physics and triggers, animation, tweens, projectiles. The frames
//                     are timed while the armies fight: from the first hundred hits on (played
//                     untimed before), for a stretch that ends with both sides still standing.
//                     Counters: "frame" seconds per frame, "unit" seconds per unit and frame,
//                     "alive" units still standing after the last frame ("troops" and "enemies"
//                     side by side), "warmup" the untimed frames, "hitsBefore" the hits by then
//                     and "hits" the hits per timed frame, "digest" a hash of the world position
//                     of every object off the screen's canvas (the same battle gives the same
//                     digest, whatever the controls and labels do); the closest-target queries
//                     per frame ("scans"), the entries of the lists they asked ("entries") and
//                     the entries they really went through ("scanned": the strips across the
//                     field let them skip most).
//   BattleFrameFullScan/N  the same frames with every query one pass over its whole list, no
//                     strips (`--full-scan`): the same battle, the same digest.
//   PlainScans/N      the floor of that rule under BattleFrame/N: the same frames, untimed, with
//                     each of their queries logged; then each query is timed as one pass over the
//                     packed positions of its whole list as the query found them (one array, no
//                     handles), and nothing else ("mismatches" counts answers unlike the frame's).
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
#include "battle/ClosestTarget.h"
#include "battle/GameManager.h"
#include "battle/TargetRegistry.h"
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

// Where the timed frames of a battle stood: the untimed frames before them (to the first hundred
// hits), the hits before and during them, and the units standing on each side after the last.
void ContactCounters(benchmark::State& state, const BattleFixture& b, uint64_t hitsBefore) {
  state.counters["warmup"] = static_cast<double>(b.warmUpFrames);
  state.counters["hitsBefore"] = static_cast<double>(hitsBefore);
  state.counters["hits"] = benchmark::Counter(static_cast<double>(b.Hits() - hitsBefore), benchmark::Counter::kAvgIterations);
  state.counters["troops"] = static_cast<double>(b.Troops());
  state.counters["enemies"] = static_cast<double>(b.Enemies());
}

// Closest-target queries, the entries of the lists they asked and the entries they went through,
// both registries together.
struct ScanCount {
  uint64_t queries = 0, listed = 0, scanned = 0;
  static ScanCount Of(const game::GameManager& gm) {
    return {gm.targetsForPlayer.Queries() + gm.targetsForEnemy.Queries(),
            gm.targetsForPlayer.ListedEntries() + gm.targetsForEnemy.ListedEntries(),
            gm.targetsForPlayer.ScannedEntries() + gm.targetsForEnemy.ScannedEntries()};
  }
};

void PerFrame(benchmark::State& state, const char* name, uint64_t total) {
  state.counters[name] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
}

// BattleFrame/N and BattleFrameFullScan/N: the armies are brought into contact untimed (with the
// strips: the same battle either way), then the timed frames run with the given scan.
void Frames(benchmark::State& state, game::TargetScan scan) {
  BattleFixture b(static_cast<size_t>(state.range(0)));
  b.IntoContact();
  const uint64_t hitsBefore = b.Hits();
  const game::TargetScanScope choice(scan);
  const game::GameManager* gm = game::GameManager::instance.Get();
  const ScanCount before = ScanCount::Of(*gm);
  for (auto _ : state) b.engine->Step();
  Counters(state, b);
  ContactCounters(state, b, hitsBefore);
  const ScanCount after = ScanCount::Of(*gm);
  PerFrame(state, "scans", after.queries - before.queries);
  PerFrame(state, "entries", after.listed - before.listed);
  PerFrame(state, "scanned", after.scanned - before.scanned);
}

void BattleFrame(benchmark::State& state) { Frames(state, game::TargetScan::Strips); }
void BattleFrameFullScan(benchmark::State& state) { Frames(state, game::TargetScan::FullPass); }

// The floor of one full pass per query under BattleFrame/N: the same frames, played untimed with
// every closest-target query of the frame logged (its point, its reach, and its list's packed
// positions as the query found them); then each of those queries is timed as one pass over the
// whole of its list's positions in one array, the packed scan the full-scan frame makes, with no
// handle to follow and nothing else of the frame around it. "mismatches" counts answers that
// differ from the frame's own: always 0.
void PlainScans(benchmark::State& state) {
  BattleFixture b(static_cast<size_t>(state.range(0)));
  b.IntoContact();
  const uint64_t hitsBefore = b.Hits();
  const game::GameManager* gm = game::GameManager::instance.Get();
  game::TargetQueryLog logs[2];
  gm->targetsForPlayer.LogQueries(&logs[0]);
  gm->targetsForEnemy.LogQueries(&logs[1]);
  uint64_t scans = 0, entries = 0, mismatches = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (game::TargetQueryLog& log : logs) log.Clear();
    b.engine->Step();
    for (const game::TargetQueryLog& log : logs) {
      scans += log.queries.size();
      for (const game::TargetQueryLog::Query& q : log.queries) entries += log.lists[q.positions].count;
    }
    state.ResumeTiming();
    for (const game::TargetQueryLog& log : logs)
      for (const game::TargetQueryLog::Query& q : log.queries) {
        const game::TargetQueryLog::Positions& p = log.lists[q.positions];
        const int32_t found = game::ClosestInPacked(p.xs.data(), p.ys.data(), p.zs.data(), p.count, q.from, q.range);
        mismatches += found != q.answer;
      }
  }
  gm->targetsForPlayer.LogQueries(nullptr);
  gm->targetsForEnemy.LogQueries(nullptr);
  Counters(state, b);
  ContactCounters(state, b, hitsBefore);
  PerFrame(state, "scans", scans);
  PerFrame(state, "entries", entries);
  state.counters["mismatches"] = static_cast<double>(mismatches);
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

// Fixed frame counts, timed from the first hundred hits on: the battle moves on with every frame,
// so each size measures the same stretch of the fight whatever the machine, and every stretch
// ends with both sides still well stocked ("troops" and "enemies"): at 100 units the first
// hundred hits have already felled half the field, and the last of a side falls 260 frames on.
BENCHMARK(BattleFrame)->Arg(100)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BattleFrame)->Arg(1000)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BattleFrame)->Arg(10000)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BattleFrame)->Arg(30000)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BattleFrameFullScan)->Arg(100)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BattleFrameFullScan)->Arg(1000)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BattleFrameFullScan)->Arg(10000)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BattleFrameFullScan)->Arg(30000)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainScans)->Arg(100)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainScans)->Arg(1000)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainScans)->Arg(10000)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainScans)->Arg(30000)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(NavigationStep)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TriggerStep)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(SceneLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(SceneLoadFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(SceneReload)->Unit(benchmark::kMillisecond);
BENCHMARK(CloneTemplate)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReloadMemory)->Arg(100)->Arg(1500)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
