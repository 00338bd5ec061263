// The view that follows the fight: it moves only the drawn view (the scene's camera keeps its
// pose), a touch lands on the point drawn under the finger, it never turns or pans faster than a
// player can follow, and its shake comes at the gate's shatter only while the setting allows it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "TestSupport.h"
#include "app/Bot.h"
#include "app/Session.h"
#include "app/ShippedSession.h"
#include "app/render/DrawList.h"
#include "GameModule.h"
#include "feel/Settings.h"
#include "feel/ViewRig.h"
#include "flow/FeelEvents.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

namespace {

using engine::Vec2;
using engine::Vec3;

// A level of the shipped battle played by the automatic player at 540x960, as a phone shows it.
struct Watched {
  testing_support::TempDir prefs;
  std::unique_ptr<app::Session> session;
  std::unique_ptr<app::Bot> bot;

  explicit Watched(int32_t level, int32_t shake = 1) {
    game::RegisterGameTypes();
    session = std::make_unique<app::Session>(testing_support::ShippedSessionOptions(prefs.path));
    session->Engine().Prefs().SetInt("LevelNumber", level - 1);
    session->Engine().Prefs().SetInt(game::settings::kScreenShake.key, shake);
    session->SetScreen({540, 960});
    std::string error;
    if (!session->Load(error)) throw std::runtime_error(error);
    session->everyFrame = [this](engine::Engine& e) {
      if (!bot) bot = std::make_unique<app::Bot>(e, e.Def().seed);
      bot->BeforeFrame();
    };
    session->Frame(0.02);
    session->TapToPlay();
  }
  engine::Camera& Camera() { return *engine::Camera::main.Get(); }
};

float Degrees(engine::Quat a, engine::Quat b) {
  const float d = std::min(1.0f, std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))));
  return glm::degrees(2.0f * std::acos(d));
}

TEST(ViewRig, FollowsTheFightAtAPaceAPlayerCanFollowAndLeavesTheSceneCameraAlone) {
  engine::LogCapture quiet;
  Watched w(10, 0);  // shaking off: only the following is measured here
  const engine::GameObject& owner = w.Camera().Owner();
  const Vec3 scenePosition = owner.Position();
  const engine::Quat sceneRotation = owner.Rotation();
  engine::Quat lastTurn = w.Camera().DrawnRotation();
  Vec3 lastAim = w.session->View().Aim();
  float fastestTurn = 0, fastestPan = 0, travelled = 0;
  bool moving = false;
  const float dt = 0.02f;
  for (int frame = 0; frame < 1000 && w.session->Phase() == app::GamePhase::Gameplay; ++frame) {
    w.session->Frame(dt);
    const engine::Quat turn = w.Camera().DrawnRotation();
    const Vec3 aim = w.session->View().Aim();
    fastestTurn = std::max(fastestTurn, Degrees(turn, lastTurn) / dt);
    if (moving) fastestPan = std::max(fastestPan, glm::length(aim - lastAim) / dt / w.session->View().Size());
    travelled = std::max(travelled, glm::length(w.Camera().DrawnPosition() - scenePosition));
    lastTurn = turn;
    lastAim = aim;
    moving = !w.Camera().viewOffset.IsNone();  // the aim is the rig's from its first move on
    ASSERT_EQ(owner.Position(), scenePosition) << "the scene's camera is battle state: the rig never moves it";
    ASSERT_EQ(owner.Rotation(), sceneRotation);
  }
  EXPECT_GT(travelled, 5.0f) << "the view followed the fight";
  EXPECT_LE(fastestTurn, game::ViewRig::kMaxTurnSpeed * 1.01f);
  EXPECT_LE(fastestPan, game::ViewRig::kMaxPan * 2.0f * 1.05f) << "view heights per second";
  EXPECT_EQ(w.session->View().ShakeNow(), 0.0f);
}

TEST(ViewRig, ATouchLandsOnThePointDrawnUnderTheFinger) {
  engine::LogCapture quiet;
  Watched w(1);
  for (int i = 0; i < 300; ++i) w.session->Frame(0.02);  // the view has moved to the fight
  engine::Camera& cam = w.Camera();
  ASSERT_FALSE(cam.viewOffset.IsNone());
  const Vec2 screen{540, 960};
  const app::render::CameraView v = app::render::ViewOf(cam, screen);
  const glm::mat4 vp = v.projection * v.view;
  for (const Vec3 ground : {Vec3(0, 0, -4), Vec3(3, 0, 2), Vec3(-4, 0, 8), Vec3(1, 0, 14)}) {
    // Where the picture draws this ground point...
    const glm::vec4 clip = vp * glm::vec4(ground, 1);
    const Vec2 pixel{(clip.x / clip.w * 0.5f + 0.5f) * screen.x, (clip.y / clip.w * 0.5f + 0.5f) * screen.y};
    // ...is where a finger there reaches the ground.
    const engine::Ray ray = cam.ScreenPointToRay(pixel);
    ASSERT_LT(ray.direction.y, 0);
    const Vec3 hit = ray.origin + ray.direction * (-ray.origin.y / ray.direction.y);
    EXPECT_NEAR(hit.x, ground.x, 0.02f) << pixel.x << ", " << pixel.y;
    EXPECT_NEAR(hit.z, ground.z, 0.02f) << pixel.x << ", " << pixel.y;
  }
}

