// The GL renderer on Mesa's software rasteriser, with no display: what it leaves out to save time
// never changes the picture.
#ifdef BATTLE_DESKTOP
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "TestSupport.h"
#include "app/Bot.h"
#include "app/Session.h"
#include "app/ShippedSession.h"
#include "app/desktop/HeadlessGl.h"
#include "app/render/Font.h"
#include "app/render/DrawList.h"
#include "app/render/FrameList.h"
#include "app/render/GlRenderer.h"
#include "app/render/PosedList.h"
#include "combat/HealthSystem.h"
#include "combat/HordeWaves.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Log.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BATTLE_TEST_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define BATTLE_TEST_LSAN 1
#endif

namespace {

using testing_support::ShippedAssets;
using testing_support::ShippedSessionOptions;

// A context, a framebuffer and the renderer, freed in that order's reverse while the context is
// current. Built for the leak checker, no context is opened and the pictures are left to the
// normal build: with Mesa's driver threads running, LeakSanitizer's tracer crashes ("Tracer caught
// signal 11") on two cores, in the middle of a process as at its end.
struct Gl {
  app::HeadlessGl context;
  std::unique_ptr<app::Framebuffer> framebuffer;
  app::render::GlRenderer renderer;
  app::render::Frame frame;
  int width, height;
  std::string error;

  Gl(int w, int h) : width(w), height(h) {
#ifdef BATTLE_TEST_LSAN
    error = "the pictures run in the normal build (the leak checker's tracer crashes beside Mesa's threads)";
    return;
#endif
    if (!context.Open(error)) return;
    framebuffer = std::make_unique<app::Framebuffer>(w, h);
    if (!framebuffer->Complete()) error = "incomplete framebuffer";
    else if (renderer.Init(app::render::FindFont(), error)) error.clear();  // a missing font only leaves text out
  }
  Gl(const Gl&) = delete;
  Gl& operator=(const Gl&) = delete;

  bool Ready() const { return framebuffer && framebuffer->Complete() && error.empty(); }

  /// The pixel (from the bottom left, as GL reads) where the main camera sees a world point.
  static glm::ivec2 PixelOf(engine::Vec3 p, engine::Vec2 screen) {
    const auto v = app::render::ViewOf(*engine::Camera::main.Get(), screen);
    const glm::vec4 clip = v.projection * v.view * glm::vec4(p, 1);
    const glm::vec2 at = v.viewportOrigin + (glm::vec2(clip) / clip.w + glm::vec2(1)) * 0.5f * v.viewportSize;
    return glm::ivec2(at);
  }
  static glm::ivec3 At(const std::vector<unsigned char>& picture, int width, glm::ivec2 p) {
    const size_t i = (static_cast<size_t>(p.y) * static_cast<size_t>(width) + static_cast<size_t>(p.x)) * 4;
    return {picture[i], picture[i + 1], picture[i + 2]};
  }

  std::vector<unsigned char> Picture(engine::Engine& engine, const game::Feedback* feedback) {
    const engine::Vec2 size{static_cast<float>(width), static_cast<float>(height)};
    app::render::CollectFrame(engine, size, feedback, {}, frame);
    renderer.Render(frame, size);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }
};

size_t DifferentPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  size_t n = 0;
  for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
    if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++n;
  return n;
}

// The pixels where two pictures of `width` differ that are not on an edge of `b` (an edge: a
// neighbour of the pixel in `b` differs from it by more than a little). A solid's far side can
// only come through where a near side meets it edge-on, on a silhouette, and there a pixel may go
// to either; anywhere else a difference is a hole or a face turned the wrong way.
size_t DifferentPixelsOffEdges(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int width) {
  const int height = static_cast<int>(std::min(a.size(), b.size()) / 4) / width;
  const auto at = [&](const std::vector<unsigned char>& p, int x, int y, int k) {
    return static_cast<int>(p[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4 + static_cast<size_t>(k)]);
  };
  size_t n = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      bool differs = false, edge = false;
      for (int k = 0; k < 3; ++k) differs = differs || at(a, x, y, k) != at(b, x, y, k);
      if (!differs) continue;
      for (int dy = -1; dy <= 1 && !edge; ++dy)
        for (int dx = -1; dx <= 1 && !edge; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          int d = 0;
          for (int k = 0; k < 3; ++k) d += std::abs(at(b, nx, ny, k) - at(b, x, y, k));
          edge = d > 24;
        }
      if (!edge) ++n;
    }
  return n;
}

