// Text a phone can read and controls a finger can hit, held with the boxes `battle shot --boxes`
// writes: on every screen a player meets (the battle, its shop sheet, the pause panel, the home
// screen, its settings and shop, a win and a loss) every line's capitals stand at least 11 px tall
// on a 540x960 phone (as much larger or smaller on other screens as the UI is), no line runs out
// of its box, every control is at least 44 CSS px both ways on a 390x844 phone page (at a device
// pixel ratio of 1 its layout is that of a 390x844 screen), and no two controls of the battle or
// its end screens overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>

#include "TestSupport.h"
#include "app/render/ScreenMoments.h"
#include "app/Bot.h"
#include "app/Session.h"
#include "app/ShippedSession.h"
#include "app/render/BoxList.h"
#include "app/render/Font.h"
#include "app/render/UiList.h"
#include "GameModule.h"
#include "platform/Engine.h"
#include "platform/EventSystem.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace {

using app::render::PixelRect;
using screen_moments::Describe;
using screen_moments::Moment;
using screen_moments::Moments;
using screen_moments::Screen;
using screen_moments::SizeName;

class TextTouch : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    font_ = std::make_unique<app::render::Font>();
    if (!font_->Load(app::render::FindFont(), error)) font_.reset();
  }
  static void TearDownTestSuite() { font_.reset(); }
  static std::unique_ptr<app::render::Font> font_;
};
std::unique_ptr<app::render::Font> TextTouch::font_;

TEST_F(TextTouch, EveryLineIsTallEnoughToReadAndStaysInItsBox) {
  if (!font_) GTEST_SKIP() << "no font to measure with";
  // 9:16, 9:19.5 and 9:21 portrait phones, and a 16:9 landscape screen.
  for (const engine::Vec2 screen : {engine::Vec2{540, 960}, {1080, 2340}, {1080, 2520}, {1280, 720}}) {
    // 11 px at 540x960, as the UI scales (the canvas shows the whole 1080x1920 layout).
    const float least = 11.0f * std::min(screen.x / 1080.0f, screen.y / 1920.0f) / 0.5f;
    for (const Moment& m : Moments()) {
      engine::LogCapture quiet;
      const std::string where = SizeName(screen) + ", " + m.name;
      Screen s(screen, m.bot, m.level, m.scene);
      ASSERT_TRUE(m.reach(s)) << where << " is not reached";
      if (m.shows) {
        ASSERT_TRUE(s.Shown(m.shows)) << where << ": " << m.shows << " is not shown";
      }
      const auto boxes = s.Boxes(*font_);
      EXPECT_GE(boxes.texts.size(), 3u) << where;
      for (const auto& t : boxes.texts) {
        const std::string what = where + ": \"" + t.text + "\" (" + t.name + ") drawn at " + Describe(t.rect) + " in " +
                                 Describe(t.box);
        EXPECT_GE(t.capHeight, least - 0.05f) << what;
        EXPECT_GE(t.rect.x, t.box.x - 0.5f) << what;
        EXPECT_GE(t.rect.y, t.box.y - 0.5f) << what;
        EXPECT_LE(t.rect.x + t.rect.w, t.box.x + t.box.w + 0.5f) << what;
        EXPECT_LE(t.rect.y + t.rect.h, t.box.y + t.box.h + 0.5f) << what;
      }
    }
  }
}

TEST_F(TextTouch, EveryControlIsAFingerWideOnAPhonePageAndNoneOverlapsAnother) {
  const engine::Vec2 phone{390, 844};  // CSS px at a device pixel ratio of 1
  for (const Moment& m : Moments()) {
    engine::LogCapture quiet;
    Screen s(phone, m.bot, m.level, m.scene);
    ASSERT_TRUE(m.reach(s)) << m.name << " is not reached";
    if (m.shows) {
      ASSERT_TRUE(s.Shown(m.shows)) << m.name << ": " << m.shows << " is not shown";
    }
    const auto boxes = app::render::CollectBoxes(s.Scene(), phone, s.Now());
    int32_t controls = 0;
    for (const auto& b : boxes.ui) {
      if (!b.button) continue;
      ++controls;
      EXPECT_GE(std::min(b.rect.w, b.rect.h), 44.0f) << m.name << ": " << b.name << " " << Describe(b.rect);
    }
    EXPECT_GE(controls, 1) << m.name;
    if (!m.controlsApart) continue;
    for (size_t i = 0; i < boxes.ui.size(); ++i)
      for (size_t j = i + 1; j < boxes.ui.size(); ++j)
        EXPECT_FALSE(app::render::Overlap(boxes.ui[i].rect, boxes.ui[j].rect))
            << m.name << ": " << boxes.ui[i].name << " " << Describe(boxes.ui[i].rect) << " and " << boxes.ui[j].name
            << " " << Describe(boxes.ui[j].rect);
  }
}

// The glossy strip of a shop entry runs above its title and price, never through their capitals.
TEST_F(TextTouch, AShopEntrysHighlightClearsItsTitle) {
  if (!font_) GTEST_SKIP() << "no font to measure with";
  for (const char* open : {"UpgradeButton", "HomeShopButton"}) {
    engine::LogCapture quiet;
    Screen s({540, 960}, true);
    if (std::string(open) == "UpgradeButton") {
      s.Play();
      s.RunFor(3);
    }
    ASSERT_TRUE(s.Press(open)) << open;
    const auto ui = app::render::CollectUi(s.Scene(), s.size);
    std::vector<app::render::TextBox> texts;
    app::render::AddTexts(ui, *font_, s.size, texts);
    int32_t titles = 0;
    for (const char* entry : {"MeleeUpgrade", "RangedUpgrade", "HurdleUpgrade"}) {
      const engine::GameObject* g = s.Scene().FindByName(entry);
      ASSERT_TRUE(g) << entry;
      const auto r = engine::ScreenRectOf(*g);
      ASSERT_TRUE(r);
      // The highlight is the faint white rectangle drawn inside the entry's face.
      const auto shine = std::find_if(ui.begin(), ui.end(), [&](const app::render::UiCommand& c) {
        return c.kind == app::render::UiCommand::Kind::Rect && c.color.r > 0.99f && c.color.a < 0.5f && r->Contains(c.rect.Center());
      });
      ASSERT_NE(shine, ui.end()) << open << ": " << entry << " has no highlight";
      const PixelRect strip{shine->rect.min.x, s.size.y - shine->rect.max.y, shine->rect.Size().x, shine->rect.Size().y};
      for (const auto& t : texts) {
        if (t.name.find(std::string(entry) + "/") == std::string::npos) continue;
        if (t.name.find("/Title") == std::string::npos && t.name.find("/Price") == std::string::npos) continue;
        ++titles;
        EXPECT_FALSE(app::render::Overlap(strip, t.rect, 0))
            << open << ": the highlight " << Describe(strip) << " runs through \"" << t.text << "\" " << Describe(t.rect);
      }
    }
    EXPECT_EQ(titles, 6) << open;
  }
}

}  // namespace
