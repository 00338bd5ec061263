// The closest-target query at registry sizes 10 to 10,000, in entries scanned per second.
//   ClosestTarget/N        a sensor's query when the registry's positions are already packed
//                          (every sensor after the first in a frame where nothing moved)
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

void ClosestTarget(benchmark::State& state) {
  Battle b(static_cast<size_t>(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    engine::GameObject* hit = b.gm->targetsForPlayer.Closest(b.sensors[i++ & 63], kRange);
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void ClosestTargetGather(benchmark::State& state) {
  Battle b(static_cast<size_t>(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    b.gm->targetsForPlayer.Invalidate();
    engine::GameObject* hit = b.gm->targetsForPlayer.Closest(b.sensors[i++ & 63], kRange);
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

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
BENCHMARK(ClosestTargetGather)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(ClosestTargetPlain)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(ClosestInPacked)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