// The pixels where two pictures differ by more than `slack` (the three channels' differences added).
size_t PixelsApart(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int slack) {
  size_t n = 0;
  for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
    int d = 0;
    for (size_t k = 0; k < 3; ++k) d += std::abs(static_cast<int>(a[i + k]) - static_cast<int>(b[i + k]));
    n += d > slack ? 1 : 0;
  }
  return n;
}

class GlPictures : public testing_support::EngineTest {};

TEST_F(GlPictures, LeavingOutTheFarSidesOfSolidsChangesNoPixel) {
  Gl gl(270, 480);
  if (!gl.Ready()) GTEST_SKIP() << "no OpenGL ES on this machine: " << gl.error;
  // Every shape, plain, turned, squashed and mirrored on one or three axes, from above and below.
  LoadJson(R"({"objects": [
    {"name": "Camera", "tag": "MainCamera", "position": [0, 5, -9], "rotation": [25, 0, 0], "components": [{"type": "Camera"}]},
    {"name": "Ground", "layer": "GD", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [30, 1, 30]}]},
    {"name": "Box", "position": [-3, 1, 0], "rotation": [20, 35, 10], "components": [{"type": "Look", "shape": "Box", "size": [1, 1.5, 0.8], "color": [0.8, 0.3, 0.2, 1]}]},
    {"name": "Ball", "position": [-1, 1, 0], "scale": [-1, 1, 1], "components": [{"type": "Look", "shape": "Sphere", "size": [1.2, 1, 1], "color": [0.2, 0.5, 0.9, 1]}]},
    {"name": "Post", "position": [1, 1, 0], "rotation": [60, 0, 30], "components": [{"type": "Look", "shape": "Cylinder", "size": [0.8, 1.6, 0.8], "color": [0.9, 0.8, 0.2, 1]}]},
    {"name": "Spike", "position": [3, 1, 0], "scale": [-1, -1, -1], "components": [{"type": "Look", "shape": "Cone", "size": [1, 1.5, 1], "color": [0.3, 0.8, 0.3, 1]}]},
    {"name": "Pill", "position": [0, 3.2, 1], "rotation": [0, 0, 80], "scale": [1, -2, 1], "components": [{"type": "Look", "shape": "Capsule", "size": [0.6, 1.4, 0.6], "color": [0.7, 0.4, 0.8, 1]}]},
    {"name": "Flat", "position": [-2, 2.6, 2], "scale": [1, 1, -1], "components": [{"type": "Look", "shape": "Box", "size": [2, 0.2, 1.4]}]}
  ]})");
  Eng().screenSize = {270, 480};
  Eng().Step();
  gl.renderer.DrawBackFaces(true);
  const auto both = gl.Picture(Eng(), nullptr);
  gl.renderer.DrawBackFaces(false);
  const auto near = gl.Picture(Eng(), nullptr);
  EXPECT_EQ(DifferentPixels(both, near), 0u);
  // Not two empty pictures: without the solids a good part of it changes.
  for (const char* name : {"Box", "Ball", "Post", "Spike", "Pill", "Flat"}) Obj(name).SetActive(false);
  EXPECT_GT(DifferentPixels(near, gl.Picture(Eng(), nullptr)), 270u * 480u / 20u);
}

