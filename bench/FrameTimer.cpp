// The battle frame timed the plain way, for builds without the benchmark library (WebAssembly
// under node): `battle_frame_timer [UNITS] [FRAMES]` sets up the battle of BattleFrame/UNITS,
// runs FRAMES frames (default 1000 units, 200 frames, the stretch BattleFrame/1000 times) and
// prints one JSON line: milliseconds per frame (wall clock), the digest of the battle, the scan
// path. The same build natively gives the ratio of the two.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BattleField.h"
#include "battle/ClosestTarget.h"

int main(int argc, char** argv) {
  try {
    const long units = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
    const long frames = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 200;
    if (units < 2 || units > 100000 || frames < 1 || frames > 100000) {
      std::fprintf(stderr, "usage: battle_frame_timer [UNITS 2..100000] [FRAMES 1..100000]\n");
      return 2;
    }
    bench_support::BattleFixture b(static_cast<size_t>(units));
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < frames; ++i) b.engine->Step();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("{\"units\": %ld, \"frames\": %ld, \"msPerFrame\": %.4f, \"digest\": %.0f, \"alive\": %zu, \"scan\": \"%s\"}\n",
                units, frames, took.count() / static_cast<double>(frames), b.Digest(), b.Alive(),
                game::ScanPathName(game::ChosenScanPath()));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "battle_frame_timer: %s\n", e.what());
    return 1;
  }
}
