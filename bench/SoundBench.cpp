// The sound's share of the game's time.
//   SoundBankRender   synthesising every sound of the game, as the first start-up does
//   SoundFrame/N      the per-frame sound work of a battle with N units: the events of each frame
//                     of BattleFrame/N's stretch, recorded once, are told again to the sound (it
//                     picks, places and starts its sounds, and the mixer runs its rules), and its
//                     end-of-frame step runs. Counters: "frame" seconds of sound work per frame,
//                     "battleFrame" seconds per frame of the battle itself, "share" the first over
//                     the second, "events" and "started" per frame.
//   MixBusSecond      the window's and the page's own mix: one second of output (in the output's
//                     buffers of 1024 frames) with every voice busy, the music and the bed playing,
//                     through the high-pass and the limiter. Counter: "share" of a core it takes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "BattleField.h"
#include "flow/FeelEvents.h"
#include "feel/SoundBank.h"
#include "feel/SoundFeel.h"
#include "platform/MixBus.h"

namespace {

using bench_support::BattleFixture;

void SoundBankRender(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(game::RenderSoundBank().size());
}

// Keeps every event of the frames it listens to, as calls that raise it again.
struct Recording : engine::Object {
  std::vector<std::vector<std::function<void()>>> frames{1};
  template <class E>
  void Keep(engine::Slot<const E&>& slot, const E& e) {
    frames.back().push_back([&slot, e] { slot.Invoke(e); });
  }
  void Hit(const game::HitEvent& e) { Keep(game::FeelEvents::hit, e); }
  void Death(const game::DeathEvent& e) { Keep(game::FeelEvents::death, e); }
  void Launch(const game::ProjectileLaunchEvent& e) { Keep(game::FeelEvents::projectileLaunch, e); }
  void Land(const game::ProjectileLandEvent& e) { Keep(game::FeelEvents::projectileLand, e); }
  void Place(const game::PlacementEvent& e) { Keep(game::FeelEvents::placement, e); }
  void State(const game::StateChangeEvent& e) { Keep(game::FeelEvents::stateChange, e); }
  void Shatter(const game::GateShatterEvent& e) { Keep(game::FeelEvents::gateShatter, e); }
  void Alert(const game::ApproachAlertEvent& e) { Keep(game::FeelEvents::approachAlert, e); }
  Recording() { Listen(true); }
  ~Recording() override { Listen(false); }
  void Listen(bool on) {
    const auto wire = [this, on](auto& slot, auto handler) { game::Wire(on, slot, *this, handler); };
    using F = game::FeelEvents;
    wire(F::hit, &Recording::Hit);
    wire(F::death, &Recording::Death);
    wire(F::projectileLaunch, &Recording::Launch);
    wire(F::projectileLand, &Recording::Land);
    wire(F::placement, &Recording::Place);
    wire(F::stateChange, &Recording::State);
    wire(F::gateShatter, &Recording::Shatter);
    wire(F::approachAlert, &Recording::Alert);
  }
};

void SoundFrame(benchmark::State& state) {
  const auto frames = static_cast<size_t>(state.range(1));
  BattleFixture b(static_cast<size_t>(state.range(0)));
  std::vector<std::vector<std::function<void()>>> recorded;
  double battleSeconds = 0;
  {
    Recording r;
    for (size_t f = 0; f < frames; ++f) {
      const auto t0 = std::chrono::steady_clock::now();
      b.engine->Step();
      battleSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      r.frames.emplace_back();
    }
    recorded = std::move(r.frames);
  }
  // The battle's engine keeps time still from here on; the sound runs on its own steps, in the
  // battle's frame time, and hears the battle's camera (it is the main one).
  size_t events = 0, frame = 0;
  int64_t started = 0;
  double soundSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto clock = std::make_unique<engine::Engine>(b.engine->Def());
    clock->screenSize = b.engine->screenSize;
    auto sound = std::make_unique<game::SoundFeel>(*clock);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    for (const auto& calls : recorded) {
      for (const auto& raise : calls) raise();
      clock->Step();          // the sound's clock (an engine without a scene runs no hooks) ...
      sound->BeforeStart();   // ... so its frame hooks run here, as the battle's engine runs them
      sound->Late(0.02f);
      events += calls.size();
      ++frame;
    }
    soundSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    started += sound->StartCount();
    sound.reset();
    clock.reset();
    state.ResumeTiming();
  }
  const double perFrame = 1.0 / static_cast<double>(std::max<size_t>(frame, 1));
  const double battleFrame = battleSeconds / static_cast<double>(std::max<size_t>(frames, 1));
  state.counters["frame"] = soundSeconds * perFrame;
  state.counters["battleFrame"] = battleFrame;
  state.counters["share"] = soundSeconds * perFrame / battleFrame;
  state.counters["events"] = static_cast<double>(events) * perFrame;
  state.counters["started"] = static_cast<double>(started) * perFrame;
}

void MixBusSecond(benchmark::State& state) {
  engine::MixBus bus;
  const auto& bank = game::SoundBank();
  for (size_t i = 0; i < bank.size(); ++i) bus.Load(static_cast<int32_t>(i), *bank[i].data);
  const int32_t music = static_cast<int32_t>(bank.size()) - 2;  // music_battle, then bed_battle
  bus.Music(music, 0.8f);
  bus.Bed(music + 1, 0.8f);
  std::vector<float> out(2 * 1024);
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int chunk = 0; chunk < 44100 / 1024 + 1; ++chunk) {
      // Every voice restarts on its sound as it ends, so all 24 always play.
      for (int32_t v = 0; v < 24; ++v)
        if (chunk % 4 == 0) bus.Start(v, v % 14 + 4, {0.5f, static_cast<float>(v % 5) * 0.4f - 0.8f, 1.0f + 0.01f * static_cast<float>(v)});
      bus.Render(out.data(), 1024);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["share"] = seconds / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}

BENCHMARK(SoundBankRender)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(SoundFrame)->Args({1000, 200})->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(MixBusSecond)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