TEST_F(GlPictures, BlobShadowsDarkenTheGroundOnceWhereTheyOverlapAndFadeOutAtTheRim) {
  Gl gl(240, 240);
  if (!gl.Ready()) GTEST_SKIP() << "no OpenGL ES on this machine: " << gl.error;
  // Two flat plates high above the ground; the camera looks down past them at their blobs.
  LoadJson(R"({"objects": [
    {"name": "Camera", "tag": "MainCamera", "position": [0, 9, -9], "rotation": [45, 0, 0], "components": [{"type": "Camera"}]},
    {"name": "Ground", "layer": "GD", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
    {"name": "A", "position": [-0.8, 5, 3], "components": [{"type": "Look", "shape": "Box", "size": [2, 0.05, 2]}]},
    {"name": "B", "position": [0.8, 5, 3], "components": [{"type": "Look", "shape": "Box", "size": [2, 0.05, 2]}]}
  ]})");
  const engine::Vec2 screen{240, 240};
  Eng().screenSize = screen;
  Eng().Step();
  gl.renderer.SetShadows(app::render::ShadowMode::Blobs);
  const auto both = gl.Picture(Eng(), nullptr);
  Obj("B").SetActive(false);
  const auto onlyA = gl.Picture(Eng(), nullptr);
  Obj("A").SetActive(false);
  const auto none = gl.Picture(Eng(), nullptr);
  const glm::ivec2 middle = Gl::PixelOf({0, 0, 3}, screen), centreOfA = Gl::PixelOf({-0.8f, 0, 3}, screen);
  const glm::ivec2 outside = Gl::PixelOf({-0.8f - 1.3f * 1.25f, 0, 3}, screen);  // past the rim of A's blob
  const auto darkness = [](glm::ivec3 c) { return c.r + c.g + c.b; };
  EXPECT_LT(darkness(Gl::At(onlyA, 240, centreOfA)) + 30, darkness(Gl::At(none, 240, centreOfA))) << "a blob darkens";
  EXPECT_LT(darkness(Gl::At(onlyA, 240, middle)), darkness(Gl::At(none, 240, middle))) << "its soft edge too";
  EXPECT_EQ(Gl::At(both, 240, middle), Gl::At(onlyA, 240, middle)) << "two blobs darken a pixel once";
  EXPECT_EQ(Gl::At(onlyA, 240, outside), Gl::At(none, 240, outside)) << "nothing past the rim";
}

// A post on a plain ground under the sun (CollectFrame's: high in the south-east, behind the
// camera's right shoulder), seen from above and behind, and a low crate where its shadow falls.
constexpr const char* kPostInTheSun = R"({"objects": [
    {"name": "Camera", "tag": "MainCamera", "position": [0, 7, -7], "rotation": [45, 0, 0], "components": [{"type": "Camera"}]},
    {"name": "Ground", "layer": "GD", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
    {"name": "Post", "position": [0, 1.5, 0], "components": [{"type": "Look", "shape": "Box", "size": [0.4, 3, 0.4], "color": [0.8, 0.7, 0.5, 1]}]},
    {"name": "Crate", "position": [-0.99, 0.15, 0.77], "components": [{"type": "Look", "shape": "Box", "size": [0.5, 0.3, 0.5], "color": [0.6, 0.6, 0.7, 1]}]}
  ]})";

