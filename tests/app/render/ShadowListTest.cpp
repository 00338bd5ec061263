// The sun's shadows as plain data: when a frame draws them soft, and the box of the world the sun's
// depth map covers: all the view sees of the ground within reach, on a texel grid that stays put
// while the view eases.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "TestSupport.h"
#include "app/Bot.h"
#include "app/Session.h"
#include "app/ShippedSession.h"
#include "app/render/DrawList.h"
#include "app/render/FrameList.h"
#include "app/render/ShadowList.h"
#include "platform/Camera.h"
#include "platform/Engine.h"

namespace {

using app::render::CameraView;
using app::render::ShadowMode;
using app::render::SunBox;

const glm::vec3 kSun = glm::normalize(glm::vec3(0.45f, 1.0f, -0.35f));

CameraView Looking(glm::vec3 eye, glm::vec3 at) {
  CameraView v;
  v.position = eye;
  v.view = glm::lookAt(eye, at, glm::vec3(0, 1, 0));
  v.projection = glm::perspective(glm::radians(50.0f), 540.0f / 960.0f, 0.3f, 1000.0f);
  v.viewportSize = {540, 960};
  return v;
}

// Where the view's ray through a point of its screen (-1 to 1 each way) meets the ground at `y`,
// when it does within `reach` of the eye.
bool GroundUnder(const CameraView& v, glm::vec2 ndc, float y, float reach, glm::vec3& out) {
  const glm::mat4 toWorld = glm::inverse(v.projection * v.view);
  const glm::vec4 far = toWorld * glm::vec4(ndc, 1, 1);
  const glm::vec3 dir = glm::normalize(glm::vec3(far) / far.w - v.position);
  if (dir.y >= -1e-4f) return false;
  out = v.position + dir * ((y - v.position.y) / dir.y);
  return glm::length(out - v.position) <= reach;
}

// Every point of the ground the view sees within reach, on a grid over its screen, lies inside
// the box's depth map; the count of points checked.
int ExpectGroundInside(const CameraView& v, const SunBox& box, float y) {
  int checked = 0;
  const glm::mat4 map = box.MapMatrix();
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j) {
      glm::vec3 p;
      if (!GroundUnder(v, {-1 + 0.1f * static_cast<float>(i), -1 + 0.1f * static_cast<float>(j)}, y, box.reach, p)) continue;
      const glm::vec3 m = glm::vec3(map * glm::vec4(p, 1));
      EXPECT_TRUE(m.x > 0 && m.x < 1 && m.y > 0 && m.y < 1 && m.z > 0 && m.z < 1)
          << "ground at " << p.x << ", " << p.z << " maps to " << m.x << ", " << m.y << ", " << m.z;
      ++checked;
    }
  return checked;
}

