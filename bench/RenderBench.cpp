// Building and submitting a frame of the battle with the renderer, without a display: an
// OpenGL ES 3 context on EGL's surfaceless platform draws into a 1080x1920 framebuffer object.
//   RenderBuild/N   collecting what to draw (draw lists, UI, feedback) from a battle of N units
//   RenderFrame/N   the whole frame: collecting, one upload of the instances, the draws and a
//                   glFinish (so the GPU's work, here Mesa's software rasteriser, is inside)
//   ShippedScreen/H/B  the whole frame of the shipped battle's level 4 with the hints setting H
//                   (1 on, 0 off), on its home screen (B 0) or in the battle (B 1): on against off
//                   prices the teaching hints (the card with its unit drawn from its model, the
//                   walls glow)
//   FontBake        reading and baking the game's fonts into the atlas at start: ASCII, the signs
//                   and every character of the language files (counters "glyphs", the code points
//                   asked for beyond ASCII, and "atlas", its texels in millions)
//   ShippedTexts/L  collecting the whole frame of the shipped battle (no GL) with its texts drawn in
//                   English (L 0, as written) or looked up in another language's table (L 5, Russian):
//                   the two price the lookup
// Counters: "draws" solid instances per frame, "digest" a hash of every object's world position
// after the frames (drawing reads the battle and never changes it: the digest is the battle's).
#include <benchmark/benchmark.h>

#include <string>

#include "BattleField.h"
#include "GameModule.h"
#include "app/Session.h"
#include "app/desktop/HeadlessGl.h"
#include "app/render/DrawList.h"
#include "app/render/Font.h"
#include "app/render/FrameList.h"
#include "app/render/GlRenderer.h"
#include "app/render/UiList.h"
#include "feel/Feedback.h"
#include "platform/Engine.h"
#include "platform/ScratchFolder.h"

namespace {

constexpr int kWidth = 1080, kHeight = 1920;

// The benchmarks' battle field of N units, a few frames into the fight, with the feedback layer
// watching (hit flashes, health bars and numbers are part of the frame).
struct Battle : bench_support::BattleFixture {
  game::Feedback feedback;

  explicit Battle(size_t total) : BattleFixture(total) {
    engine->screenSize = {kWidth, kHeight};
    for (int i = 0; i < 30; ++i) {
      engine->Step();
      feedback.Observe(*engine);
    }
  }
};

void RenderBuild(benchmark::State& state) {
  Battle b(static_cast<size_t>(state.range(0)));
  app::render::DrawList list;
  const double now = b.engine->Time();
  size_t draws = 0;
  for (auto _ : state) {
    app::render::CollectScene(b.engine->ActiveScene(), static_cast<float>(now), list,
                              [&](const engine::GameObject& g) { return b.feedback.Flash(g.Id(), now); });
    auto ui = app::render::CollectUi(b.engine->ActiveScene(), {kWidth, kHeight});
    benchmark::DoNotOptimize(ui.data());
    draws = list.SolidCount();
  }
  state.counters["draws"] = static_cast<double>(draws);
  state.counters["digest"] = b.Digest();
}

void RenderFrame(benchmark::State& state) {
  app::HeadlessGl gl;
  std::string error;
  if (!gl.Open(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  Battle b(static_cast<size_t>(state.range(0)));
  app::Framebuffer fb(kWidth, kHeight);
  app::render::GlRenderer renderer;
  if (!fb.Complete() || !renderer.Init(app::render::FindFont(), error)) {
    state.SkipWithError(("no renderer: " + error).c_str());
    return;
  }
  app::render::Frame frame;
  for (auto _ : state) {
    app::render::CollectFrame(*b.engine, {kWidth, kHeight}, &b.feedback, {}, frame);
    renderer.Render(frame, {kWidth, kHeight});
    glFinish();
  }
  state.counters["frame"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["digest"] = b.Digest();
}

void ShippedScreen(benchmark::State& state) {
  app::HeadlessGl gl;
  std::string error;
  if (!gl.Open(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  game::RegisterGameTypes();
  engine::ScratchFolder prefs("battle-bench");
  app::SessionOptions o;
  o.engine.assetsFolder = BATTLE_DEFAULT_ASSETS;
  o.engine.prefsFolder = prefs.path;
  app::Session session(o);
  session.Engine().Prefs().SetInt("LevelNumber", 3);
  session.Engine().Prefs().SetInt("Settings.Hints", static_cast<int32_t>(state.range(0)));
  session.SetScreen({kWidth, kHeight});
  if (!session.Load(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  session.Frame(0.02);
  if (state.range(1)) session.TapToPlay();
  for (int i = 0; i < 30; ++i) session.Frame(0.02);
  app::Framebuffer fb(kWidth, kHeight);
  app::render::GlRenderer renderer;
  if (!fb.Complete() || !renderer.Init(app::render::FindFont(), error)) {
    state.SkipWithError(("no renderer: " + error).c_str());
    return;
  }
  app::render::Frame frame;
  for (auto _ : state) {
    session.Frame(0.02);
    app::render::CollectFrame(session.Engine(), {kWidth, kHeight}, &session.Feedback(), {}, frame);
    renderer.Render(frame, {kWidth, kHeight});
    glFinish();
  }
}

void FontBake(benchmark::State& state) {
  const app::render::FontSources fonts = app::render::FindFonts(BATTLE_DEFAULT_ASSETS);
  if (fonts.files.empty()) {
    state.SkipWithError("no font (scripts/setup.sh)");
    return;
  }
  app::render::Font font;
  std::string error;
  for (auto _ : state) {
    if (!font.Load(fonts, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.counters["glyphs"] = static_cast<double>(fonts.codePoints.size());
  state.counters["atlas"] = static_cast<double>(font.Atlas().size()) / 1e6;
}

void ShippedTexts(benchmark::State& state) {
  game::RegisterGameTypes();
  engine::ScratchFolder prefs("battle-bench");
  app::SessionOptions o;
  o.engine.assetsFolder = BATTLE_DEFAULT_ASSETS;
  o.engine.prefsFolder = prefs.path;
  app::Session session(o);
  session.Engine().Prefs().SetInt("Settings.Language", static_cast<int32_t>(state.range(0)));
  session.SetScreen({kWidth, kHeight});
  std::string error;
  if (!session.Load(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  session.Frame(0.02);
  session.TapToPlay();
  for (int i = 0; i < 150; ++i) session.Frame(0.02);
  app::render::Frame frame;
  size_t texts = 0;
  for (auto _ : state) {
    app::render::CollectFrame(session.Engine(), {kWidth, kHeight}, &session.Feedback(), {}, frame);
    benchmark::DoNotOptimize(frame.ui.data());
  }
  for (const auto& c : frame.ui) texts += c.kind == app::render::UiCommand::Kind::Text;
  state.counters["texts"] = static_cast<double>(texts);
}

}  // namespace

// Fixed counts (the same frame again and again: the battle does not move on), so that each
// repetition takes some seconds and the median is steady: a whole frame takes tens of
// milliseconds on a software rasteriser, and half a second's default would be a handful of them.
BENCHMARK(RenderBuild)->Arg(1000)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderFrame)->Arg(1000)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ShippedTexts)->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(ShippedScreen)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FontBake)->Unit(benchmark::kMillisecond);