TEST_F(GlPictures, ASoftShadowFallsOnTheGroundAwayFromTheSunFromTheFootOfWhatCastsIt) {
  Gl gl(240, 240);
  if (!gl.Ready()) GTEST_SKIP() << "no OpenGL ES on this machine: " << gl.error;
  LoadJson(kPostInTheSun);
  const engine::Vec2 screen{240, 240};
  Eng().screenSize = screen;
  Eng().Step();
  const auto picture = [&](app::render::ShadowMode mode) {
    gl.renderer.SetShadows(mode);
    auto p = gl.Picture(Eng(), nullptr);
    EXPECT_EQ(gl.renderer.DrewSoftShadows(), mode == app::render::ShadowMode::Soft);
    return p;
  };
  const auto soft = picture(app::render::ShadowMode::Soft), blobs = picture(app::render::ShadowMode::Blobs);
  Obj("Post").SetActive(false);
  const auto open = picture(app::render::ShadowMode::Soft);
  // Along the sun's rays the post's middle lands on the ground 1.5 m down-sun of its foot.
  const glm::vec3 sun = gl.frame.light;
  const glm::vec3 downSun = -glm::vec3(sun.x, 0, sun.z) / sun.y;
  const glm::ivec2 shade = Gl::PixelOf(downSun * 1.5f, screen), foot = Gl::PixelOf(downSun * 0.8f, screen);
  const glm::ivec2 sunward = Gl::PixelOf(-downSun * 1.5f, screen);
  const glm::ivec2 face = Gl::PixelOf({0.05f, 2.0f, -0.2f}, screen), top = Gl::PixelOf({0, 3, 0}, screen);
  const glm::ivec2 crate = Gl::PixelOf(downSun * 2.2f + glm::vec3(0, 0.3f, 0), screen);  // its top, in the post's shadow
  const auto darkness = [](glm::ivec3 c) { return c.r + c.g + c.b; };
  EXPECT_LT(darkness(Gl::At(soft, 240, shade)) + 40, darkness(Gl::At(open, 240, shade))) << "the shadow down-sun";
  EXPECT_LT(darkness(Gl::At(soft, 240, foot)) + 40, darkness(Gl::At(open, 240, foot))) << "from the post's foot";
  EXPECT_NEAR(darkness(Gl::At(soft, 240, sunward)), darkness(Gl::At(open, 240, sunward)), 3) << "none up-sun";
  EXPECT_LT(darkness(Gl::At(soft, 240, crate)) + 40, darkness(Gl::At(open, 240, crate))) << "on a solid too";
  // The blob lies round the post's foot, as far up-sun as down: it leaves both points as they are.
  EXPECT_EQ(Gl::At(blobs, 240, shade), Gl::At(open, 240, shade));
  EXPECT_EQ(Gl::At(blobs, 240, sunward), Gl::At(open, 240, sunward));
  // The faces in the sun do not shadow themselves: as lit as with the blobs.
  for (const glm::ivec2 p : {face, top})
    EXPECT_NEAR(darkness(Gl::At(soft, 240, p)), darkness(Gl::At(blobs, 240, p)), 3) << "at " << p.x << ", " << p.y;
}

TEST_F(GlPictures, SoftShadowsThatCannotBeDrawnAreTheBlobsToThePixel) {
  Gl gl(240, 240);
  if (!gl.Ready()) GTEST_SKIP() << "no OpenGL ES on this machine: " << gl.error;
  LoadJson(kPostInTheSun);
  Eng().screenSize = {240, 240};
  Eng().Step();
  gl.renderer.SetShadows(app::render::ShadowMode::Blobs);
  const auto blobs = gl.Picture(Eng(), nullptr);
  gl.renderer.SetShadows(app::render::ShadowMode::Soft);
  const auto soft = gl.Picture(Eng(), nullptr);
  ASSERT_TRUE(gl.renderer.DrewSoftShadows());
  EXPECT_GT(DifferentPixels(soft, blobs), 100u);
  // A depth map larger than any texture the context makes: refused, and the blobs are drawn.
  gl.renderer.SetShadowMapTexels(1 << 20);
  EXPECT_EQ(DifferentPixels(gl.Picture(Eng(), nullptr), blobs), 0u);
  EXPECT_FALSE(gl.renderer.DrewSoftShadows());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // A size it makes draws them again.
  gl.renderer.SetShadowMapTexels(512);
  EXPECT_GT(DifferentPixels(gl.Picture(Eng(), nullptr), blobs), 100u);
  EXPECT_TRUE(gl.renderer.DrewSoftShadows());
}

