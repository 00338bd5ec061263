// A frame's picture collected without any graphics API: what the GL half will draw, and only
// that. The shipped battle's frame (world, view, UI in order, the notice last, the cards' units),
// and the ground style read from the active level only, in world space, cut to what is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "TestSupport.h"
#include "app/Session.h"
#include "app/ShippedSession.h"
#include "app/render/FrameList.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Scene.h"

namespace {

using app::render::Frame;
using app::render::UiCommand;

constexpr engine::Vec2 kScreen{540, 960};

std::unique_ptr<app::Session> Battle(const testing_support::TempDir& prefs, int32_t level) {
  return testing_support::ShippedBattle(prefs.path, level, kScreen);
}

TEST(FrameList, TheShippedBattleIsCollectedWholeWithTheNoticeOverEverything) {
  engine::LogCapture quiet;
  testing_support::TempDir prefs;
  auto s = Battle(prefs, 10);  // the home screen with a card that draws a unit
  Frame frame;
  app::render::CollectFrame(s->Engine(), kScreen, &s->Feedback(), "Progress cannot be saved", frame);
  ASSERT_TRUE(frame.world);
  EXPECT_GT(frame.list.SolidCount(), 0u);
  EXPECT_FALSE(frame.list.ground.empty());
  EXPECT_GE(frame.list.look.roadLine.size(), 2u) << "a battle level has its road";
  const app::render::CameraView camera = app::render::ViewOf(*engine::Camera::main.Get(), kScreen);
  EXPECT_EQ(frame.view.view, camera.view);
  EXPECT_EQ(frame.view.projection, camera.projection);
  ASSERT_GE(frame.ui.size(), 2u);
  EXPECT_EQ(frame.ui.back().kind, UiCommand::Kind::Text);
  EXPECT_EQ(frame.ui.back().text, "Progress cannot be saved");
  EXPECT_EQ(frame.ui[frame.ui.size() - 2].rect.Size().x, kScreen.x) << "its band spans the screen";
  ASSERT_FALSE(frame.pictures.empty()) << "level 10's card draws its unit";
  for (const auto& p : frame.pictures) {
    ASSERT_LT(p.command, frame.ui.size());
    EXPECT_EQ(frame.ui[p.command].kind, UiCommand::Kind::Model);
    EXPECT_GT(p.list.SolidCount(), 0u);
    EXPECT_EQ(p.view.viewportOrigin, frame.ui[p.command].rect.min);
  }
  // Collecting again gives the same frame: nothing of the last one is left over.
  const size_t ui = frame.ui.size(), solids = frame.list.SolidCount(), pictures = frame.pictures.size();
  app::render::CollectFrame(s->Engine(), kScreen, &s->Feedback(), "", frame);
  EXPECT_EQ(frame.ui.size(), ui - 2);
  EXPECT_EQ(frame.list.SolidCount(), solids);
  EXPECT_EQ(frame.pictures.size(), pictures);
}

class FrameGround : public testing_support::EngineTest {
 protected:
  testing_support::QuietGame game;
};

TEST_F(FrameGround, TheActiveGroundsStyleIsReadInWorldSpaceAndCutToWhatIsDrawn) {
  struct Case {
    const char* road;
    size_t points;  // drawn
  };
  const Case cases[] = {
      {"[[1, 2], [3, 4]]", 2},
      {"[[0, 0], [0, 1], [0, 2], [0, 3], [0, 4], [0, 5], [0, 6], [0, 7], [0, 8], [0, 9]]", 8},
      {"[[5, 5]]", 0},
      {"[]", 0},
  };
  for (const Case& c : cases) {
    LoadJson(std::string(R"({"objects": [
      {"name": "Camera", "tag": "MainCamera", "position": [0, 5, -9], "components": [{"type": "Camera"}]},
      {"name": "Old", "active": false, "children": [{"name": "Ground", "layer": "GD", "components": [
        {"type": "BoxCollider", "size": [10, 1, 10]}, {"type": "GroundStyle", "pattern": "Snow"}]}]},
      {"name": "Level", "position": [0, 0.5, 0], "children": [{"name": "Ground", "layer": "GD", "position": [10, 0, 20],
        "components": [{"type": "BoxCollider", "size": [10, 1, 10], "center": [0, -0.5, 0]},
                       {"type": "GroundStyle", "pattern": "Sand", "roadWidth": 4, "skyTop": [0.1, 0.2, 0.3, 0.5],
                        "road": )") + c.road + R"(}]}]}]})");
    Frame frame;
    app::render::CollectFrame(Eng(), kScreen, nullptr, "", frame);
    const app::render::GroundLook& look = frame.list.look;
    SCOPED_TRACE(c.road);
    EXPECT_EQ(look.pattern, 3) << "the active level's sand, not the inactive one's snow";
    EXPECT_FLOAT_EQ(look.roadHalfWidth, 2);
    EXPECT_FLOAT_EQ(look.skyTop.a, 1) << "the sky is opaque";
    EXPECT_FLOAT_EQ(frame.list.groundY, 0.5f);
    ASSERT_EQ(look.roadLine.size(), c.points);
    if (c.points == 2) {
      EXPECT_EQ(look.roadLine[0], engine::Vec2(11, 22)) << "moved with the ground";
      EXPECT_EQ(look.roadLine[1], engine::Vec2(13, 24));
    }
  }
}

