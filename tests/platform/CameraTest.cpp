#include "platform/Camera.h"

#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "GameModule.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "TestSupport.h"

namespace engine {
namespace {

TEST(Camera, RayThroughAPointComesBackToThatPoint) {
  game::RegisterGameTypes();
  Log::SetEcho(false);
  testing_support::TempDir prefs;
  EngineDef def;
  def.prefsFolder = prefs.path;
  def.assetsFolder = BATTLE_TEST_ASSETS;
  def.settings = {{"screenWidth", "720"}, {"screenHeight", "1600"}};
  Engine e(def);
  e.LoadScene("Deploy");
  ASSERT_TRUE(Camera::main);
  EXPECT_EQ(Screen::Size(), Vec2(720, 1600));
  Camera& cam = *Camera::main;

  // The middle of the screen looks along the camera's forward axis.
  const Ray centre = cam.ScreenPointToRay({360, 800});
  EXPECT_NEAR(glm::dot(centre.direction, cam.Owner().Forward()), 1.0f, 1e-5f);
  // Pitched down 60 degrees: forward runs down and ahead.
  EXPECT_NEAR(centre.direction.y, -std::sin(glm::radians(60.0f)), 1e-4f);

  // Round trips: world -> screen -> ray passes through the world point; a higher pixel row is farther.
  for (Vec3 world : {Vec3(0, 0, 0), Vec3(5, 0, 10), Vec3(-3, 1, 2)}) {
    const Vec3 s = cam.WorldToScreenPoint(world);
    ASSERT_GT(s.z, 0);
    const Ray r = cam.ScreenPointToRay({s.x, s.y});
    const Vec3 toPoint = glm::normalize(world - r.origin);
    EXPECT_NEAR(glm::dot(toPoint, r.direction), 1.0f, 1e-5f) << world.x << "," << world.y << "," << world.z;
  }
  EXPECT_GT(cam.WorldToScreenPoint({0, 0, 10}).y, cam.WorldToScreenPoint({0, 0, 0}).y);
  EXPECT_GT(cam.WorldToScreenPoint({3, 0, 0}).x, cam.WorldToScreenPoint({0, 0, 0}).x);
  EXPECT_LT(cam.WorldToScreenPoint({0, 40, -40}).z, 0) << "a point behind the camera has negative depth";

  // A viewport of the right half: the screen's centre line is the viewport's left edge.
  cam.viewportOrigin = {0.5f, 0};
  cam.viewportSize = {0.5f, 1};
  EXPECT_NEAR(cam.WorldToScreenPoint(cam.Owner().Position() + cam.Owner().Forward() * 5.0f).x, 540, 1e-2f);
}

TEST(Camera, MainReadsNoneOnceItsObjectIsGone) {
  game::RegisterGameTypes();
  Log::SetEcho(false);
  testing_support::TempDir prefs;
  EngineDef def;
  def.prefsFolder = prefs.path;
  def.assetsFolder = BATTLE_TEST_ASSETS;
  {
    Engine e(def);
    e.LoadScene("Deploy");
    ASSERT_TRUE(Camera::main);
    Destroy(&Camera::main->Owner());
    e.Step();
    EXPECT_FALSE(Camera::main);
  }
  EXPECT_FALSE(Camera::main);
}

}  // namespace
}  // namespace engine
