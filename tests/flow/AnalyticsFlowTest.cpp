/*
 * Drives the game-flow scene through wins, losses and reloads, then reads back what the analytics
 * service has delivered. Lines flattens each delivered event into one string, so a test can
 * compare a whole sequence, order included, in a single assertion. The bootstrap tests at the end
 * cover when the service starts: during the scene load off iOS, and on iOS only once the tracking
 * answer arrives in the next frame. The stored "LevelNumber" preference links the cases, because
 * it decides both the level that is played and the name that is reported.
 */
#include <gtest/gtest.h>

#include <limits>

#include "battle/GameManager.h"
#include "flow/AnalyticsBootstrap.h"
#include "flow/AnalyticsManager.h"
#include "flow/FlowTestSupport.h"
#include "flow/GameController.h"
#include "flow/LevelManager.h"
#include "flow/SceneLoad.h"
#include "flow/UIManager.h"
#include "platform/Analytics.h"

namespace game {
namespace {

using testing::EngineOptions;
using testing::FlowEngine;

/// Every delivered event as "kind" or "kind status progression01 progression02".
std::vector<std::string> Lines(engine::Engine& eng) {
  std::vector<std::string> out;
  for (const auto& e : eng.GetAnalytics().Delivered()) {
    std::string s = e["kind"].get<std::string>();
    if (e["kind"] == "progression")
      s += " " + std::to_string(e["status"].get<int>()) + " " + e["progression01"].get<std::string>() + " " +
           e["progression02"].get<std::string>();
    // Ad events put the action code before the ad type, then the network and the placement. An
    // empty placement still leaves its separator, which is why one expected line below ends in a
    // space.
    if (e["kind"] == "ad")
      s += " " + std::to_string(e["action"].get<int>()) + " " + std::to_string(e["type"].get<int>()) + " " +
           e["network"].get<std::string>() + " " + e["placement"].get<std::string>();
    out.push_back(s);
  }
  return out;
}

using Expected = std::vector<std::string>;

// In these lines status 1 is a start, 2 a win and 3 a loss, and the level name is the stored
// counter plus one. A win therefore moves the next start report from Level1 to Level2, while a
// loss at counter 3 reports Level4 both times.
TEST(AnalyticsFlowTest, LevelReportsNameTheLevelBeingPlayed) {
  {
    SCOPED_TRACE("empty store, a won battle, the next attempt");
    FlowEngine eng;
    eng->LoadScene("Levels");
    eng->Step();
    eng.Comp<UIManager>("UIManager").TapToPlay();
    eng.Comp<GameManager>("GameManager").CallLevelComplete();
    eng->RunFor(1.0);
    eng.Comp<SceneLoad>("Canvas/CompletePanel/NextButton").ReloadScene();
    // Two frames are needed: the scene switch happens at the end of the first, and the new scene
    // sends its start report in its own first frame.
    eng->RunFrames(2);
    EXPECT_EQ(Lines(*eng), (Expected{"initialize", "progression 1 World1 Level1", "progression 2 World1 Level1",
                                     "progression 1 World1 Level2"}));
  }
  {
    SCOPED_TRACE("counter 3, a lost battle, the retry");
    EngineOptions options;
    options.prefs["LevelNumber"] = 3;
    FlowEngine eng(options);
    eng->LoadScene("Levels");
    eng->Step();
    eng.Comp<UIManager>("UIManager").TapToPlay();
    GameController::changeGameState.Invoke(GameState::Fail);
    eng->RunFor(1.5);
    eng.Comp<SceneLoad>("Canvas/FailPanel/RetryButton").ReloadScene();
    eng->RunFrames(2);
    EXPECT_EQ(Lines(*eng), (Expected{"initialize", "progression 1 World1 Level4", "progression 3 World1 Level4",
                                     "progression 1 World1 Level4"}));
    // The scene's level objects count from 0 and the reports from 1, so counter 3 plays the object
    // Level3 and reports it as "Level4".
    EXPECT_TRUE(eng.Active("Levels/Level3"));
  }
}

// The screen panels sit before the level rotation in the scene, so they hear of the win first and
// the completion report still names the level that was won, not the next one.
TEST(AnalyticsFlowTest, TheCompletionReportNamesTheLevelJustWon) {
  EngineOptions options;
  options.prefs["LevelNumber"] = 3;
  FlowEngine eng(options);
  eng->LoadScene("Levels");
  eng->Step();
  EXPECT_TRUE(eng.Active("Levels/Level3"));
  eng.Comp<UIManager>("UIManager").TapToPlay();
  eng.Comp<GameManager>("GameManager").CallLevelComplete();
  // No frame runs between the win and this check, so the report has to be delivered within the
  // call. The counter already reads 4 by now; a name built after that increment would have been
  // "Level5".
  EXPECT_EQ(Lines(*eng).back(), "progression 2 World1 Level4");
  EXPECT_EQ(eng->Prefs().GetInt("LevelNumber"), 4);
}

TEST(AnalyticsFlowTest, AdReportsCarryTheirCodesTheNetworkAndThePlacementUnchanged) {
  FlowEngine eng;
  // No scene is loaded here, so no bootstrap starts the service and the test does it by hand. That
  // adds the "initialize" entry at the head of the expected list.
  eng->GetAnalytics().Initialize();
  AnalyticsManager::LogRewardedAdEvent("Double cash \"x2\"");
  AnalyticsManager::LogInterAdEvent("");
  EXPECT_EQ(Lines(*eng), (Expected{"initialize", "ad 4 2 MAX Double cash \"x2\"", "ad 2 4 MAX "}));
}

TEST(AnalyticsFlowTest, ReportsWithoutALevelRotationUseTheUsualKey) {
  EngineOptions options;
  options.prefs["LevelNumber"] = 6;
  FlowEngine eng(options);
  // With no scene there is no LevelManager to ask, so the name has to come from the "LevelNumber"
  // preference: 6 gives "Level7".
  ASSERT_FALSE(LevelManager::Instance);
  EXPECT_EQ(AnalyticsManager::LevelName(), "Level7");
  // The plus one must be done in a type wider than 32 bits, since 2147483647 + 1 does not fit in
  // int32_t.
  EXPECT_EQ(AnalyticsManager::LevelName(std::numeric_limits<int32_t>::max()), "Level2147483648");
}

TEST(AnalyticsBootstrapTest, OffIOSTheServiceStartsAtOnce) {
  for (const char* platform : {"Android", "Linux"}) {
    SCOPED_TRACE(platform);
    EngineOptions options;
    options.platform = platform;
    options.settings["trackingAnswer"] = "denied";  // never asked off iOS
    FlowEngine eng(options);
    eng->LoadScene("Levels");
    // Checked before any Step, so the service has to start during the load itself.
    EXPECT_TRUE(eng->GetAnalytics().IsInitialized());
    eng->Step();
    const auto& lines = eng->GetAnalytics().Delivered();
    ASSERT_EQ(lines.size(), 2u);
    // The tracking field is null when no question was asked, which keeps that case apart from a
    // "denied" answer.
    EXPECT_TRUE(lines[0]["tracking"].is_null());
    EXPECT_EQ(lines[1]["kind"], "progression");
  }
}

TEST(AnalyticsBootstrapTest, OnIOSTheServiceStartsWhenAnyAnswerArrivesAndTheStartReportWaitsForIt) {
  // Each pair is the setting and the answer expected in the event. A null setting leaves the key
  // out altogether, so that row tests the default.
  const std::pair<const char*, const char*> answers[] = {{"notDetermined", "notDetermined"},
                                                         {"restricted", "restricted"},
                                                         {"denied", "denied"},
                                                         {"authorized", "authorized"},
                                                         {nullptr, "authorized"}};  // the default answer
  for (const auto& [setting, answer] : answers) {
    SCOPED_TRACE(answer);
    EngineOptions options;
    options.platform = "iOS";
    if (setting) options.settings["trackingAnswer"] = setting;
    FlowEngine eng(options);
    engine::LogCapture log;
    eng->LoadScene("Levels");
    EXPECT_FALSE(eng->GetAnalytics().IsInitialized());
    eng->Step();  // the start report goes in this frame, before the answer comes
    ASSERT_TRUE(eng->GetAnalytics().IsInitialized());
    const auto& lines = eng->GetAnalytics().Delivered();
    // The start report was made before the service was running, yet it is delivered, and after
    // "initialize": it was held back rather than lost.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["kind"], "initialize");
    EXPECT_EQ(lines[0]["tracking"], answer);
    EXPECT_EQ(lines[1]["progression02"], "Level1");
    EXPECT_TRUE(log.Lines().empty());
  }
}

TEST(AnalyticsBootstrapTest, AnAnswerForAListenerThatWentWithItsSceneIsDropped) {
  EngineOptions options;
  options.platform = "iOS";
  options.settings["trackingAnswer"] = "bogus";
  FlowEngine eng(options);
  eng->LoadScene("Levels");
  eng->LoadScene("Levels");  // the first bootstrap is gone before its answer
  engine::LogCapture log;
  eng->Step();
  ASSERT_TRUE(eng->GetAnalytics().IsInitialized());
  EXPECT_EQ(Lines(*eng), (Expected{"initialize", "progression 1 World1 Level1"}));
  // A setting that matches no known answer is reported as "notDetermined", and it still lets the
  // service start.
  EXPECT_EQ(eng->GetAnalytics().Delivered()[0]["tracking"], "notDetermined");
  ASSERT_EQ(log.Lines().size(), 1u);  // one answer was given, so one warning about the bad setting
  EXPECT_NE(log.Lines()[0].text.find("\"bogus\""), std::string::npos);
}

}  // namespace
}  // namespace game
