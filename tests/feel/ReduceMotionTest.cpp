// Reduced motion: the same level played by the automatic player with the setting off and on. On,
// the view never shakes, no unit is drawn flashed, no number flies (damage numbers, the "+10"
// to the cash) and the puffs keep a quarter of their particles; the battle itself is the same,
// checkpoint for checkpoint.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/Bot.h"
#include "app/Replay.h"
#include "app/Session.h"
#include "app/ShippedSession.h"
#include "app/render/DrawList.h"
#include "app/render/FrameList.h"
#include "GameModule.h"
#include "feel/Settings.h"
#include "feel/ViewRig.h"
#include "flow/FeelEvents.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

namespace {

using app::render::UiCommand;

// What one playing of a level showed and how it went.
struct Played {
  std::vector<std::string> checkpoints;  ///< the battle's digest every 25 frames
  std::string result;
  float mostShake = 0;
  int flying = 0;          ///< frames' texts of flying numbers ("-12", "+10")
  int flashedFrames = 0;   ///< frames whose solids differ from the same frame collected without flashes
  size_t particles = 0;    ///< over every frame
};

bool FlyingNumber(const UiCommand& c) {
  return c.kind == UiCommand::Kind::Text && c.text.size() >= 2 && (c.text[0] == '-' || c.text[0] == '+') &&
         std::all_of(c.text.begin() + 1, c.text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

bool SameSolids(const app::render::DrawList& a, const app::render::DrawList& b) {
  for (size_t m = 0; m < a.solids.size(); ++m) {
    if (a.solids[m].size() != b.solids[m].size()) return false;
    for (size_t i = 0; i < a.solids[m].size(); ++i) {
      const engine::Color x = a.solids[m][i].color, y = b.solids[m][i].color;
      if (x.r != y.r || x.g != y.g || x.b != y.b || x.a != y.a) return false;
    }
  }
  // Units drawn whole flash through their instances.
  if (a.posed.size() != b.posed.size()) return false;
  for (size_t i = 0; i < a.posed.size(); ++i)
    if (a.posed[i].glow != b.posed[i].glow) return false;
  return true;
}

Played Play(int32_t level, int32_t reduceMotion) {
  engine::LogCapture quiet;
  testing_support::TempDir prefs;
  game::RegisterGameTypes();
  app::Session session(testing_support::ShippedSessionOptions(prefs.path));
  session.Engine().Prefs().SetInt("LevelNumber", level - 1);
  session.Engine().Prefs().SetInt(game::settings::kReduceMotion.key, reduceMotion);
  session.SetScreen({540, 960});
  std::string error;
  if (!session.Load(error)) throw std::runtime_error(error);
  std::unique_ptr<app::Bot> bot;
  session.everyFrame = [&bot](engine::Engine& e) {
    if (!bot) bot = std::make_unique<app::Bot>(e, e.Def().seed);
    bot->BeforeFrame();
  };
  session.Frame(0.02);
  session.TapToPlay();
  Played p;
  app::render::Frame frame;
  app::render::DrawList unflashed;
  app::render::SceneCache unflashedCache;  // drawn as the frame draws its units
  unflashedCache.SetPosed(frame.posedUnits);
  for (int i = 0; i < 4000 && session.Phase() == app::GamePhase::Gameplay; ++i) {
    // A shatter told to the feel alone, as the gate's fall tells it: the view would shake.
    if (i == 100) game::FeelEvents::gateShatter.Invoke(game::GateShatterEvent{{0, 0, -10}});
    session.Frame(0.02);
    engine::Engine& e = session.Engine();
    if (i % 25 == 0) p.checkpoints.push_back(app::CheckpointDigest(e));
    p.mostShake = std::max(p.mostShake, session.View().ShakeNow());
    app::render::CollectFrame(e, {540, 960}, &session.Feedback(), "", frame);
    for (const UiCommand& c : frame.ui) p.flying += FlyingNumber(c) ? 1 : 0;
    p.particles += frame.list.particles.size();
    app::render::CollectScene(e.ActiveScene(), static_cast<float>(e.Time()), unflashed, unflashedCache, {},
                              app::render::PaletteFor(e.Prefs()), reduceMotion != 0);
    if (!SameSolids(frame.list, unflashed)) ++p.flashedFrames;
  }
  p.result = app::GameStateName(session.Engine());
  p.checkpoints.push_back(app::CheckpointDigest(session.Engine()));
  return p;
}

TEST(ReduceMotion, DrawsNoShakeFlashOrFlyingNumberAndFewerParticlesInTheSameBattle) {
  const Played moving = Play(2, 0);
  const Played still = Play(2, 1);
  ASSERT_EQ(moving.result, "Complete") << "the bot wins level 2";
  EXPECT_EQ(still.result, moving.result);
  EXPECT_EQ(still.checkpoints, moving.checkpoints) << "only the drawing changes";
  // Everything the setting removes is there while it is off.
  EXPECT_GT(moving.mostShake, 0.05f);
  EXPECT_GT(moving.flying, 0);
  EXPECT_GT(moving.flashedFrames, 0);
  EXPECT_EQ(still.mostShake, 0.0f);
  EXPECT_EQ(still.flying, 0);
  EXPECT_EQ(still.flashedFrames, 0);
  ASSERT_GT(moving.particles, 0u);
  EXPECT_LE(still.particles * 10, moving.particles * 3) << still.particles << " of " << moving.particles;
  EXPECT_GT(still.particles * 5, moving.particles) << "thinned, not gone";
}

}  // namespace
