// Collecting the UI with the canvases kept from the frame before gives the same commands, in the
// same order, as searching the scene afresh: through every change a canvas can take between
// frames, and through a whole shipped battle played by the automatic player.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/Bot.h"
#include "app/Session.h"
#include "app/ShippedSession.h"
#include "app/render/UiList.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace {

using app::render::CollectUi;
using app::render::UiCache;
using app::render::UiCommand;

// Where two command lists first differ, or empty when they are the same.
std::string Difference(const std::vector<UiCommand>& a, const std::vector<UiCommand>& b) {
  if (a.size() != b.size()) return std::to_string(a.size()) + " commands against " + std::to_string(b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    const UiCommand& x = a[i];
    const UiCommand& y = b[i];
    if (x.kind != y.kind || x.rect.min != y.rect.min || x.rect.max != y.rect.max || !(x.color == y.color) ||
        x.radius != y.radius || x.icon != y.icon || x.text != y.text || x.pixelSize != y.pixelSize ||
        x.model != y.model || x.source != y.source)
      return "command " + std::to_string(i) + " differs";
  }
  return {};
}

constexpr engine::Vec2 kScreen{540, 960};

class UiCacheTest : public testing_support::EngineTest {
 protected:
  // Collects the active scene's UI both ways and says where they differ.
  std::string Check() {
    const std::vector<UiCommand> fresh = CollectUi(Eng().ActiveScene(), kScreen);
    kept = CollectUi(Eng().ActiveScene(), kScreen, cache);
    return Difference(fresh, kept);
  }
  UiCache cache;
  std::vector<UiCommand> kept;
};

TEST_F(UiCacheTest, EveryChangeToTheCanvasesShowsAsAFreshSearchWouldShowIt) {
  LoadFile("Render");
  ASSERT_EQ(Check(), "");
  ASSERT_FALSE(kept.empty());
  engine::Scene& scene = Eng().ActiveScene();
  const auto canvas = [&](const std::string& path) -> engine::Canvas& { return Comp<engine::Canvas>(path); };
  struct Change {
    const char* what;
    std::function<void()> make;
    bool search;        // the scene is searched again (a canvas made or destroyed, a parent changed)
    bool step = false;  // a frame between: what is destroyed goes at its end
  };
  const Change changes[] = {
      {"nothing", [] {}, false},
      {"the overlay sorts under the other", [&] { canvas("Overlay").sortingOrder = -1; }, false},
      {"and over it again", [&] { canvas("Overlay").sortingOrder = 2; }, false},
      {"a canvas hidden", [&] { Obj("Canvas").SetActive(false); }, false},
      {"and shown", [&] { Obj("Canvas").SetActive(true); }, false},
      {"a canvas turned off", [&] { canvas("Overlay").SetEnabled(false); }, false},
      {"and on", [&] { canvas("Overlay").SetEnabled(true); }, false},
      {"a canvas inside a canvas", [&] { Obj("Canvas/Folded").AddComponent<engine::Canvas>().sortingOrder = 5; }, true},
      {"the outer one off: the inner one is drawn on its own", [&] { canvas("Canvas").SetEnabled(false); }, false},
      {"the outer one hidden: neither is", [&] { Obj("Canvas").SetActive(false); }, false},
      {"shown and on again", [&] {
         Obj("Canvas").SetActive(true);
         canvas("Canvas").SetEnabled(true);
       }, false},
      {"a new canvas, sorted with the overlay (told apart by its colour)", [&] {
         engine::GameObject& clone = scene.Instantiate(Obj("Overlay"), {0, 0, 0}, engine::Identity());
         clone.Child(0)->GetComponent<engine::Image>()->color = {0, 1, 0, 1};
       }, true},
      {"a canvas on a part of the world", [&] { Obj("Wall/Cap").AddComponent<engine::Canvas>(); }, true},
      {"its parent hidden", [&] { Obj("Wall").SetActive(false); }, false},
      {"a canvas put under a hidden object", [&] { Obj("Overlay").SetParent(&Obj("Hidden")); }, true},
      {"and its parent shown", [&] { Obj("Hidden").SetActive(true); }, false},
      {"put back among the roots, last", [&] { Obj("Hidden/Overlay").SetParent(nullptr); }, true},
      {"a canvas destroyed", [&] { engine::Destroy(&Obj("Canvas")); }, true, true},
      {"an object of the world destroyed", [&] { engine::Destroy(&Obj("Runner")); }, false, true},
  };
  for (const Change& c : changes) {
    const size_t searches = cache.Searches();
    c.make();
    if (c.step) Eng().Step();
    EXPECT_EQ(Check(), "") << c.what;
    EXPECT_EQ(cache.Searches() > searches, c.search) << c.what;
  }
  EXPECT_FALSE(kept.empty());
}

// The whole of a shipped level as the automatic player plays it: the home screen, the shop, the
// battle's bars and the end screen; the kept canvases never stray.
TEST(UiCache, AShippedBattleIsCollectedTheSameWithAndWithoutTheCache) {
  engine::LogCapture quiet;
  testing_support::TempDir prefs;
  auto s = testing_support::ShippedBattle(prefs.path, 4, kScreen);
  std::unique_ptr<app::Bot> bot;
  s->everyFrame = [&bot](engine::Engine& e) {
    if (!bot) bot = std::make_unique<app::Bot>(e, e.Def().seed);
    bot->BeforeFrame();
  };
  UiCache cache;
  const auto check = [&](int frame) {
    const auto fresh = CollectUi(s->Engine().ActiveScene(), kScreen);
    const auto kept = CollectUi(s->Engine().ActiveScene(), kScreen, cache);
    const std::string d = Difference(fresh, kept);
    EXPECT_EQ(d, "") << "frame " << frame;
    return d.empty();
  };
  s->Frame(0.02);
  ASSERT_TRUE(check(-1));
  s->TapToPlay();
  for (int frame = 0; frame < 3000; ++frame) {
    s->Frame(0.02);
    ASSERT_TRUE(check(frame));
  }
  EXPECT_LT(cache.Searches(), 3000u) << "searched again only when the canvases may have changed";
}

}  // namespace
