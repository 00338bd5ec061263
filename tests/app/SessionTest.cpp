// The front ends' session on the shipped showcase scene: scene fallback, tap to play, a held
// finger placing troops, the state summary the page exposes, and the display-less shot.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "app/Session.h"
#include "app/ShippedSession.h"
#include "feel/Settings.h"
#include "flow/GameController.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/RectTransform.h"

namespace {

using testing_support::ShippedAssets;
using testing_support::ShippedSessionOptions;

TEST(Session, MissingBattleFallsBackToTheShowcaseButOtherNamesDoNot) {
  app::SessionOptions o;
  o.engine.assetsFolder = ShippedAssets();
  o.scene = "NoSuchScene";
  EXPECT_EQ(app::ResolveScene(o), "Showcase");
  o.fallbackScene = "";
  EXPECT_EQ(app::ResolveScene(o), "NoSuchScene");
  o.scene = "../etc/passwd";
  o.fallbackScene = "Missing";
  EXPECT_EQ(app::ResolveScene(o), "../etc/passwd");
  testing_support::TempDir prefs;
  o.engine.prefsFolder = prefs.path;
  app::Session s(o);
  std::string error;
  EXPECT_FALSE(s.Load(error));
  EXPECT_NE(error.find("not a scene name"), std::string::npos);
}

// A session on the shipped scenes with a store of its own, loaded.
class ShippedSession : public ::testing::Test {
 protected:
  void SetUp() override {
    game::RegisterGameTypes();
    std::string error;
    ASSERT_TRUE(s.Load(error)) << error;
  }
  engine::LogCapture quiet;
  testing_support::TempDir prefs;
  app::Session s{ShippedSessionOptions(prefs.path)};
};

// The battle caps its frame rate at 60 on its first frame: a display twice as fast shows every
// other frame, one at 60 or slower shows them all.
TEST_F(ShippedSession, TheBattlesFrameRateTargetHoldsOnAFasterDisplay) {
  EXPECT_TRUE(s.FrameDue(1.0 / 240)) << "no target before the first frame";
  s.Frame(1.0 / 60);
  ASSERT_EQ(s.Engine().targetFrameRate, 60);
  EXPECT_FALSE(s.FrameDue(1.0 / 120));
  EXPECT_TRUE(s.FrameDue(2.0 / 120));
  EXPECT_TRUE(s.FrameDue(1.0 / 60));
  EXPECT_TRUE(s.FrameDue(1.0 / 64));  // a display at 60 whose frame comes a little early skips nothing
  EXPECT_TRUE(s.FrameDue(1.0 / 30));
}

TEST_F(ShippedSession, TapToPlayThenAHeldFingerPlacesTroopsAndSpendsEnergy) {
  s.SetScreen({540, 960});
  s.Frame(0.02);
  EXPECT_EQ(app::BattleState(s.Engine())["state"], "Home");
  ASSERT_TRUE(s.TapToPlay());
  s.Frame(0.02);
  nlohmann::json st = app::BattleState(s.Engine());
  EXPECT_EQ(st["state"], "Gameplay");
  ASSERT_EQ(st["bars"].size(), 3u);
  // Select the melee kind through its button's screen point, then hold on the field.
  engine::GameObject* button = s.Engine().ActiveScene().Find("Canvas/ActionButtonsPanel/MeeleButton");
  ASSERT_NE(button, nullptr);
  const auto rect = engine::ScreenRectOf(*button);
  ASSERT_TRUE(rect && !rect->IsEmpty());
  s.PointerDown(rect->Center());
  s.Frame(0.02);
  s.PointerUp(rect->Center());
  for (int i = 0; i < 20; ++i) s.Frame(0.02);
  const engine::Vec2 field{270, 560};
  s.PointerDown(field);
  for (int i = 0; i < 30; ++i) {
    s.PointerMove(field + engine::Vec2(static_cast<float>(i * 6 - 90), 0));
    s.Frame(0.02);
  }
  s.PointerUp(field);
  s.Frame(0.02);
  st = app::BattleState(s.Engine());
  EXPECT_GT(st["placed"].get<int>(), 0);
  EXPECT_GT(st["troops"].get<int>(), 0);
  EXPECT_GT(st["bars"][0]["spent"].get<double>(), 0.0);
  EXPECT_EQ(st["bars"][0]["id"], "Melee");
  // A stalled frame is clamped, so the refill never jumps ahead by seconds.
  const double before = s.Engine().Time();
  s.Frame(5.0);
  EXPECT_NEAR(s.Engine().Time() - before, app::Session::kMaxFrameSeconds, 1e-6);
}

// The phase is what the front ends show and steer by: the page keeps the screen awake only while
// the battle runs, the command line says when a run never left the home screen.
TEST_F(ShippedSession, PhaseFollowsTheGameStateAndTheBattleRunsOnlyUnpaused) {
  s.SetScreen({540, 960});
  s.Frame(0.02);
  EXPECT_EQ(s.Phase(), app::GamePhase::Home);
  EXPECT_FALSE(s.BattleRunning());
  ASSERT_TRUE(s.TapToPlay());
  s.Frame(0.02);
  EXPECT_EQ(s.Phase(), app::GamePhase::Gameplay);
  EXPECT_TRUE(s.BattleRunning());
  ASSERT_TRUE(s.Pause());
  EXPECT_EQ(s.Phase(), app::GamePhase::Gameplay);
  EXPECT_FALSE(s.BattleRunning()) << "the pause panel lets the screen dim";
  // An engine with no scene has no phase, whatever another engine's controller says.
  testing_support::TempDir other;
  app::Session idle{ShippedSessionOptions(other.path)};
  EXPECT_EQ(idle.Phase(), app::GamePhase::None);
  EXPECT_FALSE(idle.BattleRunning());
  // The end screens, and a state no front end knows (the controller keeps any value it is given).
  const std::pair<game::GameState, app::GamePhase> states[] = {
      {game::GameState::Complete, app::GamePhase::Complete},
      {game::GameState::Fail, app::GamePhase::Fail},
      {static_cast<game::GameState>(7), app::GamePhase::None},
  };
  for (const auto& [state, phase] : states) {
    game::GameController::changeGameState.Invoke(state);
    EXPECT_EQ(s.Phase(), phase) << static_cast<int>(state);
  }
}

// A front end's settings by their short names: stored within the setting's range, refused outside
// it or under a name that is no setting, and a value already stored is not written again.
TEST_F(ShippedSession, SettingsByNameAreCheckedAgainstTheirRangeAndNotRewritten) {
  std::vector<std::pair<std::string, int32_t>> writes;
  s.stored = [&](const std::string& key, int32_t value) { writes.emplace_back(key, value); };
  struct Case {
    const char* name;
    int32_t value;
    const char* problem;  // "" when it is stored
    const char* key;
  };
  const Case cases[] = {
      {"sound", 0, "", "Settings.Sound"},
      {"music", 1, "", "Settings.Music"},
      {"volume", 100, "", "Settings.SoundVolume"},
      {"vibration", 0, "", "Settings.Vibration"},
      {"volume", 101, "is outside 0 to 100", "Settings.SoundVolume"},
      {"sound", 2, "is outside 0 to 1", "Settings.Sound"},
      {"colour", 1, "is no setting (sound, music, volume, vibration)", nullptr},
  };
  engine::Preferences& store = s.Engine().Prefs();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + std::to_string(c.value));
    std::string problem;
    const int32_t before = c.key ? store.GetInt(c.key, -1) : 0;
    EXPECT_EQ(s.SetSetting(c.name, c.value, problem), *c.problem == 0);
    EXPECT_EQ(problem, c.problem);
    if (c.key) {
      EXPECT_EQ(store.GetInt(c.key, -1), *c.problem == 0 ? c.value : before);
    }
  }
  EXPECT_EQ(writes.size(), 4u);
  std::string problem;
  EXPECT_TRUE(s.SetSetting("volume", 100, problem));
  EXPECT_EQ(writes.size(), 4u) << "the same value again is no write";
}

