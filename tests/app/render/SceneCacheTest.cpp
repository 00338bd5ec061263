// Collecting the world with what was kept from the frame before gives the same list as walking
// the scene afresh, entry for entry: through every kind of change a small scene can take between
// frames, and through a whole shipped battle played by the automatic player.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "app/Bot.h"
#include "app/Session.h"
#include "app/ShippedSession.h"
#include "app/render/DrawList.h"
#include "feel/Feedback.h"
#include "platform/Animation.h"
#include "platform/Engine.h"
#include "platform/Fracture.h"
#include "platform/GameObject.h"
#include "platform/Look.h"
#include "platform/Particles.h"
#include "platform/Scene.h"

namespace {

using app::render::DrawList;
using app::render::Instance;
using app::render::SceneCache;

// Where two lists first differ, or empty when they are the same.
std::string Difference(const DrawList& a, const DrawList& b) {
  // Compares two lists by position, so the same instances in another order count as a difference.
  // Sizes are checked first, which keeps y[i] in range below. Five entries against four under
  // "mesh 2" gives "mesh 2: 5 against 4".
  const auto same = [](const std::vector<Instance>& x, const std::vector<Instance>& y, const std::string& what) -> std::string {
    if (x.size() != y.size()) return what + ": " + std::to_string(x.size()) + " against " + std::to_string(y.size());
    // Matrices and colours must match exactly, with no tolerance: a kept entry has to hold the
    // very values a fresh walk computes.
    for (size_t i = 0; i < x.size(); ++i)
      if (x[i].model != y[i].model || !(x[i].color == y[i].color)) return what + " " + std::to_string(i) + " differs";
    return {};
  };
  for (size_t m = 0; m < a.solids.size(); ++m)
    if (std::string d = same(a.solids[m], b.solids[m], "mesh " + std::to_string(m)); !d.empty()) return d;
  for (size_t m = 0; m < a.seeThrough.size(); ++m)
    if (std::string d = same(a.seeThrough[m], b.seeThrough[m], "see-through mesh " + std::to_string(m)); !d.empty()) return d;
  // Only the first entry spells out std::tuple; the element type is deduced from it and the braced
  // entries convert to it. Pointers keep the lists from being copied into the table.
  for (const auto& [x, y, what] : {std::tuple{&a.ground, &b.ground, "ground"}, {&a.shadows, &b.shadows, "shadows"},
                                   {&a.particles, &b.particles, "particles"}})
    if (std::string d = same(*x, *y, what); !d.empty()) return d;
  if (a.groundY != b.groundY) return "ground height";
  if (a.look.roadLine != b.look.roadLine || a.look.pattern != b.look.pattern) return "ground look";
  if (a.road.size() != b.road.size() || a.roadMiddle != b.roadMiddle) return "road";
  return {};
}

class SceneCacheTest : public testing_support::EngineTest {
 protected:
  // Collects the active scene both ways and says where they differ.
  std::string Check(float now) {
    DrawList fresh;
    app::render::CollectScene(Eng().ActiveScene(), now, fresh);
    // The same list and cache go in on every call, so anything stale from an earlier check shows
    // up against the fresh list, which starts empty. Both walks get the same time.
    app::render::CollectScene(Eng().ActiveScene(), now, kept, cache);
    return Difference(fresh, kept);
  }
  // Posed units are not switched on here, so solids arrive part by part, as Difference compares
  // them.
  SceneCache cache;
  DrawList kept;
};

TEST_F(SceneCacheTest, EveryKindOfChangeBetweenFramesShowsAsAFreshWalkWouldShowIt) {
  LoadFile("Render");
  ASSERT_EQ(Check(0.1f), "");
  // Walked is a running total: the first check fills the cache, and a second at a later time with
  // an unchanged scene must leave the total as it was.
  const size_t first = cache.Walked();
  ASSERT_EQ(Check(0.2f), "");
  EXPECT_EQ(cache.Walked(), first) << "a frame with nothing new walks nothing";
  engine::Scene& scene = Eng().ActiveScene();
  struct Change {
    const char* what;
    std::function<void()> make;
    bool step = false;  // a frame between: what is destroyed goes at its end
  };
  // The changes build on one another, so their order matters: the wall is hidden before a child
  // moves under it and shown again later, and Runner is cloned before it is destroyed. Each lambda
  // looks its objects up when it runs, not when the table is built.
  const Change changes[] = {
      {"the wall stands again", [&] { Comp<engine::FracturableBody>("Wall").demolished = false; }},
      {"a unit and the wall move", [&] {
         Obj("Runner").SetPosition({3, 0, 1});
         Obj("Wall").SetPosition({1, 0, 6});
       }},
      {"it turns and grows", [&] {
         Obj("Runner").SetLocalEulerAngles({0, 40, 0});
         Obj("Runner").SetLocalScale({1.5f, 1.5f, 1.5f});
       }},
      {"a look changes shape, size, offset and colour", [&] {
         auto& look = Comp<engine::Look>("Wall/Cap");
         look.shape = engine::LookShape::Capsule;
         look.size = {0.3f, 2, 0.3f};
         look.offset = {0, 1, 0};
         look.color = {0, 1, 0, 1};
       }},
      {"a look is turned off", [&] { Obj("Runner").Components()[1]->SetEnabled(false); }},
      {"an object is hidden and another shown", [&] {
         Obj("Wall").SetActive(false);
         Obj("Hidden").SetActive(true);
       }},
      {"a clone under another object", [&] { scene.Instantiate(Obj("Runner"), {1, 0, 1}, engine::Identity(), &Obj("Piece")); }},
      {"a new root", [&] { scene.Instantiate(Obj("Hidden"), {-2, 0, 0}, engine::Identity()); }},
      {"a child moves under a hidden parent", [&] { Obj("Piece").Child(0)->SetParent(&Obj("Wall")); }},
      {"an object goes", [&] { engine::Destroy(&Obj("Runner")); }, true},
      {"a look is added", [&] { Obj("Piece").AddComponent<engine::Look>().shape = engine::LookShape::Sphere; }},
      {"sparks fly", [&] { Comp<engine::ParticleSystem>("Sparks").Play(); }},
      {"the wall comes back with everything", [&] { Obj("Wall").SetActive(true); }},
      {"one part goes as a hidden one comes in the same frame", [&] {
         // One child leaves the wall and one joins it, so its child count ends where it began and
         // cannot by itself reveal the change. The clone comes in last and inactive; the next
         // change finds it by that last place.
         engine::Destroy(Obj("Wall").Child(0));
         scene.Instantiate(Obj("Hidden"), {0, 1, 5}, engine::Identity(), &Obj("Wall")).SetActive(false);
       }, true},
      {"and is shown", [&] { Obj("Wall").Child(Obj("Wall").ChildCount() - 1)->SetActive(true); }},
  };
  float now = 0.2f;
  for (const Change& c : changes) {
    c.make();
    // The other changes are collected with no step between, so the cache has to notice them from
    // the scene alone.
    if (c.step) Eng().Step();
    now += 0.02f;
    EXPECT_EQ(Check(now), "") << c.what;
    // An entry left behind by a destroyed object, or one not made for a new object, breaks this
    // equality even when nothing drawn differs.
    EXPECT_EQ(cache.Entries(), static_cast<size_t>(scene.ObjectCount())) << c.what;
  }
}

// The whole of a shipped level as the automatic player plays it: troops placed, enemies and
// arrows come and go, the wall breaks, units flash when hit; the cached list never strays.
TEST(SceneCache, AShippedBattleIsCollectedTheSameWithAndWithoutTheCache) {
  engine::LogCapture quiet;
  testing_support::TempDir prefs;
  auto s = testing_support::ShippedBattle(prefs.path, 4, {540, 960});
  // Declared after the session, so it is destroyed before the engine it was given; it is made on
  // the first frame, when the callback hands that engine over.
  std::unique_ptr<app::Bot> bot;
  s->everyFrame = [&bot](engine::Engine& e) {
    if (!bot) bot = std::make_unique<app::Bot>(e, e.Def().seed);
    bot->BeforeFrame();
  };
  s->TapToPlay();
  SceneCache cache;
  DrawList fresh, kept;
  size_t most = 0;
  for (int frame = 0; frame < 3000; ++frame) {
    s->Frame(0.02);
    const float now = static_cast<float>(s->Engine().Time());
    // Worked out once, after the frame has run, and handed to both walks, so a difference can only
    // come from the cache.
    const app::render::FlashOf flash = app::render::FlashFrom(s->Feedback(), now);
    app::render::CollectScene(s->Engine().ActiveScene(), now, fresh, flash);
    app::render::CollectScene(s->Engine().ActiveScene(), now, kept, cache, flash);
    const std::string d = Difference(fresh, kept);
    ASSERT_EQ(d, "") << "frame " << frame;
    // The peak is kept because the field may have emptied by the last frame; it shows the lists
    // compared were not trivially small.
    most = std::max(most, kept.SolidCount());
  }
  EXPECT_GT(most, 200u) << "the battle was on the field";
  // Walking everything on each of the 3000 frames would cost about 3000 times the entries; the
  // limit is a thirtieth of that. With 200 entries it is 20,000 against 600,000.
  EXPECT_LT(cache.Walked(), cache.Entries() * 100) << "walked afresh only where the scene changed";
}

}  // namespace
