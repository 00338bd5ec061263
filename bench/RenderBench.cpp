// Building and submitting a frame of the battle with the renderer, without a display: an
// OpenGL ES 3 context on EGL's surfaceless platform draws into a 1080x1920 framebuffer object.
//   RenderBuild/N   collecting what to draw (draw lists, UI, feedback) from a battle of N units,
//                   with what was kept from the frame before, as the game collects it
//   RenderBuildWalk/N  the same, walking the whole scene afresh (no cache)
//   RenderBuildPlaying/N  the same with the cache while the battle plays on between frames
//                   (untimed): everything moves, units fall and arrows fly ("walked": objects
//                   walked afresh over all the frames, "searches": times the whole scene was
//                   searched for the UI's canvases)
//   RenderFrame/N   the whole frame: collecting, one upload of the instances, the draws and a
//                   glFinish (so the GPU's work, here Mesa's software rasteriser, is inside)
//   RenderFrameShadows/N/S  RenderFrame with the sun's shadows forced soft (S 1, from the sun's
//                   depth map) or as blob discs (S 0); RenderFrame draws what the renderer affords
//                   (on a software rasteriser the blobs). Counter "soft": 1 when soft ones were drawn
//   RenderBuildParts/N, RenderFrameParts/N  the same with every unit drawn part by part (the
//                   collector's switch off: SceneCache::SetPosed), as before units were drawn whole
//   HordeFrame/P    the whole frame of the Horde from wave 17 (928 enemies) once its ranks have
//                   marched in (900 frames of 20 ms after tap to play), at 540x960 as the window
//                   under a virtual display draws it: units drawn whole (P 1) or part by part (P 0)
//                   (counter "seeThrough": the enemies drawn whole that were drawn see-through)
//   RenderFrameForms/N/C/L  RenderFrame with the see-through cull (C) and the least forms (L) each
//                   on (1) or off (0)
//   HordeFrameCull/C  HordeFrame/1 with the see-through draws of enemies nothing but enemies can
//                   cover left out (C 1, as drawn) or every enemy drawn see-through (C 0)
//   HordeFrameLeast/L  HordeFrame/1 with units a few pixels tall in their least form (L 1: round
//                   parts as boxes, the smallest parts left out) or their far form (L 0, as drawn)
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

#include <memory>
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
#include "combat/HordeWaves.h"
#include "feel/Feedback.h"
#include "platform/Engine.h"
#include "platform/ScratchFolder.h"

namespace {

constexpr int kWidth = 1080, kHeight = 1920;

// The benchmarks' battle field of N units, a few frames into the fight, with the feedback layer
// watching (hit flashes, health bars and numbers are part of the frame).
struct Battle : bench_support::BattleFixture {
  game::Feedback feedback;
  bool posed = true;  // units drawn whole, as the game's frame draws them

  explicit Battle(size_t total) : BattleFixture(total) {
    engine->screenSize = {kWidth, kHeight};
    for (int i = 0; i < 30; ++i) {
      engine->Step();
      feedback.Observe(*engine);
    }
  }

  // The world and the UI collected as the game does, with what was kept from the frame before.
  void Collect(app::render::DrawList& list, app::render::SceneCache& cache, app::render::UiCache& ui) {
    cache.SetPosed(posed);
    const double now = engine->Time();
    app::render::CollectScene(engine->ActiveScene(), static_cast<float>(now), list, cache,
                              [&](const engine::GameObject& g) { return feedback.Flash(g.Id(), now); });
    auto commands = app::render::CollectUi(engine->ActiveScene(), {kWidth, kHeight}, ui);
    benchmark::DoNotOptimize(commands.data());
  }
};

// The renderer on a headless context, drawing into a framebuffer of the benchmarks' size; the
// benchmark is skipped, saying why, when any of it cannot be had.
struct Drawing {
  app::HeadlessGl gl;
  std::unique_ptr<app::Framebuffer> fb;
  app::render::GlRenderer renderer;