// The platform's reduced-motion preference is the default only: it turns the setting on while
// the player has stored nothing, and never overrides what they chose.
TEST_F(ShippedSession, ThePlatformsReducedMotionIsTheDefaultUntilThePlayerChooses) {
  std::vector<std::pair<std::string, int32_t>> writes;
  s.stored = [&](const std::string& key, int32_t value) { writes.emplace_back(key, value); };
  engine::Preferences& store = s.Engine().Prefs();
  const char* key = game::settings::kReduceMotion.key;
  EXPECT_FALSE(s.OfferReduceMotion(false));
  EXPECT_FALSE(store.HasKey(key)) << "motion on is the default already";
  EXPECT_TRUE(s.OfferReduceMotion(true));
  EXPECT_EQ(store.GetInt(key, -1), 1);
  store.SetInt(key, 0);  // the player turned it off in the settings panel
  EXPECT_FALSE(s.OfferReduceMotion(true));
  EXPECT_EQ(store.GetInt(key, -1), 0);
  EXPECT_EQ(writes, (std::vector<std::pair<std::string, int32_t>>{{key, 1}}));
}

// A platform's locale names one of the game's languages, or English; the desktop's is the first of
// LC_ALL, LC_MESSAGES and LANG that is set.
TEST(Session, ThePlatformsLocaleChoosesOneOfTheGamesLanguages) {
  const std::pair<const char*, const char*> locales[] = {
      {"pt-BR", "pt-BR"}, {"pt_PT.UTF-8", "pt-BR"}, {"de_AT.UTF-8", "de"}, {"fr-CA", "fr"},   {"es-419", "es"},
      {"ru_RU", "ru"},    {"ja", "ja"},           {"zh-CN", "zh-Hans"},  {"zh_TW", "zh-Hans"}, {"zh-Hant-HK", "zh-Hans"},
      {"en-GB", "en"},    {"ko-KR", "en"},        {"C", "en"},           {"POSIX", "en"},      {"", "en"},
      {"esp", "en"},      {"e", "en"},            {"DE", "de"},
  };
  for (const auto& [locale, code] : locales) EXPECT_EQ(app::LanguageForLocale(locale), code) << locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
  EXPECT_EQ(app::DesktopLanguage(), "en");
  setenv("LANG", "ru_RU.UTF-8", 1);
  EXPECT_EQ(app::DesktopLanguage(), "ru");
  setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
  EXPECT_EQ(app::DesktopLanguage(), "ja");
  setenv("LC_ALL", "fr_FR.UTF-8", 1);
  EXPECT_EQ(app::DesktopLanguage(), "fr");
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
  EXPECT_EQ(app::LanguageProblem("zh-Hans"), "");
  EXPECT_EQ(app::LanguageProblem("zh"), "\"zh\" is none of the game's languages (en, es, pt-BR, fr, de, ru, ja, zh-Hans)");
}

#ifdef BATTLE_DESKTOP
TEST(Shot, WritesAPictureOfTheBattleWithoutADisplay) {
  testing_support::TempDir dir;
  const std::filesystem::path png = dir.path / "shot.png";
  // Mesa's driver keeps a few small allocations to the end of the process; they are not ours.
  const std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 '") + BATTLE_BINARY + "' shot --scene Showcase --at 0.5 --width 96 --height 160 --out '" +
                          png.string() + "' --assets '" + ShippedAssets().string() + "' > /dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 1) GTEST_SKIP() << "no OpenGL ES on this machine";
  ASSERT_EQ(status, 0);
  std::ifstream in(png, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  // Refuses bad sizes before doing any work.
  const std::string bad = std::string("'") + BATTLE_BINARY + "' shot --width 3 --out '" + png.string() + "' > /dev/null 2>&1";
  EXPECT_NE(std::system(bad.c_str()), 0);
}
#endif

}  // namespace
