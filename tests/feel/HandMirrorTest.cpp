// Either hand, on the shipped scene: left-handed, the action row, the shop's sheet above it and
// the top row's controls stand mirrored left-right, nothing overlaps, the toggle lays them out
// again at once (and back, exactly as authored), and the automatic player, which presses what it
// sees, plays the same battle with either hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/Bot.h"
#include "app/Replay.h"
#include "app/Scenario.h"
#include "app/Session.h"
#include "app/ShippedPhone.h"
#include "app/ShippedSession.h"
#include "app/render/BoxList.h"
#include "feel/Feedback.h"
#include "feel/Settings.h"
#include "platform/Engine.h"
#include "platform/EventSystem.h"
#include "platform/GameObject.h"
#include "platform/Preferences.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace {

using testing_support::ShippedSessionOptions;

constexpr double kFrame = 0.02;

struct Hands : testing_support::ShippedPhone {
  /// `before` runs before the scene loads (a recorder starts there).
  Hands(engine::Vec2 size, int32_t left, const std::function<void(ShippedPhone&)>& before = {})
      : ShippedPhone(size, {{game::settings::kLeftHanded.key, left}}, before) {}
  /// The battle on screen with the shop's sheet open.
  void OpenSheet() {
    session->TapToPlay();
    RunFor(0.1);
    Press("Canvas/ActionButtonsPanel/UpgradeButton");
  }
  std::map<std::string, app::render::PixelRect> Controls() {
    std::map<std::string, app::render::PixelRect> out;
    for (const auto& b : app::render::CollectBoxes(Scene(), screen, 0).ui)
      if (b.button) out[b.name] = b.rect;
    return out;
  }
};

// The controls that change sides: the action row (SHOP included), the sheet's entries and its
// close button, pause and speed.
const std::vector<std::string> kMirrored = {"MeeleButton",   "ArrowsButton",  "EquippedButton", "ObstacleButton",
                                            "UpgradeButton", "MeleeUpgrade",  "RangedUpgrade", "HurdleUpgrade",
                                            "CloseUpgradeButton", "PauseButton", "SpeedButton"};

void ExpectApart(const std::map<std::string, app::render::PixelRect>& controls, const std::string& where) {
  for (auto a = controls.begin(); a != controls.end(); ++a)
    for (auto b = std::next(a); b != controls.end(); ++b)
      EXPECT_FALSE(app::render::Overlap(a->second, b->second)) << where << ": " << a->first << " and " << b->first;
}

TEST(HandMirror, LeftHandedTheRowTheSheetAndTheTopControlsStandMirroredAndApart) {
  for (const engine::Vec2 screen : {engine::Vec2{540, 960}, {1280, 720}}) {
    const std::string size = std::to_string(static_cast<int>(screen.x)) + "x" + std::to_string(static_cast<int>(screen.y));
    SCOPED_TRACE(size);
    // One session at a time: the engine of the one playing is the current one.
    struct Seen {
      std::map<std::string, app::render::PixelRect> controls;
      engine::ScreenRect cash, pause;
      engine::Vec3 rowScale;
    };
    const auto see = [&](int32_t hand) {
      Hands h(screen, hand);
      h.OpenSheet();
      return Seen{h.Controls(), h.Rect("Canvas/CashPanel"), h.Rect("Canvas/GameplayPanel/PauseButton"),
                  h.Obj("Canvas/ActionButtonsPanel").LocalScale()};
    };
    const Seen right = see(0), left = see(1);
    const auto &r = right.controls, &l = left.controls;
    for (const std::string& name : kMirrored) {
      ASSERT_TRUE(r.count(name) && l.count(name)) << name << " is not drawn";
      const app::render::PixelRect a = r.at(name), b = l.at(name);
      EXPECT_NEAR(a.x + a.w * 0.5f, screen.x - (b.x + b.w * 0.5f), 1.0f) << name << " is mirrored";
      EXPECT_NEAR(a.y, b.y, 0.5f) << name;
      EXPECT_NEAR(a.w, b.w, 0.5f) << name;
      EXPECT_NEAR(a.h, b.h, 0.5f) << name;
    }
    // The row reads the other way: SHOP at the left edge, the melee control at the right.
    EXPECT_LT(l.at("UpgradeButton").x, l.at("MeeleButton").x);
    EXPECT_GT(r.at("UpgradeButton").x, r.at("MeeleButton").x);
    // The cash goes to the top left, across from the pause button.
    EXPECT_LT(left.cash.Center().x, screen.x * 0.5f);
    EXPECT_GT(left.pause.Center().x, screen.x * 0.5f);
    EXPECT_GT(right.cash.Center().x, screen.x * 0.5f);
    ExpectApart(r, size + " right-handed");
    ExpectApart(l, size + " left-handed");
    EXPECT_EQ(left.rowScale, right.rowScale) << "the row's panel keeps the battle's scale";
  }
}

