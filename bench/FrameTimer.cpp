// The battle frame timed the plain way, for builds without the benchmark library (WebAssembly
// under node): `battle_frame_timer [UNITS] [FRAMES] [disk|memory|page] [cold|warm|home]` sets up the
// battle of BattleFrame/UNITS, runs FRAMES frames (default 1000 units, 200 frames, the stretch
// BattleFrame/1000 times) and prints one JSON line: milliseconds per frame of wall clock and of
// processor time (the process's own, so a busy machine does not count; under node that includes
// the engine's compiler threads), the digest of the battle, the scan path, and the heap
// allocations (operator new) per frame. The same build natively gives the ratio of the two.
// "memory" keeps the store's file in memory (default "disk": a scratch folder), so the two builds
// can be compared on the battle alone: the page stores in the browser and the desktop on a thread.
// "page" is the page's store as it ships: the frames only note a change, and the write is made
// between frames, a quarter second apart (every 15th frame at 60 a second); those writes are timed
// apart ("storeMsPerFrame", per timed frame) and are not in the frame's time.
// "warm" plays the same stretch once untimed before the timed one, in the same process: the
// browser's engine compiles each function on its first call (and so would inside the timed
// stretch, for every function the stretch reaches first), and both builds meet their files,
// caches and memory for the first time; a battle of minutes pays that once (default "cold").
// "home" plays the page's own warm-up first (src/app/WarmUp.h, as the page does on its loading
// screen; timed apart as "warmUpMs"): the first seconds of the page's first battle.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "BattleField.h"
#include "MemoryStore.h"
#include "app/WarmUp.h"
#include "battle/ClosestTarget.h"
#include "platform/ScratchFolder.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
// clock() in the browser toolchain is the wall clock; node tells its own processor time.
EM_JS(double, NodeCpuMilliseconds, (), {
  const u = process.cpuUsage();
  return (u.user + u.system) / 1000;
});
double CpuMilliseconds() { return NodeCpuMilliseconds(); }
#else
#include <ctime>
double CpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
#endif

// Every allocation through operator new is counted (the game's containers, strings, callbacks).
namespace {
std::atomic<uint64_t> allocations{0};
}
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
  try {
    const long units = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
    const long frames = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 200;
    const std::string store = argc > 3 ? argv[3] : "disk";
    const std::string start = argc > 4 ? argv[4] : "cold";
    if (units < 2 || units > 100000 || frames < 1 || frames > 100000 ||
        (store != "disk" && store != "memory" && store != "page") || (start != "cold" && start != "warm" && start != "home")) {
      std::fprintf(stderr, "usage: battle_frame_timer [UNITS 2..100000] [FRAMES 1..100000] [disk|memory|page] [cold|warm|home]\n");
      return 2;
    }
    const bool page = store == "page";
    auto files = [&]() -> std::shared_ptr<engine::StoreFiles> {
      if (store != "disk") return std::make_shared<bench_support::MemoryStoreFiles>();
      return nullptr;
    };
    const engine::StoreWrites writes = page ? engine::StoreWrites::Deferred : engine::StoreWrites::Background;
    double warmUpMs = 0;
    if (start == "warm") {
      bench_support::BattleFixture first(static_cast<size_t>(units), files(), writes);
      for (long i = 0; i < frames; ++i) first.engine->Step();
    } else if (start == "home") {
      const engine::ScratchFolder warmUpPrefs("battle-warm-up");
      app::WarmUp warmUp({BATTLE_DEFAULT_ASSETS, warmUpPrefs.path});
      while (!warmUp.Play(1000)) {
      }
      if (!warmUp.Problem().empty()) throw std::runtime_error(warmUp.Problem());
      warmUpMs = warmUp.Milliseconds();
    }
    bench_support::BattleFixture b(static_cast<size_t>(units), files(), writes);
    constexpr long kFramesPerPageWrite = 15;  // a quarter second at 60 frames a second
    double storeWall = 0, storeCpu = 0;
    const auto began = std::chrono::steady_clock::now();
    const double cpuStart = CpuMilliseconds();
    const uint64_t allocationsBefore = allocations.load();
    for (long i = 0; i < frames; ++i) {
      b.engine->Step();
      if (page && (i + 1) % kFramesPerPageWrite == 0) {
        const auto writeBegan = std::chrono::steady_clock::now();
        const double writeCpu = CpuMilliseconds();
        b.engine->Prefs().WriteDeferred();
        storeCpu += CpuMilliseconds() - writeCpu;
        storeWall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - writeBegan).count();
      }
    }
    const double cpu = CpuMilliseconds() - cpuStart - storeCpu;
    const uint64_t allocated = allocations.load() - allocationsBefore;
    const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count() - storeWall;
    const double n = static_cast<double>(frames);
    std::printf("{\"units\": %ld, \"frames\": %ld, \"store\": \"%s\", \"start\": \"%s\", \"msPerFrame\": %.4f, \"cpuMsPerFrame\": %.4f, \"storeMsPerFrame\": %.4f, \"warmUpMs\": %.1f, \"digest\": %.0f, \"alive\": %zu, \"scan\": \"%s\", \"allocationsPerFrame\": %.1f}\n",
                units, frames, store.c_str(), start.c_str(), took / n, cpu / n, storeWall / n, warmUpMs, b.Digest(), b.Alive(),
                game::ScanPathName(game::ChosenScanPath()), static_cast<double>(allocated) / n);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "battle_frame_timer: %s\n", e.what());
    return 1;
  }
}
