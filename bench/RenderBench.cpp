// Building and submitting a frame of the battle with the renderer, without a display: an
// OpenGL ES 3 context on EGL's surfaceless platform draws into a 1080x1920 framebuffer object.
//   RenderBuild/N   collecting what to draw (draw lists, UI, feedback) from a battle of N units
//   RenderFrame/N   the whole frame: collecting, one upload of the instances, the draws and a
//                   glFinish (so the GPU's work, here Mesa's software rasteriser, is inside)
// Counters: "draws" solid instances per frame, "digest" a hash of every object's world position
// after the frames (drawing reads the battle and never changes it: the digest is the battle's).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "GameModule.h"
#include "app/desktop/HeadlessGl.h"
#include "app/render/DrawList.h"
#include "app/render/Font.h"
#include "app/render/GlRenderer.h"
#include "app/render/UiList.h"
#include "battle/GameManager.h"
#include "feel/Feedback.h"
#include "flow/LevelManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace {

constexpr int kWidth = 1080, kHeight = 1920;

// The battle scene with N units facing each other in front of the gate, woken and started.
struct Battle {
  std::filesystem::path prefs;
  std::unique_ptr<engine::Engine> engine;
  feel::Feedback feedback;

  explicit Battle(size_t units) {
    game::RegisterGameTypes();
    engine::Log::SetEcho(false);
    prefs = std::filesystem::temp_directory_path() / ("battle-bench-render-" + std::to_string(units));
    std::filesystem::remove_all(prefs);
    std::filesystem::create_directories(prefs);
    engine::EngineDef def;
    def.assetsFolder = BATTLE_DEFAULT_ASSETS;
    def.prefsFolder = prefs;
    engine = std::make_unique<engine::Engine>(def);
    engine->screenSize = {kWidth, kHeight};
    engine->LoadScene("Battle");
    engine->Step();
    engine::Scene& scene = engine->ActiveScene();
    game::GameManager* gm = game::GameManager::instance.Get();
    game::LevelManager* levels = game::LevelManager::Instance.Get();
    engine::GameObject* level = levels ? levels->currentLevel.levelData.Get() : nullptr;
    engine::GameObject* army = level ? level->Find("Enemies") : nullptr;
    if (!gm || !army) throw std::runtime_error("the battle scene has no manager or no level army");
    const engine::GameObject* troop = gm->MelleAttackChar.Get();
    const engine::GameObject* enemy = scene.Template("EnemySoldier");
    if (!troop || !enemy) throw std::runtime_error("a template is missing");
    const size_t perSide = units / 2, cols = 25;
    for (size_t i = 0; i < units; ++i) {
      const bool enemySide = i >= perSide;
      const size_t k = enemySide ? i - perSide : i;
      const float x = (static_cast<float>(k % cols) - 12.0f) * 1.4f;
      const float depth = 2.0f + static_cast<float>(k / cols) * 1.4f;
      const engine::Vec3 at{x, 0, enemySide ? 14.0f + depth : 14.0f - depth};
      if (enemySide) {
        scene.Instantiate(*enemy, at, engine::FromEuler({0, 180, 0}), army);
      } else {
        engine::GameObject& t = scene.Instantiate(*troop, at, engine::Identity());
        gm->targetsForEnemy.Add(&t);
      }
    }
    if (engine::GameObject* ui = scene.FindByName("UIManager")) ui->SendMessage("TapToPlay");
    for (int i = 0; i < 30; ++i) {
      engine->Step();
      feedback.Observe(*engine);
    }
  }
  ~Battle() {
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(prefs, ec);
  }

  double Digest() const {
    uint64_t h = 1469598103934665603ull;
    engine->ActiveScene().ForEach([&](engine::GameObject& g) {
      const engine::Vec3 p = g.Position();
      for (float v : {p.x, p.y, p.z}) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
      }
    });
    return static_cast<double>(h >> 12);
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
  for (auto _ : state) {
    renderer.Render(*b.engine, {kWidth, kHeight}, &b.feedback);
    glFinish();
  }
  state.counters["frame"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["digest"] = b.Digest();
}

}  // namespace

BENCHMARK(RenderBuild)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderFrame)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
