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

constexpr double kFrame = 0.02;

std::string Describe(const PixelRect& r) {
  std::ostringstream s;
  s << "[" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "]";
  return s.str();
}

std::string SizeName(engine::Vec2 screen) {
  return std::to_string(static_cast<int>(screen.x)) + "x" + std::to_string(static_cast<int>(screen.y));
}

// The shipped battle on a screen of this size, on a scratch store; the automatic player plays
// once `Play` is called.
struct Screen {
  testing_support::TempDir prefs;
  std::unique_ptr<app::Session> session;
  std::unique_ptr<app::Bot> bot;
  engine::Vec2 size;

  // `withBot`: the automatic player watches from the first frame on, as it does in a shot.
  Screen(engine::Vec2 screen, bool withBot, int32_t level = 1, const char* scene = "Battle") : size(screen) {
    game::RegisterGameTypes();
    app::SessionOptions o = testing_support::ShippedSessionOptions(prefs.path);
    o.engine.seed = 1;  // as `battle shot` plays
    o.scene = scene;
    session = std::make_unique<app::Session>(o);
    session->Engine().Prefs().SetInt("LevelNumber", level - 1);
    session->SetScreen(screen);
    std::string error;
    if (!session->Load(error)) throw std::runtime_error(error);
    if (withBot)
      session->everyFrame = [this](engine::Engine& e) {
        if (!bot) bot = std::make_unique<app::Bot>(e, e.Def().seed);
        bot->BeforeFrame();
      };
    session->Frame(kFrame);
  }
  engine::Scene& Scene() { return session->Engine().ActiveScene(); }
  bool Shown(const std::string& path) {
    const engine::GameObject* g = Scene().Find(path);
    return g && g->ActiveInHierarchy();
  }
  float Now() { return static_cast<float>(session->Engine().Time()); }
  void RunFor(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += kFrame) session->Frame(kFrame);
  }
  void Play() { session->TapToPlay(); }
  bool PlayTo(const std::string& moment) { return app::PlayToMoment(*session, moment, kFrame); }
  // Plays on with nobody at the controls (the automatic player would go on to the next level).
  void Hold(double seconds) {
    session->everyFrame = nullptr;
    RunFor(seconds);
  }
  // A finger's press on the centre of the control; false when it is not there to press.
  bool Press(const std::string& name) {
    session->everyFrame = nullptr;
    if (session->FingerDown()) {
      // The automatic player's finger slides off the screen before it lifts, pressing nothing.
      const engine::Vec2 away{-100, -100};
      session->PointerMove(away);
      session->Frame(kFrame);
      session->PointerUp(away);
      session->Frame(kFrame);
    }
    const engine::GameObject* g = Scene().FindByName(name);
    if (!g || !g->ActiveInHierarchy()) return false;
    const auto r = engine::ScreenRectOf(*g);
    if (!r || r->IsEmpty() || engine::ButtonAt(Scene(), r->Center()) != g->GetComponent<engine::Button>()) return false;
    session->PointerDown(r->Center());
    session->Frame(kFrame);
    session->PointerUp(r->Center());
    session->Frame(kFrame);
    RunFor(0.3);
    return true;
  }
  app::render::ScreenBoxes Boxes(const app::render::Font& font) {
    return app::render::CollectBoxes(Scene(), size, Now(), &font, &session->Feedback());
  }
};

// One screen a player meets, reached from a freshly loaded battle; `controlsApart` when no two of
// its controls may overlap (the panels over the home screen stand over its controls on purpose).
struct Moment {
  const char* name;
  std::function<bool(Screen&)> reach;
  bool controlsApart;
  const char* shows = nullptr;  ///< the panel that shows then
  bool bot = true;              ///< the automatic player plays the battle (else the army wins)
  int32_t level = 1;
  const char* scene = "Battle";
};

const std::vector<Moment>& Moments() {
  static const std::vector<Moment> moments = {
      {"the battle", [](Screen& s) { s.Play(); s.RunFor(3); return true; }, true},
      {"the first clash", [](Screen& s) { s.Play(); return s.PlayTo("clash") && (s.RunFor(0.3), true); }, true},
      {"the shop sheet", [](Screen& s) { s.Play(); s.RunFor(3); return s.Press("UpgradeButton"); }, true, "Canvas/UpgradePanel"},
      {"the pause panel", [](Screen& s) { s.Play(); s.RunFor(1); return s.Press("PauseButton"); }, false, "Canvas/PausePanel"},
      {"the home screen", [](Screen&) { return true; }, true},
      {"the settings", [](Screen& s) { return s.Press("HomeSettingsButton"); }, false, "Canvas/SettingsPanel"},
      {"the home screen's shop", [](Screen& s) { return s.Press("HomeShopButton"); }, false, "Canvas/UpgradePanel"},
      {"a win", [](Screen& s) { s.Play(); return s.PlayTo("end") && (s.Hold(2.5), true); }, true, "Canvas/CompletePanel"},
      {"a loss", [](Screen& s) { s.Play(); return s.PlayTo("end") && (s.Hold(2.5), true); }, true, "Canvas/FailPanel", false},
      // A new enemy's card on the home screen, and the tip of a loss to a level's new kind.
      {"the card of a new enemy", [](Screen&) { return true; }, true, "Canvas/HomePanel/LevelCard", true, 12},
      {"the tip of a loss", [](Screen& s) { s.Play(); return s.PlayTo("end") && (s.Hold(2.5), true); }, true,
       "Canvas/FailPanel/LossTip", false, 12},
      // The Horde's own screens: its home, a wave's notice, its pause panel and its end.
      {"the Horde's home screen", [](Screen&) { return true; }, true, "Canvas/HomePanel/Best", true, 1, "Horde"},
      {"a Horde wave's notice", [](Screen& s) { s.Play(); s.RunFor(1); return true; }, true,
       "Canvas/GameplayPanel/WaveNotice", true, 1, "Horde"},
      {"the Horde's pause panel", [](Screen& s) { s.Play(); s.RunFor(1); return s.Press("PauseButton"); }, false,
       "Canvas/PausePanel", true, 1, "Horde"},
      {"the Horde's end", [](Screen& s) { s.Play(); return s.PlayTo("end") && (s.Hold(2.5), true); }, true,
       "Canvas/FailPanel", false, 1, "Horde"},
  };
  return moments;
}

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