  explicit Drawing(benchmark::State& state) {
    std::string error;
    if (!gl.Open(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    fb = std::make_unique<app::Framebuffer>(kWidth, kHeight);
    if (!fb->Complete() || !renderer.Init(app::render::FindFont(), error)) {
      state.SkipWithError(("no renderer: " + error).c_str());
      fb.reset();
    }
  }
  bool Ready() const { return fb != nullptr; }
};

// The world and the UI as the game collects them: with what was kept from the frame before (the frame is the
// same each time, so after the first this is the cost of a frame in which nothing was added or
// taken away, every unit's pose worked out again).
void Build(benchmark::State& state, bool posed) {
  Battle b(static_cast<size_t>(state.range(0)));
  b.posed = posed;
  app::render::DrawList list;
  app::render::SceneCache cache;
  app::render::UiCache ui;
  size_t draws = 0, whole = 0;
  for (auto _ : state) {
    b.Collect(list, cache, ui);
    draws = list.SolidCount();
    whole = list.posed.size();
  }
  state.counters["draws"] = static_cast<double>(draws);
  state.counters["whole"] = static_cast<double>(whole);  // units drawn whole (one instance each)
  state.counters["digest"] = b.Digest();
}
void RenderBuild(benchmark::State& state) { Build(state, true); }
void RenderBuildParts(benchmark::State& state) { Build(state, false); }

// The same without the cache: the whole scene walked afresh each frame (what a frame costs when
// everything in it is new).
void RenderBuildWalk(benchmark::State& state) {
  Battle b(static_cast<size_t>(state.range(0)));
  app::render::DrawList list;
  const double now = b.engine->Time();
  for (auto _ : state) {
    app::render::CollectScene(b.engine->ActiveScene(), static_cast<float>(now), list,
                              [&](const engine::GameObject& g) { return b.feedback.Flash(g.Id(), now); });
    auto ui = app::render::CollectUi(b.engine->ActiveScene(), {kWidth, kHeight});
    benchmark::DoNotOptimize(ui.data());
  }
  state.counters["draws"] = static_cast<double>(list.SolidCount());
  state.counters["digest"] = b.Digest();
}

// The same with the battle playing on between the collections (untimed): every unit moved and
// posed anew, arrows and the fallen come and go, so the cache is checked and walked afresh where
// the scene changed, as in the game.
void RenderBuildPlaying(benchmark::State& state) {
  Battle b(static_cast<size_t>(state.range(0)));
  app::render::DrawList list;
  app::render::SceneCache cache;
  app::render::UiCache ui;
  size_t draws = 0;
  for (auto _ : state) {
    state.PauseTiming();
    b.engine->Step();
    b.feedback.Observe(*b.engine);
    state.ResumeTiming();
    b.Collect(list, cache, ui);
    draws = list.SolidCount();
  }
  state.counters["draws"] = static_cast<double>(draws);
  state.counters["walked"] = static_cast<double>(cache.Walked());
  state.counters["searches"] = static_cast<double>(ui.Searches());
  state.counters["digest"] = b.Digest();
}

void Frame(benchmark::State& state, bool posed, bool cull = true, bool least = false) {
  Drawing d(state);
  if (!d.Ready()) return;
  d.renderer.CullSeeThrough(cull);
  d.renderer.DrawLeastForms(least);
  Battle b(static_cast<size_t>(state.range(0)));
  app::render::Frame frame;
  frame.posedUnits = posed;
  for (auto _ : state) {
    app::render::CollectFrame(*b.engine, {kWidth, kHeight}, &b.feedback, {}, frame);
    d.renderer.Render(frame, {kWidth, kHeight});
    glFinish();
  }
  state.counters["frame"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["digest"] = b.Digest();
}
void RenderFrame(benchmark::State& state) { Frame(state, true); }
void RenderFrameParts(benchmark::State& state) { Frame(state, false); }
void RenderFrameForms(benchmark::State& state) { Frame(state, true, state.range(1) != 0, state.range(2) != 0); }

// The Horde's wave 17 on the field, the frame the window draws of it.
void Horde(benchmark::State& state, bool posed, bool cull, bool least) {
  constexpr int w = 540, h = 960;
  app::HeadlessGl gl;
  std::string error;
  if (!gl.Open(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  app::Framebuffer fb(w, h);
  app::render::GlRenderer renderer;
  if (!fb.Complete() || !renderer.Init(app::render::FindFont(), error)) {
    state.SkipWithError(("no renderer: " + error).c_str());
    return;
  }
  game::RegisterGameTypes();
  engine::ScratchFolder prefs("battle-bench");
  app::SessionOptions o;
  o.scene = "Horde";
  o.engine.assetsFolder = BATTLE_DEFAULT_ASSETS;
  o.engine.prefsFolder = prefs.path;
  app::Session session(o);
  session.SetScreen({w, h});
  if (!session.Load(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  engine::GameObject* waves = session.Engine().ActiveScene().FindByName("HordeWaves");
  game::HordeWaves* horde = waves ? waves->GetComponent<game::HordeWaves>() : nullptr;
  if (!horde) {
    state.SkipWithError("no HordeWaves in the Horde scene");
    return;
  }
  horde->firstWave = 17;
  session.Frame(0.02);
  session.TapToPlay();
  for (int i = 0; i < 900; ++i) session.Frame(0.02);
  app::render::Frame frame;
  frame.posedUnits = posed;
  renderer.CullSeeThrough(cull);
  renderer.DrawLeastForms(least);
  for (auto _ : state) {
    app::render::CollectFrame(session.Engine(), {w, h}, &session.Feedback(), {}, frame);
    renderer.Render(frame, {w, h});
    glFinish();
  }
  state.counters["solids"] = static_cast<double>(frame.list.SolidCount());
  state.counters["whole"] = static_cast<double>(frame.list.posed.size());
  state.counters["seeThrough"] = static_cast<double>(renderer.SeeThroughDrawn());
}
void HordeFrame(benchmark::State& state) { Horde(state, state.range(0) != 0, true, false); }
void HordeFrameCull(benchmark::State& state) { Horde(state, true, state.range(0) != 0, false); }
void HordeFrameLeast(benchmark::State& state) { Horde(state, true, true, state.range(0) != 0); }

void RenderFrameShadows(benchmark::State& state) {
  Drawing d(state);
  if (!d.Ready()) return;
  d.renderer.SetShadows(state.range(1) ? app::render::ShadowMode::Soft : app::render::ShadowMode::Blobs);
  Battle b(static_cast<size_t>(state.range(0)));
  app::render::Frame frame;
  for (auto _ : state) {
    app::render::CollectFrame(*b.engine, {kWidth, kHeight}, &b.feedback, {}, frame);
    d.renderer.Render(frame, {kWidth, kHeight});
    glFinish();
  }
  state.counters["soft"] = d.renderer.DrewSoftShadows() ? 1 : 0;
  state.counters["digest"] = b.Digest();
}

void ShippedScreen(benchmark::State& state) {
  Drawing d(state);
  if (!d.Ready()) return;
  std::string error;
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
  app::render::Frame frame;
  for (auto _ : state) {
    session.Frame(0.02);
    app::render::CollectFrame(session.Engine(), {kWidth, kHeight}, &session.Feedback(), {}, frame);
    d.renderer.Render(frame, {kWidth, kHeight});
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
BENCHMARK(RenderBuildParts)->Arg(1000)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderBuildWalk)->Arg(1000)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderBuildPlaying)->Arg(1000)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderFrame)->Arg(1000)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RenderFrameShadows)->Args({100, 0})->Args({100, 1})->Args({1000, 0})->Args({1000, 1})->Iterations(100)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RenderFrameParts)->Arg(1000)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RenderFrameForms)->Args({1000, 0, 0})->Args({1000, 0, 1})->Args({1000, 1, 1})->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HordeFrame)->Arg(1)->Arg(0)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HordeFrameCull)->Arg(1)->Arg(0)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HordeFrameLeast)->Arg(1)->Arg(0)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ShippedTexts)->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(ShippedScreen)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FontBake)->Unit(benchmark::kMillisecond);