TEST(SoftShadows, AreDrawnWhereAskedOrAffordedAndNeverWithoutADepthMap) {
  const size_t few = 500, crowd = app::render::kSoftShadowSolids + 1;
  const size_t between = (app::render::kSoftShadowSolids + app::render::kSoftShadowsAgain) / 2;
  struct Case {
    ShadowMode mode;
    size_t solids;
    bool software, ready, before, soft;
  } cases[] = {
      {ShadowMode::Auto, few, false, true, true, true},        {ShadowMode::Auto, few, false, true, false, true},
      {ShadowMode::Auto, crowd, false, true, true, false},     {ShadowMode::Auto, between, false, true, true, true},
      {ShadowMode::Auto, between, false, true, false, false},  // a crowd thinning out keeps the blobs a while
      {ShadowMode::Auto, few, true, true, true, false},        {ShadowMode::Soft, crowd, true, true, false, true},
      {ShadowMode::Blobs, few, false, true, true, false},      {ShadowMode::Soft, few, false, false, true, false},
      {ShadowMode::Auto, few, false, false, true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::render::SoftShadowsFor(c.mode, c.solids, c.software, c.ready, c.before), c.soft)
        << "mode " << static_cast<int>(c.mode) << ", " << c.solids << " solids, software " << c.software << ", ready "
        << c.ready << ", soft before " << c.before;
}

TEST(SunBox, HoldsAllTheViewSeesOfTheGroundWithinReachFromAnyHeightAndPitch) {
  struct Case {
    glm::vec3 eye, at;
  } cases[] = {
      {{0, 12, -20}, {0, 0, 10}},   // the battle's view, far and flat
      {{0, 20, -8}, {0, 0, 6}},     // steep
      {{5, 3, 0}, {-20, 0, 60}},    // low, across the field to the horizon
      {{0, 60, -1}, {0, 0, 0}},     // straight down from high up
  };
  for (const Case& c : cases) {
    const CameraView v = Looking(c.eye, c.at);
    const SunBox box = app::render::FitSunBox(v, 0.0f, kSun, {});
    ASSERT_TRUE(box.valid);
    EXPECT_GT(ExpectGroundInside(v, box, 0.0f), 20) << "from " << c.eye.y << " m";
    EXPECT_EQ(std::fmod(box.size.x, 4.0f), 0.0f);  // whole steps
    EXPECT_EQ(std::fmod(box.size.y, 4.0f), 0.0f);
  }
  // Looking up at the sky (or from under the ground) there is nothing to cast on.
  EXPECT_FALSE(app::render::FitSunBox(Looking({0, 10, 0}, {0, 60, 5}), 0.0f, kSun, {}).valid);
  EXPECT_FALSE(app::render::FitSunBox(Looking({0, -5, 0}, {0, -10, 10}), 0.0f, kSun, {}).valid);
}

// A world point's place in the depth map, in texels.
glm::vec2 TexelOf(const SunBox& box, glm::vec3 p) {
  return glm::vec2(box.MapMatrix() * glm::vec4(p, 1)) * 1024.0f;
}

TEST(SunBox, KeepsItsSizeAndItsTexelGridWhileTheViewEases) {
  // The view eases forward and tilts a little, frame by frame, as the view rig does.
  SunBox last;
  int resized = 0, frames = 0;
  const glm::vec3 mark{3.3f, 0.0f, 17.7f};
  for (int i = 0; i < 200; ++i) {
    const float t = static_cast<float>(i) / 199.0f;
    const CameraView v = Looking({0.4f * t, 12.0f - 1.5f * t, -20.0f + 9.0f * t}, {0, 0, 10.0f + 8.0f * t});
    const SunBox box = app::render::FitSunBox(v, 0.0f, kSun, last);
    ASSERT_TRUE(box.valid);
    ExpectGroundInside(v, box, 0.0f);
    if (last.valid && box.size == last.size) {
      // The same size: the texels moved by whole texels, so a shadow's edge stays where it was.
      const glm::vec2 moved = TexelOf(box, mark) - TexelOf(last, mark);
      EXPECT_NEAR(moved.x, std::round(moved.x), 2e-2f) << "frame " << i;
      EXPECT_NEAR(moved.y, std::round(moved.y), 2e-2f) << "frame " << i;
    } else if (last.valid) {
      ++resized;
    }
    last = box;
    ++frames;
  }
  EXPECT_LE(resized, 3) << "of " << frames << " frames";
}

TEST(SunBox, FollowsTheShippedBattlesViewFromTheTapToTheFirstClash) {
  engine::LogCapture quiet;
  testing_support::TempDir prefs;
  const engine::Vec2 screen{540, 960};
  auto s = testing_support::ShippedBattle(prefs.path, 1, screen);
  app::render::Frame frame;
  app::render::CollectFrame(s->Engine(), screen, nullptr, {}, frame);
  const float ground = frame.list.groundY;
  SunBox last;
  int frames = 0, resized = 0;
  std::unique_ptr<app::Bot> bot;
  s->everyFrame = [&](engine::Engine& e) {
    if (!bot) bot = std::make_unique<app::Bot>(e, e.Def().seed);
    bot->BeforeFrame();
    const CameraView v = app::render::ViewOf(*engine::Camera::main.Get(), screen);
    const SunBox box = app::render::FitSunBox(v, ground, frame.light, last);
    ASSERT_TRUE(box.valid);
    if (frames % 25 == 0) ExpectGroundInside(v, box, ground);
    resized += last.valid && box.size != last.size;
    last = box;
    ++frames;
  };
  s->TapToPlay();
  ASSERT_TRUE(app::PlayToMoment(*s, "clash", 0.02));
  EXPECT_GT(frames, 100);
  EXPECT_LE(resized, 4) << "of " << frames << " frames";
}

}  // namespace