TEST(ViewRig, TheGatesShatterShakesTheViewUnlessTheSettingIsOff) {
  for (const int32_t shake : {1, 0}) {
    engine::LogCapture quiet;
    Watched w(1, shake);
    for (int i = 0; i < 100; ++i) w.session->Frame(0.02);
    game::FeelEvents::gateShatter.Invoke(game::GateShatterEvent{{0, 0, -10}});
    float most = 0, after = 0;
    for (int i = 0; i < 20; ++i) {
      w.session->Frame(0.02);
      most = std::max(most, w.session->View().ShakeNow());
    }
    for (int i = 0; i < 20; ++i) w.session->Frame(0.02);
    after = w.session->View().ShakeNow();
    if (shake) EXPECT_GT(most, 0.05f);
    else EXPECT_EQ(most, 0.0f);
    EXPECT_EQ(after, 0.0f) << "the shake is short";
  }
}

TEST(ViewRig, ABossBlowsShakeTheView) {
  engine::LogCapture quiet;
  Watched w(5);  // the brute's level
  float most = 0;
  for (int frame = 0; frame < 3000 && w.session->Phase() == app::GamePhase::Gameplay; ++frame) {
    w.session->Frame(0.02);
    most = std::max(most, w.session->View().ShakeNow());
  }
  EXPECT_GT(most, 0.02f);
  EXPECT_LE(most, game::ViewRig::kBossShake * 1.3f) << "a blow shakes less than the gate's shatter";
}

TEST(ViewRig, AFightFarOutIsSeenFlatterThanOneAtTheGateAndBothMeetTheGoals) {
  // The scene camera's turn, a phone's portrait lens and a gate 13 m wide and 4 m tall at z -10.
  const engine::Quat scene = engine::FromEuler({32, 0, 0});
  const game::Lens lens{60, 9.0f / 16.0f};
  game::GateBox gate;
  for (size_t i = 0; i < gate.size(); ++i)
    gate[i] = Vec3((i & 1) ? 6.6f : -6.6f, (i & 2) ? 4.2f : 0.0f, (i & 4) ? -9.2f : -10.8f);
  const game::FramingGoals goals;
  float lastPitch = goals.steepest + 1;
  // From a fight next to the gate to one as far out as a first clash: the band and the gate hold
  // everywhere, the units' height up to 19 m out (beyond it the box the framing holds, a little
  // smaller than most units drawn, falls short of it).
  const struct {
    Vec3 fight;
    bool tall;
  } cases[] = {{{0, 0, -5}, true}, {{1, 0, 3}, true}, {{-2, 0, 9}, true}, {{0, 0, 14}, false}};
  for (const auto& [fight, tall] : cases) {
    const game::Framing f = game::FrameFight(scene, lens, fight, gate);
    const std::string at = "fight at z " + std::to_string(fight.z);
    EXPECT_EQ(f.met, tall) << at;
    EXPECT_GE(f.fightFromTop, goals.fightTop) << at;
    EXPECT_LE(f.fightFromTop, goals.fightBottom) << at;
    EXPECT_LE(f.gateFromTop, goals.gateBottom) << at;
    if (tall) {
      EXPECT_GE(f.unitTall, goals.unitTall) << at;
    }
    EXPECT_LE(glm::length(f.position - (fight + Vec3(0, game::kUnitBox.y * 0.5f, 0))), goals.farthest * 1.01f) << at;
    EXPECT_GE(f.pitch, goals.flattest) << at;
    EXPECT_LE(f.pitch, lastPitch) << at << ": a fight farther out is not seen more steeply";
    lastPitch = f.pitch;
  }
  EXPECT_EQ(game::FrameFight(scene, lens, {0, 0, -5}, gate).pitch, goals.steepest)
      << "near the gate: the steepest view";
  EXPECT_LT(lastPitch, 0) << "far out: flatter than the scene's camera";
}

TEST(ViewRig, ABattleNobodyWatchesKeepsTheScenesOwnView) {
  engine::LogCapture quiet;
  testing_support::TempDir prefs;
  game::RegisterGameTypes();
  app::SessionOptions o = testing_support::ShippedSessionOptions(prefs.path);
  o.engine.settings["view"] = "still";
  app::Session s(o);
  s.SetScreen({540, 960});
  std::string error;
  ASSERT_TRUE(s.Load(error)) << error;
  s.Frame(0.02);
  s.TapToPlay();
  for (int i = 0; i < 200; ++i) s.Frame(0.02);
  EXPECT_TRUE(engine::Camera::main.Get()->viewOffset.IsNone());
}

}  // namespace