TEST_F(GlPictures, AnEnemyHiddenBehindABoxShowsThroughItInItsSidesTintAndAsEverInPlainView) {
  Gl gl(240, 240);
  if (!gl.Ready()) GTEST_SKIP() << "no OpenGL ES on this machine: " << gl.error;
  // A low wall hides the lower half of an enemy from the camera; a small shield of its own stands
  // in front of its chest, in plain view.
  LoadJson(R"({"objects": [
    {"name": "Camera", "tag": "MainCamera", "position": [0, 1, -10], "components": [{"type": "Camera"}]},
    {"name": "Wall", "position": [0, 0.5, -3], "components": [{"type": "Look", "shape": "Box", "size": [4, 1, 0.5], "color": [0.5, 0.5, 0.5, 1]}]},
    {"name": "Enemy", "position": [0, 1, 0], "components": [{"type": "HealthSystem", "isPlayerForce": true},
      {"type": "Look", "shape": "Box", "size": [1.4, 2, 1], "color": [0.2, 0.7, 0.3, 1]}],
      "children": [{"name": "Shield", "position": [0, 0.6, -0.7], "components": [{"type": "Look", "shape": "Box", "size": [0.4, 0.4, 0.1], "color": [0.9, 0.8, 0.2, 1]}]}]}
  ]})");
  const engine::Vec2 screen{240, 240};
  Eng().screenSize = screen;
  Eng().Step();
  const auto asEnemy = gl.Picture(Eng(), nullptr);
  Comp<game::HealthSystem>("Enemy").isPlayerForce = false;  // the same shapes, on no side
  const auto asNobody = gl.Picture(Eng(), nullptr);
  const glm::ivec2 hidden = Gl::PixelOf({0, 0.5f, -3.25f}, screen), wall = Gl::PixelOf({1.5f, 0.5f, -3.25f}, screen);
  const glm::ivec2 body = Gl::PixelOf({0.55f, 1.6f, -0.5f}, screen), shield = Gl::PixelOf({0, 1.6f, -0.75f}, screen);
  const engine::Color tint = app::render::SideColoursOf(app::render::Palette::Standard).enemy;
  const glm::ivec3 under = Gl::At(asNobody, 240, hidden), shown = Gl::At(asEnemy, 240, hidden);
  const float a = app::render::kSeeThroughAlpha;
  const glm::vec3 expected = glm::vec3(under) * (1 - a) + glm::vec3(tint.r, tint.g, tint.b) * 255.0f * a;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(shown[k], expected[k], 3.0f) << "the hidden part, channel " << k;
  EXPECT_EQ(Gl::At(asEnemy, 240, wall), Gl::At(asNobody, 240, wall)) << "the box where nothing is behind it";
  EXPECT_EQ(Gl::At(asEnemy, 240, body), Gl::At(asNobody, 240, body)) << "the enemy in plain view";
  EXPECT_EQ(Gl::At(asEnemy, 240, shield), Gl::At(asNobody, 240, shield)) << "its own part in front of it";
  // Only the hidden half changes: nothing above the wall's top, which is level with the camera.
  size_t aboveChanged = 0;
  for (int y = 121; y < 240; ++y)
    for (int x = 0; x < 240; ++x) aboveChanged += Gl::At(asEnemy, 240, {x, y}) != Gl::At(asNobody, 240, {x, y});
  EXPECT_EQ(aboveChanged, 0u);
  EXPECT_GT(DifferentPixels(asEnemy, asNobody), 200u) << "the hidden half is tinted";
}