TEST(HandMirror, TheToggleMirrorsAtOnceAndBackAsAuthored) {
  Hands h({540, 960}, 0);
  h.OpenSheet();
  const auto authored = h.Controls();
  // Through the pause panel's settings, as a player toggles it in battle, the sheet still open.
  for (const char* path : {"Canvas/GameplayPanel/PauseButton", "Canvas/PausePanel/SettingsButton",
                           "Canvas/SettingsPanel/LeftHandedToggle"})
    h.Press(path);
  EXPECT_EQ(h.Eng().Prefs().GetInt(game::settings::kLeftHanded.key, -1), 1);
  EXPECT_EQ(testing_support::Comp<engine::Text>(h.Eng(), "Canvas/SettingsPanel/LeftHandedToggle/LeftHandedLabel").text,
            "LEFT-HANDED: ON");
  const auto mirrored = h.Controls();
  for (const std::string name : {"MeeleButton", "UpgradeButton", "CloseUpgradeButton"})
    EXPECT_NEAR(mirrored.at(name).x + mirrored.at(name).w * 0.5f, 540 - (authored.at(name).x + authored.at(name).w * 0.5f),
                1.0f)
        << name;
  h.Press("Canvas/SettingsPanel/LeftHandedToggle");
  const auto back = h.Controls();
  for (const std::string name : {"MeeleButton", "UpgradeButton", "CloseUpgradeButton"}) {
    EXPECT_EQ(back.at(name).x, authored.at(name).x) << name;
    EXPECT_EQ(back.at(name).y, authored.at(name).y) << name;
  }
}

// The automatic player presses the controls where they are drawn: with either hand it plays the
// same battle, placement for placement.
TEST(HandMirror, TheBotPlaysTheSameBattleWithEitherHand) {
  struct Result {
    std::string state;
    int32_t killed = 0, lost = 0;
    std::vector<std::string> checkpoints;
  };
  const auto play = [](int32_t left) {
    Hands h({540, 960}, left);
    h.Eng().Prefs().SetInt("LevelNumber", 2);
    std::string error;
    if (!h.session->Load(error)) throw std::runtime_error(error);
    std::unique_ptr<app::Bot> bot;
    h.session->everyFrame = [&bot](engine::Engine& e) {
      if (!bot) bot = std::make_unique<app::Bot>(e, e.Def().seed);
      bot->BeforeFrame();
    };
    h.session->Frame(kFrame);
    h.session->TapToPlay();
    Result r;
    for (int i = 0; i < 6000 && h.session->Phase() == app::GamePhase::Gameplay; ++i) {
      h.session->Frame(kFrame);
      if (i % 50 == 0) r.checkpoints.push_back(app::CheckpointDigest(h.Eng()));
    }
    r.state = app::GameStateName(h.Eng());
    r.killed = h.session->Feedback().GetTally().enemiesKilled;
    r.lost = h.session->Feedback().GetTally().troopsLost;
    EXPECT_GT(bot->PressesMade(), 3) << "the bot pressed the row's controls";
    return r;
  };
  const Result right = play(0), left = play(1);
  ASSERT_EQ(right.state, "Complete") << "the bot wins level 3";
  EXPECT_EQ(left.state, right.state);
  EXPECT_EQ(left.killed, right.killed);
  EXPECT_EQ(left.lost, right.lost);
  EXPECT_EQ(left.checkpoints, right.checkpoints);
}

// A left-handed session's recording keeps the hand with its preferences: replayed, its touches
// on the mirrored row and the top right's speed button press the same controls, to the digest.
TEST(HandMirror, ALeftHandedRecordingReplaysToItsDigest) {
  std::string text;
  {
    std::unique_ptr<app::Recorder> recorder;
    Hands h({540, 960}, 1, [&recorder](testing_support::ShippedPhone& at) {
      app::Session& s = *at.session;
      const std::string scene = app::ResolveScene(ShippedSessionOptions(at.prefs.path));
      recorder = std::make_unique<app::Recorder>(s.Engine(), app::StartOf(s.Engine(), scene));
      s.called = [&recorder](const std::string& object, const std::string& op) { recorder->Call(object, op); };
      s.stored = [&recorder](const std::string& key, int32_t value) { recorder->Store(key, value); };
    });
    h.session->TapToPlay();
    h.RunFor(0.1);
    const engine::Vec2 melee = h.Rect("Canvas/ActionButtonsPanel/MeeleButton").Center();
    EXPECT_GT(melee.x, 270) << "left-handed, the melee control stands on the right";
    h.Press("Canvas/ActionButtonsPanel/MeeleButton");
    const engine::Vec2 field{270, 560};
    h.session->PointerDown(field);
    h.RunFor(0.5);
    h.session->PointerUp(field);
    h.RunFor(0.5);
    h.Press("Canvas/GameplayPanel/SpeedButton");
    EXPECT_EQ(h.Eng().StepsPerFrame(), 2);
    h.RunFor(2);
    text = recorder->Text();
    h.session->called = nullptr;
    h.session->stored = nullptr;
    recorder.reset();  // before the engine it hooks into goes
  }
  EXPECT_NE(text.find("\"Settings.LeftHanded\":1"), std::string::npos) << "the hand is in the recording's preferences";
  app::RunOptions o;
  o.assetsFolder = testing_support::ShippedAssets();
  try {
    app::RunScenario(app::ParseScenario(text, "left.json"), o);
  } catch (const std::exception& e) {
    FAIL() << e.what();
  }
}

}  // namespace
