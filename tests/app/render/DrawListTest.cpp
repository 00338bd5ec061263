// What the renderer is asked to draw, checked on its plain-data lists: poses from animation
// states, hidden and demolished objects, pieces, particles, shadows, and the UI layout.
#include <gtest/gtest.h>

#include <algorithm>

#include <glm/gtc/matrix_access.hpp>

#include "TestSupport.h"
#include "app/render/DrawList.h"
#include "app/render/UiList.h"
#include "platform/Animation.h"
#include "platform/Camera.h"
#include "platform/Particles.h"

namespace {

using app::render::CollectScene;
using app::render::CollectUi;
using app::render::DrawList;
using app::render::Mesh;
using app::render::PoseKind;
using app::render::UiCommand;

class RenderLists : public testing_support::EngineTest {};

TEST_F(RenderLists, PoseFollowsTheStateNameOrTheParameters) {
  struct Case {
    const char* state;
    PoseKind kind;
  };
  const Case cases[] = {{"Run", PoseKind::Run},       {"HorseRide", PoseKind::Run}, {"Attack01", PoseKind::Attack},
                        {"Shoot", PoseKind::Attack},  {"Throw", PoseKind::Attack},  {"Win", PoseKind::Win},
                        {"Idle", PoseKind::Idle},     {"", PoseKind::Idle}};
  auto& scene = LoadJson(R"({"objects": [{"name": "U", "components": [{"type": "Animator"}]}]})");
  auto* a = scene.Find("U")->GetComponent<engine::Animator>();
  a->controller.name = "SomeController";
  for (const Case& c : cases) {
    a->currentStates = {c.state};
    a->stateTimes = {0.75f};
    const auto pose = app::render::PoseOf(a, 99);
    EXPECT_EQ(pose.kind, c.kind) << c.state;
    EXPECT_FLOAT_EQ(pose.time, 0.75f) << "the clip time drives the pose";
  }
  // Without a controller the bool parameters speak; cheering wins over attacking over running.
  a->controller.name.clear();
  a->currentStates.clear();
  const std::pair<const char*, PoseKind> params[] = {
      {"run", PoseKind::Run}, {"Horserun", PoseKind::Run}, {"ride", PoseKind::Run}, {"attack", PoseKind::Attack}, {"win", PoseKind::Win}};
  for (const auto& [name, kind] : params) {
    a->parameters.clear();
    a->SetBool(name, true);
    a->SetBool("run", true);
    EXPECT_EQ(app::render::PoseOf(a, 5).kind, kind) << name;
  }
  EXPECT_EQ(app::render::PoseOf(nullptr, 1).kind, PoseKind::Idle);
}

TEST_F(RenderLists, PartsMoveOnlyInTheirOwnPose) {
  const engine::Vec3 size{0.2f, 0.6f, 0.2f};
  const glm::mat4 id(1.0f);
  const auto at = [&](engine::PoseRole role, PoseKind kind, float t) {
    return app::render::PoseTransform(role, {kind, t}, 0, size);
  };
  EXPECT_NE(at(engine::PoseRole::Leg, PoseKind::Run, 0.1f), id);
  EXPECT_EQ(at(engine::PoseRole::Leg, PoseKind::Attack, 0.1f), id);
  EXPECT_NE(at(engine::PoseRole::Weapon, PoseKind::Attack, 0.1f), id);
  EXPECT_EQ(at(engine::PoseRole::Weapon, PoseKind::Run, 0.1f), id);
  EXPECT_EQ(at(engine::PoseRole::None, PoseKind::Win, 0.1f), id);
  // A cheering body jumps well above a running one's bob.
  float runTop = 0, winTop = 0;
  for (float t = 0; t < 2; t += 0.01f) {
    runTop = std::max(runTop, at(engine::PoseRole::Body, PoseKind::Run, t)[3].y);
    winTop = std::max(winTop, at(engine::PoseRole::Body, PoseKind::Win, t)[3].y);
  }
  EXPECT_GT(winTop, runTop * 3);
}

TEST_F(RenderLists, SceneSolidsSkipHiddenAndDemolishedLooksAndDrawPieces) {
  LoadFile("Render");
  DrawList list;
  CollectScene(Eng().ActiveScene(), 0.5f, list);
  // Runner: capsule (cylinder and two spheres) and a leg box; the wall and its cap are demolished,
  // the hidden sphere is inactive; the piece is one box.
  EXPECT_EQ(list.solids[static_cast<size_t>(Mesh::Cylinder)].size(), 1u);
  EXPECT_EQ(list.solids[static_cast<size_t>(Mesh::Sphere)].size(), 2u);
  EXPECT_EQ(list.solids[static_cast<size_t>(Mesh::Cone)].size(), 0u);
  ASSERT_EQ(list.solids[static_cast<size_t>(Mesh::Box)].size(), 2u);
  const auto& piece = list.solids[static_cast<size_t>(Mesh::Box)][1];
  EXPECT_EQ(piece.color, (engine::Color{1, 0, 0, 1}));
  EXPECT_FLOAT_EQ(piece.model[0][0], 0.5f);
  EXPECT_FLOAT_EQ(piece.model[3].x, 1.0f);
  // Ground from the collider on the GD layer, its top the shadows' height; one shadow (the leg casts none).
  ASSERT_EQ(list.ground.size(), 1u);
  EXPECT_FLOAT_EQ(list.groundY, 0.0f);
  EXPECT_EQ(list.shadows.size(), 1u);
  EXPECT_TRUE(list.particles.empty()) << "the effect has not started";
}

TEST_F(RenderLists, ParticlesSpreadAndFadeOverThePlayTheSameWayEachTime) {
  LoadFile("Render");
  auto& ps = Comp<engine::ParticleSystem>("Sparks");
  ps.Play();
  ps.SetTime(0.1f);
  DrawList early, late, again;
  CollectScene(Eng().ActiveScene(), 0, early);
  ps.SetTime(0.9f);
  CollectScene(Eng().ActiveScene(), 0, late);
  CollectScene(Eng().ActiveScene(), 7, again);
  ASSERT_EQ(early.particles.size(), 9u);
  ASSERT_EQ(late.particles.size(), 9u);
  const engine::Vec3 origin{0, 1, 2};
  float nearSum = 0, farSum = 0;
  for (size_t i = 0; i < 9; ++i) {
    nearSum += glm::distance(glm::vec3(early.particles[i].model[3]), origin);
    farSum += glm::distance(glm::vec3(late.particles[i].model[3]), origin);
    EXPECT_LT(late.particles[i].color.a, early.particles[i].color.a);
    EXPECT_EQ(late.particles[i].model, again.particles[i].model) << "particles come from the object, not the clock";
  }
  EXPECT_GT(farSum, nearSum * 2);
}

TEST_F(RenderLists, UiLayoutFillsBarsDimsLockedButtonsAndSkipsFoldedPanels) {
  LoadFile("Render");
  const engine::Vec2 screen{500, 1000};  // half the reference: every size halves
  Eng().screenSize = screen;
  const std::vector<UiCommand> ui = CollectUi(Eng().ActiveScene(), screen);
  // Overlay (sorting order 0) first: its coin; then the bar track, its fill, the locked button
  // (lip, face, shine) and the label. Nothing of the folded panel.
  ASSERT_FALSE(ui.empty());
  EXPECT_EQ(ui[0].icon, app::render::Icon::Coin);
  size_t fills = 0, texts = 0;
  for (const UiCommand& c : ui) {
    if (c.kind == UiCommand::Kind::Text) {
      ++texts;
      EXPECT_EQ(c.text, "Level 3");
      EXPECT_FLOAT_EQ(c.pixelSize, 25.0f);
    } else if (c.color == (engine::Color{1, 0, 0, 1})) {
      ++fills;
      EXPECT_FLOAT_EQ(c.rect.min.x, 50.0f);
      EXPECT_FLOAT_EQ(c.rect.Size().x, 50.0f) << "a quarter of the 200 pixel bar";
    }
  }
  EXPECT_EQ(fills, 1u);
  EXPECT_EQ(texts, 1u);
  for (const UiCommand& c : ui) EXPECT_NE(c.color, (engine::Color{0, 0, 1, 1})) << "a locked button is drawn washed out";
}

TEST_F(RenderLists, TheDrawnPictureMatchesTheCamerasOwnProjection) {
  // Touches are turned into rays by the camera; what is drawn must sit under the same pixels.
  LoadFile("Render");
  auto& cam = Comp<engine::Camera>("Camera");
  cam.viewportOrigin = {0.1f, 0.0f};
  cam.viewportSize = {0.8f, 1.0f};
  const engine::Vec2 screen{540, 960};
  Eng().screenSize = screen;
  const auto v = app::render::ViewOf(cam, screen);
  for (const engine::Vec3 p : {engine::Vec3{0, 0, 0}, engine::Vec3{3, 1, 4}, engine::Vec3{-5, 0, 12}}) {
    const glm::vec4 clip = v.projection * v.view * glm::vec4(p, 1);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    const glm::vec2 pixel = v.viewportOrigin + (ndc + glm::vec2(1)) * 0.5f * v.viewportSize;
    const engine::Vec3 expected = cam.WorldToScreenPoint(p);
    EXPECT_NEAR(pixel.x, expected.x, 0.01f);
    EXPECT_NEAR(pixel.y, expected.y, 0.01f);
    EXPECT_GT(clip.w, 0.0f) << "in front of the camera";
  }
}

TEST_F(RenderLists, SpriteNamesPickIcons) {
  using app::render::Icon;
  using app::render::IconOfSprite;
  EXPECT_EQ(IconOfSprite(""), Icon::None);
  EXPECT_EQ(IconOfSprite("normal"), Icon::None);
  EXPECT_EQ(IconOfSprite("Coin_Gold"), Icon::Coin);
  EXPECT_EQ(IconOfSprite("melee1"), Icon::Sword);
  EXPECT_EQ(IconOfSprite("ArrowIcon"), Icon::Bow);
  EXPECT_EQ(IconOfSprite("hurdle"), Icon::Shield);
  EXPECT_EQ(IconOfSprite("star"), Icon::Star);
  EXPECT_EQ(IconOfSprite("star-outline"), Icon::StarOutline);
}

TEST_F(RenderLists, OnlyEnemyUnitsAreListedAgainToShowThroughWhatHidesThem) {
  // An enemy (its own look and a capsule on a part under it), a troop and a rock, apart in x.
  LoadJson(R"({"objects": [
    {"name": "Enemy", "position": [5, 0, 0], "components": [{"type": "HealthSystem", "isPlayerForce": true},
      {"type": "Look", "shape": "Box", "size": [1, 1, 1], "color": [0.5, 0.5, 0.5, 1]}],
      "children": [{"name": "Body", "position": [0, 1, 0], "components": [{"type": "Look", "shape": "Capsule", "size": [0.6, 1.6, 0.6]}]}]},
    {"name": "Troop", "components": [{"type": "HealthSystem", "isEnemyForce": true}, {"type": "Look", "shape": "Capsule", "size": [0.6, 1.6, 0.6]}]},
    {"name": "Rock", "position": [-5, 0, 0], "components": [{"type": "Look", "shape": "Sphere", "size": [1, 1, 1]}]}
  ]})");
  app::render::SceneCache cache;
  for (const auto palette : {app::render::Palette::Standard, app::render::Palette::ColourBlind})
    for (const bool cached : {false, true}) {
      SCOPED_TRACE(testing::Message() << "palette " << static_cast<int>(palette) << (cached ? ", kept" : ", fresh"));
      DrawList list;
      if (cached) CollectScene(Eng().ActiveScene(), 0.5f, list, cache, {}, palette);
      else CollectScene(Eng().ActiveScene(), 0.5f, list, {}, palette);
      // The enemy's box, and its capsule's cylinder and two spheres; nothing of the others.
      EXPECT_EQ(list.seeThrough[static_cast<size_t>(Mesh::Box)].size(), 1u);
      EXPECT_EQ(list.seeThrough[static_cast<size_t>(Mesh::Cylinder)].size(), 1u);
      EXPECT_EQ(list.seeThrough[static_cast<size_t>(Mesh::Sphere)].size(), 2u);
      const engine::Color enemy = app::render::SideColoursOf(palette).enemy;
      for (size_t m = 0; m < app::render::kMeshCount; ++m)
        for (const auto& shown : list.seeThrough[m]) {
          EXPECT_NEAR(shown.model[3].x, 5.0f, 1e-4f) << "the enemy's, not the troop's or the rock's";
          EXPECT_EQ(shown.color, (engine::Color{enemy.r, enemy.g, enemy.b, app::render::kSeeThroughAlpha}));
          const auto& solids = list.solids[m];
          EXPECT_TRUE(std::any_of(solids.begin(), solids.end(), [&](const auto& s) { return s.model == shown.model; }))
              << "exactly where its solid is drawn";
        }
    }
}

}  // namespace