// A shipped scene on a 270x480 screen, played by the automatic player from its own store, as the
// picture tests of the shipped battle draw it; loaded, not yet tapped to play.
class BotSession {
 public:
  explicit BotSession(const std::string& scene = "") {
    app::SessionOptions o = ShippedSessionOptions(prefs_.path);
    if (!scene.empty()) o.scene = scene;
    session_ = std::make_unique<app::Session>(o);
    session_->SetScreen({270, 480});
    session_->everyFrame = [this](engine::Engine& e) {
      if (!bot_) bot_ = std::make_unique<app::Bot>(e, e.Def().seed);
      bot_->BeforeFrame();
    };
  }
  app::Session& operator*() { return *session_; }
  app::Session* operator->() { return session_.get(); }

 private:
  testing_support::TempDir prefs_;
  std::unique_ptr<app::Session> session_;
  std::unique_ptr<app::Bot> bot_;  // goes before the session it steers
};

// Taps to play, plays to the first clash and ten frames on (hit flashes, bars and numbers in the picture).
testing::AssertionResult PlayToFirstClash(app::Session& session) {
  session.Frame(0.02);
  session.TapToPlay();
  if (!app::PlayToMoment(session, "clash", 0.02)) return testing::AssertionFailure() << "no clash";
  for (int i = 0; i < 10; ++i) session.Frame(0.02);
  return testing::AssertionSuccess();
}
// Loads the session, plays it to its first clash and draws it once, so the collector has seen
// every unit's shape (a unit is drawn whole from the second frame it reads the same).
testing::AssertionResult LoadedAtFirstClash(Gl& gl, app::Session& session) {
  std::string error;
  if (!session.Load(error)) return testing::AssertionFailure() << error;
  if (auto played = PlayToFirstClash(session); !played) return played;
  gl.Picture(session.Engine(), &session.Feedback());
  return testing::AssertionSuccess();
}

// The shipped battle at its first clash, played by the bot and drawn once at 270x480.
class ShippedClashPictures : public GlPictures {
 protected:
  void SetUp() override {
    GlPictures::SetUp();
#ifdef BATTLE_TEST_LSAN
    // After these tests LeakSanitizer's check at the process's end crashes now and then ("Tracer
    // caught signal 11", with Mesa's driver loaded); the normal build runs them.
    GTEST_SKIP() << "run in the normal build";
#endif
    gl_ = std::make_unique<Gl>(270, 480);
    if (!gl_->Ready()) GTEST_SKIP() << "no OpenGL ES on this machine: " << gl_->error;
    ASSERT_TRUE(LoadedAtFirstClash(*gl_, *played_));
  }
  std::unique_ptr<Gl> gl_;  // goes last, after the session
  engine::LogCapture quiet_;
  BotSession played_;
};

TEST_F(ShippedClashPictures, TheShippedBattleAtItsFirstClashIsTheSameWithoutTheFarSides) {
  Gl& gl = *gl_;
  app::Session& session = *played_;
  gl.renderer.DrawBackFaces(true);
  const auto both = gl.Picture(session.Engine(), &session.Feedback());
  gl.renderer.DrawBackFaces(false);
  const auto near = gl.Picture(session.Engine(), &session.Feedback());
  // From the view rig's height a pixel or two on a unit's outline may go either way.
  EXPECT_LE(DifferentPixels(both, near), 8u);
  EXPECT_EQ(DifferentPixelsOffEdges(both, near, 270), 0u);
  // With the sun's soft shadows too: the sunlit solids leave out the same far sides, and the sun's
  // depth map is drawn the same either way.
  gl.renderer.SetShadows(app::render::ShadowMode::Soft);
  gl.renderer.DrawBackFaces(true);
  const auto softBoth = gl.Picture(session.Engine(), &session.Feedback());
  gl.renderer.DrawBackFaces(false);
  const auto softNear = gl.Picture(session.Engine(), &session.Feedback());
  ASSERT_TRUE(gl.renderer.DrewSoftShadows());
  EXPECT_LE(DifferentPixels(softBoth, softNear), 8u);
  EXPECT_EQ(DifferentPixelsOffEdges(softBoth, softNear, 270), 0u);
  gl.renderer.SetShadows(app::render::ShadowMode::Blobs);
  EXPECT_GT(DifferentPixels(softNear, gl.Picture(session.Engine(), &session.Feedback())), 270u * 480u / 100u)
      << "the field's shadows are not the blobs";
}

