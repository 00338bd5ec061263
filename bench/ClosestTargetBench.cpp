// The closest-target query at registry sizes 10 to 10,000 (units spread over a square field 100 m
// on a side, sensors reaching 10 m), in entries actually scanned per second: counters "scanned",
// the entries a query went through, and "listed", the entries of its list (N).
//   ClosestTarget/N        a sensor's query when the registry's positions are already packed
//                          (every sensor after the first in a frame where nothing moved); from
//                          128 entries on, only the strips across the field its reach touches
//   ClosestTargetFullScan/N  the same query as one pass over the whole list (--full-scan)
//   ClosestTargetGather/N  the same query when the positions must be gathered first
//   ClosestTargetPlain/N   the definition entry by entry, through the handles
//   ClosestInPacked/N      the packed scan alone, without the check that the packed copy is current
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>

#include "battle/GameManager.h"
#include "GameModule.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ScratchFolder.h"
#include "battle/ClosestTarget.h"
#include "battle/TargetRegistry.h"

namespace {

struct Battle {
  engine::ScratchFolder prefs{"battle-bench"};  // one of its own: several runs may share the machine
  std::unique_ptr<engine::Engine> engine;
  game::GameManager* gm = nullptr;
  std::vector<engine::Vec3> sensors;

  explicit Battle(size_t units) {
    game::RegisterGameTypes();
    engine::Log::SetEcho(false);
    engine::EngineDef def;
    def.prefsFolder = prefs.path;
    engine = std::make_unique<engine::Engine>(def);
    auto scene = std::make_unique<engine::Scene>("Bench");
    engine::GameObject& manager = scene->CreateObject("GameManager");
    gm = &manager.AddComponent<game::GameManager>();
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> field(-50, 50), height(0, 2);
    for (size_t i = 0; i < units; ++i) {
      engine::GameObject& g = scene->CreateObject("Unit");
      g.SetPosition({field(rng), height(rng), field(rng)});
      gm->targetsForPlayer.Add(&g);
    }
    for (int i = 0; i < 64; ++i) sensors.push_back({field(rng), 0, field(rng)});
    engine->SetScene(std::move(scene));
  }
  ~Battle() {
    engine.reset();
  }
};

constexpr float kRange = 10;

// Items are the entries the queries really went through; "scanned" is their count per query.
void Scanned(benchmark::State& state, const game::TargetRegistry& r, uint64_t before) {
  const uint64_t scanned = r.ScannedEntries() - before;
  state.SetItemsProcessed(static_cast<int64_t>(scanned));
  state.counters["scanned"] = benchmark::Counter(static_cast<double>(scanned), benchmark::Counter::kAvgIterations);
  state.counters["listed"] = static_cast<double>(r.size());
}

void Queries(benchmark::State& state, game::TargetScan scan, bool gather) {
  Battle b(static_cast<size_t>(state.range(0)));
  const game::TargetScanScope choice(scan);
  const game::TargetRegistry& r = b.gm->targetsForPlayer;
  benchmark::DoNotOptimize(r.Closest(b.sensors[0], kRange));  // gathered (and sorted) before the clock
  const uint64_t before = r.ScannedEntries();
  size_t i = 0;
  for (auto _ : state) {
    if (gather) r.Invalidate();
    engine::GameObject* hit = r.Closest(b.sensors[i++ & 63], kRange);
    benchmark::DoNotOptimize(hit);
  }
  Scanned(state, r, before);
}

void ClosestTarget(benchmark::State& state) { Queries(state, game::TargetScan::Strips, false); }
void ClosestTargetFullScan(benchmark::State& state) { Queries(state, game::TargetScan::FullPass, false); }
void ClosestTargetGather(benchmark::State& state) { Queries(state, game::TargetScan::Strips, true); }

void ClosestTargetPlain(benchmark::State& state) {
  Battle b(static_cast<size_t>(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    const int32_t hit = game::ClosestTargetPlain(b.gm->targetsForPlayer.Entries(), b.sensors[i++ & 63], kRange);
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void ClosestInPacked(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const size_t padded = (n + 7) / 8 * 8;
  std::vector<float> xs(padded), ys(padded), zs(padded);
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> field(-50, 50), height(0, 2);
  for (size_t i = 0; i < n; ++i) {
    xs[i] = field(rng);
    ys[i] = height(rng);
    zs[i] = field(rng);
  }
  size_t i = 0;
  const engine::Vec3 sensors[4] = {{0, 0, 0}, {10, 0, 10}, {-20, 0, 5}, {30, 0, -30}};
  for (auto _ : state) {
    const int32_t hit = game::ClosestInPacked(xs.data(), ys.data(), zs.data(), n, sensors[i++ & 3], kRange);
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(ClosestTarget)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(ClosestTargetFullScan)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(ClosestTargetGather)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(ClosestTargetPlain)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(ClosestInPacked)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
