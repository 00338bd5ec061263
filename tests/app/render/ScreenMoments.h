#pragma once
// The screens a player meets in the shipped battle, each reached from a freshly loaded battle on a
// screen of a given size, for the tests that hold what is drawn there to the boxes `battle shot
// --boxes` writes (text and touch, text that fits).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/Bot.h"
#include "app/Session.h"
#include "app/ShippedSession.h"
#include "app/render/BoxList.h"
#include "app/render/TextFit.h"
#include "app/render/Translate.h"
#include "GameModule.h"
#include "platform/Engine.h"
#include "platform/EventSystem.h"
#include "platform/GameObject.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace screen_moments {

using app::render::PixelRect;

constexpr double kFrame = 0.02;

inline std::string Describe(const PixelRect& r) {
  std::ostringstream s;
  s << "[" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "]";
  return s.str();
}

inline std::string SizeName(engine::Vec2 screen) {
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
  // `platformLanguage`: the language the platform asks for ("" none); `stored`: keys in the store
  // before the scene loads.
  Screen(engine::Vec2 screen, bool withBot, int32_t level = 1, const char* scene = "Battle",
         const std::string& platformLanguage = "", const std::vector<std::pair<std::string, int32_t>>& stored = {})
      : size(screen) {
    game::RegisterGameTypes();
    app::SessionOptions o = testing_support::ShippedSessionOptions(prefs.path);
    o.engine.seed = 1;  // as `battle shot` plays
    o.scene = scene;
    if (!platformLanguage.empty()) o.engine.settings[app::kLanguageSetting] = platformLanguage;
    session = std::make_unique<app::Session>(o);
    session->Engine().Prefs().SetInt("LevelNumber", level - 1);
    for (const auto& [key, value] : stored) session->Engine().Prefs().SetInt(key, value);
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
  // Where everything is drawn, in the language and at the text size the store holds (as
  // `battle shot --boxes` writes it).
  app::render::ScreenBoxes Boxes(const app::render::Font& font) {
    return app::render::CollectBoxes(Scene(), size, Now(), &font, &session->Feedback(),
                                     app::render::StringsFor(session->Engine()),
                                     app::render::TextScaleFor(session->Engine().Prefs()));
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

inline const std::vector<Moment>& Moments() {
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

}  // namespace screen_moments