// Units drawn whole, posed in the vertex shader, against every part an instance of its own: the
// same battle at its first clash, see-through enemies and blob shadows included.
TEST_F(ShippedClashPictures, TheShippedBattleAtItsFirstClashIsTheSameWithItsUnitsDrawnWhole) {
  Gl& gl = *gl_;
  app::Session& session = *played_;
  // Every solid in its full form first, so the two ways choose no forms differently.
  gl.renderer.DrawFarForms(false);
  gl.frame.posedUnits = false;
  const auto parts = gl.Picture(session.Engine(), &session.Feedback());
  gl.frame.posedUnits = true;
  const auto whole = gl.Picture(session.Engine(), &session.Feedback());
  const app::render::DrawList& list = gl.frame.list;
  ASSERT_GT(list.posed.size(), 10u) << "the units are drawn whole";
  EXPECT_GT(list.posedSeeThrough.size(), 0u) << "enemies among them";
  EXPECT_LE(DifferentPixels(parts, whole), 24u) << "a pixel's rounding here and there";
  EXPECT_EQ(PixelsApart(parts, whole, 192), 0u);
  // Each part of every unit drawn whole is a part the per-part collection has, where it has it.
  app::render::Frame byParts;
  byParts.posedUnits = false;
  app::render::CollectFrame(session.Engine(), {270, 480}, &session.Feedback(), {}, byParts);
  std::vector<std::pair<app::render::Mesh, glm::mat4>> expanded;
  for (const auto& p : list.posed) app::render::ExpandPosed(list.kinds->kinds.at(p.kind), p, expanded);
  EXPECT_EQ(expanded.size() + list.SolidCount(), byParts.list.SolidCount());
  size_t unmatched = 0;
  for (const auto& [mesh, m] : expanded) {
    float best = 1e9f;
    for (const auto& it : byParts.list.solids[static_cast<size_t>(mesh)]) {
      float d = 0;
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) d = std::max(d, std::fabs(it.model[c][r] - m[c][r]));
      best = std::min(best, d);
    }
    unmatched += best > 1e-3f ? 1 : 0;
  }
  EXPECT_EQ(unmatched, 0u) << "of " << expanded.size() << " parts";
  // In the sun's soft shadows the units drawn whole cast into its depth map, and are shaded by it,
  // as their parts drawn one by one are.
  gl.renderer.SetShadows(app::render::ShadowMode::Soft);
  gl.frame.posedUnits = false;
  const auto softParts = gl.Picture(session.Engine(), &session.Feedback());
  gl.frame.posedUnits = true;
  const auto softWhole = gl.Picture(session.Engine(), &session.Feedback());
  ASSERT_TRUE(gl.renderer.DrewSoftShadows());
  EXPECT_LE(DifferentPixels(softParts, softWhole), 48u);
  EXPECT_EQ(PixelsApart(softParts, softWhole, 192), 0u);
  gl.renderer.SetShadows(app::render::ShadowMode::Auto);
  // With the cheaper forms, a unit takes its round parts' forms by the middle part's size rather
  // than each part by its own, and hidden enemies show through in their cheaper forms: some
  // facets of round parts differ, under 2 % of the pixels.
  gl.renderer.DrawFarForms(true);
  gl.frame.posedUnits = false;
  const auto farParts = gl.Picture(session.Engine(), &session.Feedback());
  gl.frame.posedUnits = true;
  const auto farWhole = gl.Picture(session.Engine(), &session.Feedback());
  EXPECT_LE(DifferentPixels(farParts, farWhole), 270u * 480u / 50u);
}

