// What the teaching hints ask the renderer to draw, on the shipped battle: the unit on a card as
// a model command in its place among the UI, framed whole and large in its rectangle; the walls
// glow around the walls control; and the end numbers kept clear of the fail screen's tip.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "TestSupport.h"
#include "app/Session.h"
#include "app/ShippedSession.h"
#include "app/render/BoxList.h"
#include "app/render/DrawList.h"
#include "app/render/FeelList.h"
#include "app/render/TeachList.h"
#include "app/render/UiList.h"
#include "feel/Feedback.h"
#include "feel/WallsPulse.h"
#include "platform/Preferences.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"

namespace {

using app::render::UiCommand;

// The battle is built at this size and the collectors are given the same one, so their rectangles
// can be compared with the scene's own.
constexpr engine::Vec2 kScreen{540, 960};

std::unique_ptr<app::Session> Battle(const testing_support::TempDir& prefs, int32_t level) {
  return testing_support::ShippedBattle(prefs.path, level, kScreen);
}

// Throws when the object has no screen rectangle, so a test stops there with the path named
// instead of reading an empty optional.
engine::ScreenRect RectOf(app::Session& s, const std::string& path) {
  const auto r = engine::ScreenRectOf(testing_support::Obj(s.Engine(), path));
  if (!r) throw std::runtime_error("no screen rectangle for " + path);
  return *r;
}

// Allows half a pixel of rounding on each side: with an outer left edge at 10, an inner edge at
// 9.6 passes and one at 9.4 does not.
bool Inside(const engine::ScreenRect& inner, const engine::ScreenRect& outer) {
  return inner.min.x >= outer.min.x - 0.5f && inner.min.y >= outer.min.y - 0.5f && inner.max.x <= outer.max.x + 0.5f &&
         inner.max.y <= outer.max.y + 0.5f;
}

TEST(TeachList, TheCardsUnitIsDrawnOverItsBackdropAndUnderTheCardsWords) {
  engine::LogCapture quiet;
  testing_support::TempDir prefs;
  auto s = Battle(prefs, 10);
  const auto ui = app::render::CollectUi(s->Engine().ActiveScene(), kScreen);
  const engine::ScreenRect picture = RectOf(*s, "Canvas/HomePanel/LevelCard/Picture");
  // An index equal to ui.size() stands for "not found"; the ASSERT_LT on model below relies on it
  // before ui[model] is read.
  size_t model = ui.size(), backdrop = ui.size(), name = ui.size();
  for (size_t i = 0; i < ui.size(); ++i) {
    if (ui[i].kind == UiCommand::Kind::Model) model = i;
    // Takes the first rectangle that starts exactly at the picture's corner. Later rectangles from
    // the same corner, drawn further up, do not replace it.
    if (ui[i].kind == UiCommand::Kind::Rect && backdrop == ui.size() && ui[i].rect.min == picture.min) backdrop = i;
    if (ui[i].kind == UiCommand::Kind::Text && ui[i].text == "Boss: the Black Knight") name = i;
  }
  ASSERT_LT(model, ui.size());
  // Compares pointers: the command must refer to the scene's own template, not to a copy or a
  // spawned unit.
  EXPECT_EQ(ui[model].model, s->Engine().ActiveScene().Template("EnemyBossKnight"));
  EXPECT_EQ(ui[model].rect.min, picture.min);
  EXPECT_EQ(ui[model].rect.max, picture.max);
  // The list is in drawing order, so a smaller index lies underneath: backdrop, then unit, then
  // the card's words.
  EXPECT_LT(backdrop, model);
  EXPECT_LT(model, name);
}

TEST(TeachList, EveryCardsUnitIsFramedWholeAndLargeInItsRectangle) {
  engine::LogCapture quiet;
  testing_support::TempDir prefs;
  auto s = Battle(prefs, 1);
  // Tall and narrow, and wide and low, as a card's picture could be laid out.
  const engine::ScreenRect rects[] = {{{40, 300}, {160, 420}}, {{10, 10}, {110, 210}}, {{0, 0}, {300, 90}}};
  for (const char* unit : {"EnemyThrower", "EnemyHorseman", "EnemyHorseArcher", "EnemyBossBrute", "EnemyBossKnight"}) {
    const engine::GameObject* t = s->Engine().ActiveScene().Template(unit);
    ASSERT_NE(t, nullptr) << unit;
    app::render::DrawList list;
    app::render::CollectObject(*t, 0, list);
    // At least six solids are asked for, so the bounds below are measured on a built-up unit and
    // not on an empty or near-empty list.
    ASSERT_GT(list.SolidCount(), 5u) << unit;
    for (const engine::ScreenRect& r : rects) {
      SCOPED_TRACE(std::string(unit) + " in " + std::to_string(r.Size().x) + "x" + std::to_string(r.Size().y));
      const app::render::CameraView v = app::render::PictureView(list, r, t->Forward(), 35, 12);
      EXPECT_EQ(v.viewportOrigin, r.min);
      EXPECT_EQ(v.viewportSize, r.Size());
      // Takes a world position to clip space. The order matters: the model matrix is applied
      // first, then the view, then the projection.
      const glm::mat4 vp = v.projection * v.view;
      // The bounds start inside out, so the first corner replaces both of them.
      glm::vec2 lo(1e9f), hi(-1e9f);
      for (const auto& meshes : list.solids)
        for (const auto& it : meshes)
          for (int k = 0; k < 8; ++k) {
            // The three low bits of k pick the signs of a unit cube's corner: k = 5 (binary 101)
            // gives (0.5, -0.5, 0.5). Eight values therefore visit all eight corners of the
            // solid's box.
            const glm::vec4 c = vp * it.model * glm::vec4((k & 1) ? 0.5f : -0.5f, (k & 2) ? 0.5f : -0.5f, (k & 4) ? 0.5f : -0.5f, 1);
            // Must hold before the division by w: a corner behind the camera would come out
            // mirrored and could seem to lie inside the picture.
            ASSERT_GT(c.w, 0) << "behind the view";
            lo = glm::min(lo, glm::vec2(c) / c.w);
            hi = glm::max(hi, glm::vec2(c) / c.w);
          }
      // After the division the rectangle spans -1 to 1 both ways, so these four checks keep the
      // whole unit inside it.
      EXPECT_GE(lo.x, -1.0f);
      EXPECT_GE(lo.y, -1.0f);
      EXPECT_LE(hi.x, 1.0f);
      EXPECT_LE(hi.y, 1.0f);
      // The full span is 2, so 1.6 means 80 %: more than 96 pixels of a 120 pixel side. One axis
      // is enough, because a tall or a low rectangle limits the other.
      EXPECT_GT(std::max(hi.x - lo.x, hi.y - lo.y), 1.6f) << "the unit fills its rectangle one way";
    }
  }
}

TEST(TeachList, TheWallsGlowSurroundsTheWallsControlWhileItPulses) {
  engine::LogCapture quiet;
  testing_support::TempDir prefs;
  auto s = Battle(prefs, 10);
  std::vector<UiCommand> ui;
  app::render::CollectWallsPulse(app::render::UiUnit(s->Engine().ActiveScene(), kScreen), ui);
  EXPECT_TRUE(ui.empty()) << "nothing on the home screen";
  s->TapToPlay();
  // 40 frames of 0.02 s play 0.8 s of battle, by which time the pulse must have some strength.
  for (int i = 0; i < 40; ++i) s->Frame(0.02);
  ASSERT_GT(game::WallsPulse::instance.Get()->strength, 0);
  app::render::CollectWallsPulse(app::render::UiUnit(s->Engine().ActiveScene(), kScreen), ui);
  ASSERT_FALSE(ui.empty());
  const engine::ScreenRect button = RectOf(*s, "Canvas/ActionButtonsPanel/ObstacleButton");
  for (const UiCommand& c : ui) {
    EXPECT_EQ(c.kind, UiCommand::Kind::Rect);
    // The control is the inner rectangle here: each glow rectangle has to reach round it, not lie
    // within it.
    EXPECT_TRUE(Inside(button, c.rect)) << "the glow stands out all round the control";
    EXPECT_GT(c.color.a, 0);
    // Out to the neighbours' faces at most: the row is 1080 / 5 reference pixels a control.
    EXPECT_LT(c.rect.Size().x, button.Size().x + 60);
  }
  // The strength is set on the shared instance and no frame runs afterwards, so the collector must
  // read it as it stands. The list is emptied first, or the earlier glow would still be in it.
  game::WallsPulse::instance.Get()->strength = 0;
  ui.clear();
  app::render::CollectWallsPulse(app::render::UiUnit(s->Engine().ActiveScene(), kScreen), ui);
  EXPECT_TRUE(ui.empty());
}

TEST(TeachList, TheEndNumbersStandBetweenTheFailTipAndTheRetryButton) {
  engine::LogCapture quiet;
  testing_support::TempDir prefs;
  auto s = Battle(prefs, 10);
  s->TapToPlay();
  const engine::GameObject& fail = testing_support::Obj(s->Engine(), "Canvas/FailPanel");
  // Gives the loss up to 80 s of game time (4000 frames of 0.02 s) and stops at the first frame
  // that shows the panel; the assertion after it catches a battle that did not end.
  for (int i = 0; i < 4000 && !fail.ActiveInHierarchy(); ++i) s->Frame(0.02);
  ASSERT_TRUE(fail.ActiveInHierarchy());
  // A fresh Feedback, not the session's own: the test is about where the lines stand, not what
  // they count.
  const game::Feedback feedback;
  std::vector<UiCommand> ui;
  app::render::CollectEndNumbers(feedback, s->Engine().ActiveScene(), kScreen, static_cast<float>(s->Engine().Time()), ui);
  // Has to be an assertion, since ui[0], the plate, and ui[1], the first line, are read below.
  ASSERT_EQ(ui.size(), 5u) << "a plate and four lines";
  const engine::ScreenRect tip = RectOf(*s, "Canvas/FailPanel/LossTip");
  const engine::ScreenRect retry = RectOf(*s, "Canvas/FailPanel/RetryButton");
  // Screen y grows upwards: the plate's top edge stays at or below the tip's bottom edge, and its
  // bottom edge at or above the button's top.
  EXPECT_LE(ui[0].rect.max.y, tip.min.y);
  EXPECT_GE(ui[0].rect.min.y, retry.max.y);
  EXPECT_GT(ui[1].pixelSize, 12) << "still readable on a small phone";
}


TEST(TeachList, TheCardAndTheTipKeepClearOfEveryOtherControlOnEverySupportedScreen) {
  engine::LogCapture quiet;
  const engine::Vec2 screens[] = {{540, 960}, {1080, 2340}, {1080, 2520}, {1280, 720}};
  for (const engine::Vec2 screen : screens) {
    const std::string size = std::to_string(static_cast<int>(screen.x)) + "x" + std::to_string(static_cast<int>(screen.y));
    testing_support::TempDir prefs;
    auto s = Battle(prefs, 10);
    // The battle starts at kScreen and is resized afterwards; a frame runs at the new size before
    // anything is measured.
    s->SetScreen(screen);
    s->Frame(0.02);
    // Collects the boxes anew on each call, so it sees the screen as it is then. A failed ASSERT
    // inside leaves only this lambda, and the test goes on to the next check.
    const auto expectClear = [&](const char* mine, const std::string& where) {
      const auto boxes = app::render::CollectBoxes(s->Engine().ActiveScene(), screen, static_cast<float>(s->Engine().Time()));
      const auto it = std::find_if(boxes.ui.begin(), boxes.ui.end(), [&](const auto& b) { return b.name == mine; });
      ASSERT_NE(it, boxes.ui.end()) << mine << " is not shown " << where;
      for (const auto& other : boxes.ui) {
        // Skips the box itself by address, not by name, so a second box of the same name would
        // still be compared.
        if (&other != &*it) {
          EXPECT_FALSE(app::render::Overlap(it->rect, other.rect)) << mine << " covers " << other.name << " " << where;
        }
      }
    };
    expectClear("LevelCard", "on the home screen at " + size);
    s->TapToPlay();
    const engine::GameObject& fail = testing_support::Obj(s->Engine(), "Canvas/FailPanel");
    // A battle that does not reach the fail screen in 80 s is reported by expectClear, which then
    // finds no LossTip box.
    for (int i = 0; i < 4000 && !fail.ActiveInHierarchy(); ++i) s->Frame(0.02);
    s->Frame(0.02);
    expectClear("LossTip", "on the fail screen at " + size);
  }
}

}  // namespace