TEST_F(FrameGround, WithoutAStyleOrACameraTheFrameFallsBackToThePlainLook) {
  LoadJson(R"({"objects": [
    {"name": "Ground", "layer": "GD", "components": [{"type": "BoxCollider", "size": [10, 1, 10]}]},
    {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [540, 480]}]}]})");
  Frame frame;
  app::render::CollectFrame(Eng(), kScreen, nullptr, "", frame);
  EXPECT_FALSE(frame.world) << "no camera sees the world";
  EXPECT_EQ(frame.list.SolidCount(), 0u);
  EXPECT_EQ(frame.list.look.pattern, 0);
  EXPECT_TRUE(frame.list.look.roadLine.empty());
  EXPECT_FLOAT_EQ(app::render::UiUnit(Eng().ActiveScene(), kScreen), 1) << "the canvas's own reference screen";
  LoadJson(R"({"objects": []})");
  EXPECT_FLOAT_EQ(app::render::UiUnit(Eng().ActiveScene(), {540, 960}), 0.5f) << "the portrait default";
}

}  // namespace

namespace {

// The five kinds of ground the levels cycle through, at levels 1 to 5: each has its own pattern
// and sky, and its road runs from behind the gate past the army, bending where scenery stands
// across the straight way (the pass, level 2, and the broken wall, level 4).
TEST(FrameList, TheFiveGroundsLookApartAndTheirRoadsFollowTheLayout) {
  engine::LogCapture quiet;
  std::vector<app::render::GroundLook> looks;
  for (int32_t level = 1; level <= 5; ++level) {
    testing_support::TempDir prefs;
    auto s = Battle(prefs, level);
    Frame frame;
    app::render::CollectFrame(s->Engine(), kScreen, &s->Feedback(), "", frame);
    SCOPED_TRACE("level " + std::to_string(level));
    const app::render::GroundLook& look = frame.list.look;
    ASSERT_GE(look.roadLine.size(), 2u);
    EXPECT_LT(look.roadLine.front().y, -8) << "from behind the gate";
    EXPECT_GT(look.roadLine.back().y, 60) << "to past the army";
    float bend = 0;
    const engine::Vec2 a = look.roadLine.front(), b = look.roadLine.back();
    for (const engine::Vec2 p : look.roadLine) {
      const float t = (p.y - a.y) / (b.y - a.y);
      bend = std::max(bend, std::fabs(p.x - (a.x + (b.x - a.x) * t)));
    }
    if (level == 2 || level == 4) {
      EXPECT_GT(bend, 1.5f) << "through the gap";
    }
    // The road's triangles, on the ground.
    ASSERT_FALSE(frame.list.road.empty());
    EXPECT_EQ(frame.list.roadMiddle % 3, 0u);
    EXPECT_EQ(frame.list.road.size() % 3, 0u);
    for (size_t i = 0; i < frame.list.road.size(); ++i) {
      const app::render::RoadVertex& v = frame.list.road[i];
      EXPECT_NEAR(v.y, frame.list.groundY, 0.05f);
      EXPECT_LE(std::fabs(v.across), 1.0f);
    }
    looks.push_back(look);
  }
  const auto apart = [](engine::Color p, engine::Color q) {
    return std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b) > 0.1f;
  };
  for (size_t i = 0; i < looks.size(); ++i)
    for (size_t j = i + 1; j < looks.size(); ++j) {
      EXPECT_NE(looks[i].pattern, looks[j].pattern) << "levels " << i + 1 << " and " << j + 1;
      EXPECT_TRUE(apart(looks[i].skyHorizon, looks[j].skyHorizon) || apart(looks[i].skyTop, looks[j].skyTop))
          << "levels " << i + 1 << " and " << j + 1;
    }
}