// Hidden enemies that nothing but enemies can cover are left out of the see-through pass: the
// picture is the same to the pixel, on the shipped battle's first clash and on a big Horde wave.
// The least forms change little of either.
struct CullField {
  const char* name;
  const char* scene;  // "" for the shipped battle
  int firstWave;
  bool leavesSomeOut;  // whether the cull must find enemies with nothing else in front of them
  size_t leastPixels;  // at most this many pixels differ with the least forms
};

class SeeThroughCulls : public testing_support::EngineTest, public testing::WithParamInterface<CullField> {};

TEST_P(SeeThroughCulls, LeavingOutEnemiesNothingElseCanCoverChangesNoPixel) {
#ifdef BATTLE_TEST_LSAN
  GTEST_SKIP() << "run in the normal build";
#endif
  const CullField& f = GetParam();
  Gl gl(270, 480);
  if (!gl.Ready()) GTEST_SKIP() << "no OpenGL ES on this machine: " << gl.error;
  engine::LogCapture quiet;
  BotSession played(f.scene);
  app::Session& session = *played;
  std::string error;
  ASSERT_TRUE(session.Load(error)) << error;
  if (f.firstWave > 0) {
    engine::GameObject* waves = session.Engine().ActiveScene().FindByName("HordeWaves");
    auto* horde = waves ? waves->GetComponent<game::HordeWaves>() : nullptr;
    ASSERT_NE(horde, nullptr);
    horde->firstWave = f.firstWave;
    session.Frame(0.02);
    session.TapToPlay();
    for (int i = 0; i < 600; ++i) session.Frame(0.02);  // the wave's ranks on the field
  } else {
    ASSERT_TRUE(PlayToFirstClash(session));
  }
  gl.Picture(session.Engine(), &session.Feedback());  // the collector has seen every unit's shape once
  for (const auto shadows : {app::render::ShadowMode::Blobs, app::render::ShadowMode::Soft}) {
    gl.renderer.SetShadows(shadows);
    gl.renderer.CullSeeThrough(false);
    const auto all = gl.Picture(session.Engine(), &session.Feedback());
    const size_t drawnAll = gl.renderer.SeeThroughDrawn();
    gl.renderer.CullSeeThrough(true);
    const auto culled = gl.Picture(session.Engine(), &session.Feedback());
    const size_t drawnCulled = gl.renderer.SeeThroughDrawn();
    ASSERT_GT(gl.frame.list.posedSeeThrough.size(), 0u) << "enemies drawn whole";
    EXPECT_EQ(drawnAll, gl.frame.list.posedSeeThrough.size());
    EXPECT_EQ(DifferentPixels(all, culled), 0u) << "shadows " << static_cast<int>(shadows);
    if (f.leavesSomeOut) {
      EXPECT_LT(drawnCulled, drawnAll);
    }
  }
  // The least forms (units a few pixels tall, round parts as boxes; off unless asked for) change
  // nothing of the campaign's near units, and the shading of a far crowd's faces (measured: none
  // of the clash, 11 % of the Horde's pixels).
  gl.renderer.SetShadows(app::render::ShadowMode::Auto);
  gl.renderer.DrawLeastForms(false);
  const auto far = gl.Picture(session.Engine(), &session.Feedback());
  gl.renderer.DrawLeastForms(true);
  const auto least = gl.Picture(session.Engine(), &session.Feedback());
  gl.renderer.DrawLeastForms(false);
  EXPECT_LE(DifferentPixels(far, least), f.leastPixels);
}

INSTANTIATE_TEST_SUITE_P(Fields, SeeThroughCulls,
                         testing::Values(CullField{"ShippedClash", "", 0, false, 270 * 480 / 1000},
                                         CullField{"HordeWave17", "Horde", 17, true, 270 * 480 / 8}),
                         [](const testing::TestParamInfo<CullField>& i) { return std::string(i.param.name); });

}  // namespace
#endif
