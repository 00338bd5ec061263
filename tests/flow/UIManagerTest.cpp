/*
 * Checks which of the four screens is shown as the game state changes, and that the matching
 * progression report goes out. Shown condenses the screens into four letters and Reports condenses
 * the analytics events, so each step can be compared as one value. End screens are scheduled in
 * game time while their report is sent at once, so several tests step the engine and check both
 * sides of the delay. The SceneLoad tests cover the reload buttons, including a reload that
 * arrives while a screen is still waiting.
 */
#include "flow/UIManager.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "battle/GameManager.h"
#include "flow/FlowTestSupport.h"
#include "flow/GameController.h"
#include "flow/SceneLoad.h"
#include "platform/Analytics.h"
#include "platform/Scheduler.h"

namespace game {
namespace {

using testing::EngineOptions;
using testing::FlowEngine;

// Shown pairs these paths by index with the letters "HGCF", so the two orders must change
// together.
const char* const kPanels[] = {"Canvas/HomePanel", "Canvas/GameplayPanel", "Canvas/CompletePanel", "Canvas/FailPanel"};

/// Which of home, gameplay, complete, fail are shown, as "HGCF" letters ('-' for hidden).
std::string Shown(FlowEngine& eng) {
  std::string out;
  const char letters[] = "HGCF";
  for (int i = 0; i < 4; ++i) out += eng.Active(kPanels[i]) ? letters[i] : '-';
  return out;
}

/// The progression reports delivered so far, as "status:progression02".
std::vector<std::string> Reports(engine::Engine& eng) {
  std::vector<std::string> out;
  for (const auto& e : eng.GetAnalytics().Delivered())
    if (e["kind"] == "progression")
      out.push_back(std::to_string(e["status"].get<int>()) + ":" + e["progression02"].get<std::string>());
  return out;
}

TEST(UIManagerTest, HomeFirstThenTapToPlayShowsTheBattleScreenAndReleasesTheArmy) {
  FlowEngine eng;
  eng->LoadScene("Levels");
  // The scene opens with every panel as authored, then the state controller's Home wins.
  eng.Obj("Canvas/GameplayPanel").SetActive(true);
  eng->Step();
  EXPECT_EQ(Shown(eng), "H---");
  EXPECT_EQ(UIManager::instance.Get(), &eng.Comp<UIManager>("UIManager"));

  auto& manager = eng.Comp<GameManager>("GameManager");
  EXPECT_FALSE(manager.levelStarted);
  // The button is pressed instead of calling TapToPlay directly, so the scene's link from button
  // to handler is tested too.
  eng.Comp<engine::Button>("Canvas/HomePanel/TapToPlay").Press();
  EXPECT_EQ(Shown(eng), "-G--");
  EXPECT_EQ(eng.Comp<engine::Text>("Canvas/GameplayPanel/LevelNo").text, "Level 1");
  EXPECT_TRUE(manager.levelStarted);
  EXPECT_TRUE(eng.Active("Canvas/CashPanel"));
  EXPECT_EQ(eng.Obj("Canvas/ActionButtonsPanel").LocalScale(), engine::Vec3(1.425f, 2.87f, 1.0f));
  EXPECT_EQ(eng.Comp<GameController>("GameController").State(), GameState::Gameplay);
}

TEST(UIManagerTest, TheLevelLabelShowsTheStoredCounterPlusOne) {
  struct Case {
    std::optional<int32_t> stored;
    const char* label;
  };
  // The label needs the same wider sum as the analytics name: the largest int32_t counter must
  // show as 2147483648 and not wrap to a negative number.
  const Case cases[] = {{std::nullopt, "Level 1"}, {0, "Level 1"}, {9, "Level 10"}, {1234567, "Level 1234568"},
                        {std::numeric_limits<int32_t>::max(), "Level 2147483648"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EngineOptions options;
    if (c.stored) options.prefs["LevelNumber"] = *c.stored;
    FlowEngine eng(options);
    eng->LoadScene("Levels");
    eng->Step();
    eng.Comp<UIManager>("UIManager").TapToPlay();
    EXPECT_EQ(eng.Comp<engine::Text>("Canvas/GameplayPanel/LevelNo").text, c.label);
  }
}

TEST(UIManagerTest, EndScreensFollowTheirReportAfterTheirDelayInGameTime) {
  struct Case {
    GameState state;
    int reportStatus;
    double delay;
    const char* endScreen;
  };
  for (const Case& c : {Case{GameState::Complete, 2, 1.0, "--C-"}, Case{GameState::Fail, 3, 1.5, "---F"}}) {
    SCOPED_TRACE(c.endScreen);
    FlowEngine eng;
    eng->LoadScene("Levels");
    eng->Step();
    eng.Comp<UIManager>("UIManager").TapToPlay();
    eng->Step();
    const double t = eng->Time();
    GameController::changeGameState.Invoke(c.state);
    // The two reports are the start of the level and its end.
    ASSERT_EQ(Reports(*eng).size(), 2u);  // the report goes at once
    EXPECT_EQ(Reports(*eng).back(), std::to_string(c.reportStatus) + ":Level1");
    EXPECT_EQ(eng->GetAnalytics().Delivered().back()["time"].get<double>(), t);
    // The in-battle screen stays for the whole wait, up to the last frame before t + delay.
    while (eng->Time() + eng->Def().fixedDeltaTime < t + c.delay - 1e-9) {
      eng->Step();
      ASSERT_EQ(Shown(eng), "-G--") << "at " << eng->Time();
    }
    // The loop stops one step short of the deadline, and this step reaches it. With a step of 0.02
    // s and a delay of 1 s, the loop would run 49 frames and this would be the 50th. The 1e-9 in
    // the loop condition keeps rounding in the summed time from adding a frame.
    eng->Step();
    EXPECT_NEAR(eng->Time(), t + c.delay, 1e-9);
    EXPECT_EQ(Shown(eng), c.endScreen);
  }
}

TEST(UIManagerTest, ASecondFailSendsASecondReportAndLeavesOnlyTheFailScreen) {
  FlowEngine eng;
  eng->LoadScene("Levels");
  eng->Step();
  eng.Comp<UIManager>("UIManager").TapToPlay();
  GameController::changeGameState.Invoke(GameState::Fail);
  eng->RunFor(0.5);
  GameController::changeGameState.Invoke(GameState::Fail);
  EXPECT_EQ(Reports(*eng), (std::vector<std::string>{"1:Level1", "3:Level1", "3:Level1"}));
  // The first switch is due 1.5 s after the first fail, which is now (0.5 + 1.0). The second is
  // due 0.5 s later, so the next wait runs past it and shows that it changes nothing.
  eng->RunFor(1.0);
  EXPECT_EQ(Shown(eng), "---F");
  eng->RunFor(1.0);
  EXPECT_EQ(Shown(eng), "---F");
}

TEST(SceneLoadTest, ReloadWithoutANameKeepsTheActiveScenesNameAndLoadWithoutOneDoesNothing) {
  FlowEngine eng;
  eng->LoadScene("Levels");
  eng->Step();
  // This pointer is only compared and not followed, because its scene is gone by the last check.
  const UIManager* first = UIManager::instance.Get();

  auto& load = eng.Comp<SceneLoad>("Canvas/CompletePanel/NextButton");
  load.LoadScene();
  eng->Step();
  EXPECT_EQ(UIManager::instance.Get(), first);  // nothing was loaded

  load.ReloadScene();
  // The first call stored the active scene's name, so from here on the component has a name of its
  // own.
  EXPECT_EQ(load.SceneName(), "Levels");
  load.ReloadScene();  // the kept name serves the second call
  EXPECT_EQ(load.SceneName(), "Levels");
  EXPECT_EQ(UIManager::instance.Get(), first);  // the switch waits for the end of the frame
  eng->Step();
  EXPECT_EQ(eng->ActiveSceneName(), "Levels");
  ASSERT_TRUE(UIManager::instance);
  EXPECT_NE(UIManager::instance.Get(), first);
}

TEST(SceneLoadTest, AReloadDuringThePendingPanelSwitchCancelsIt) {
  struct Case {
    GameState state;
    double reloadAfter;
  };
  for (const Case& c : {Case{GameState::Complete, 0.5}, Case{GameState::Fail, 1.4}}) {
    SCOPED_TRACE(static_cast<int>(c.state));
    FlowEngine eng;
    eng->LoadScene("Levels");
    eng->Step();
    eng.Comp<UIManager>("UIManager").TapToPlay();
    GameController::changeGameState.Invoke(c.state);
    // Both waits end before the switch is due: 0.5 s of 1.0 s after a win, and 1.4 s of 1.5 s
    // after a loss.
    eng->RunFor(c.reloadAfter);
    eng.Comp<SceneLoad>(c.state == GameState::Complete ? "Canvas/CompletePanel/NextButton" : "Canvas/FailPanel/RetryButton")
        .ReloadScene();
    eng->Step();
    // Two seconds is longer than either delay, so a switch that had survived the reload would have
    // run by now.
    eng->RunFor(2.0);
    EXPECT_EQ(Shown(eng), "H---");
    // The home screen alone could hide a switch that is still waiting; an empty scheduler shows
    // that it was removed.
    EXPECT_EQ(eng->GetScheduler().PendingCount(), 0u);
  }
}

}  // namespace
}  // namespace game