TEST(FrameList, TheSkyStartsAtTheHorizonOfTheView) {
  struct Case {
    float pitch;  // degrees, down
    float low, high;
  };
  const Case cases[] = {{0, -0.1f, 0.0f}, {20, 0.2f, 0.9f}, {60, 1.0f, 2.0f}, {90, 1.0f, 2.0f}, {-60, -1.0f, -1.0f}};
  for (const Case& c : cases) {
    app::render::CameraView v;
    v.position = {0, 10, 0};
    const glm::mat4 pose = glm::translate(glm::mat4(1), v.position) *
                           glm::rotate(glm::mat4(1), glm::radians(-c.pitch), glm::vec3(1, 0, 0));
    v.view = glm::inverse(pose);
    v.projection = glm::perspective(glm::radians(60.0f), 0.5625f, 0.3f, 1000.0f);
    const float from = app::render::SkyFrom(v);
    EXPECT_GE(from, c.low) << c.pitch;
    EXPECT_LE(from, c.high) << c.pitch;
  }
}

TEST(FrameList, TheRoadKeepsItsWidthThroughABend) {
  app::render::GroundLook look;
  look.roadHalfWidth = 2;
  look.roadLine = {{0, 0}, {0, 10}, {10, 20}};
  std::vector<app::render::RoadVertex> road;
  size_t middle = 0;
  app::render::RoadTriangles(look, 0.5f, road, middle, 0.5f, 1.0f, 0.0f);
  // Rows no more than 12 m apart: 1 along the first stretch, 2 along the second, and 3 gaps
  // between the 4 rows; the middle has 8 strips across (its ruts have rows of their own), each edge 2.
  ASSERT_EQ(middle, 3u * 8u * 6u);
  ASSERT_EQ(road.size(), middle + 3u * 4u * 6u);
  // Every vertex lies its share of the half width from the line along its stretch of road (at a
  // bend, the mitre's corner is that far from both stretches' lines).
  const auto offLine = [&](glm::vec2 p, float want) {
    float off = 1e9f;
    for (size_t i = 0; i + 1 < look.roadLine.size(); ++i) {
      const glm::vec2 a = look.roadLine[i], ab = look.roadLine[i + 1] - a;
      off = std::min(off, std::fabs(glm::length(p - a - ab * (glm::dot(p - a, ab) / glm::dot(ab, ab))) - want));
    }
    return off;
  };
  for (const app::render::RoadVertex& v : road) {
    EXPECT_FLOAT_EQ(v.y, 0.5f);
    EXPECT_LT(offLine({v.x, v.z}, 2 * std::fabs(v.across)), 1e-3f) << v.x << ", " << v.z;
  }
  look.roadLine.resize(1);
  app::render::RoadTriangles(look, 0.5f, road, middle);
  EXPECT_TRUE(road.empty());
  EXPECT_EQ(middle, 0u);
}

}  // namespace
