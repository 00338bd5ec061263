/*
 * Exercises the analytics service of an engine that has no scene. Events enter through the Add
 * calls, wait in a queue until Initialize, then get a sequence number and go to the in-memory copy
 * and, if the analyticsFile setting names one, to a file with one JSON object per line. TestEngine
 * gives each test an engine on its own preferences folder, and game time moves only when a test
 * runs frames. Settings are read from the engine definition, so they have to be filled in before
 * the engine is created.
 */
#include "platform/Analytics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "TestSupport.h"

namespace engine {
namespace {

using TempFolder = testing_support::TempDir;

struct EngineOptions {
  std::map<std::string, std::string> settings;
};

/// An engine without a scene on a preferences folder of its own.
class TestEngine {
 public:
  explicit TestEngine(const EngineOptions& options = {}) {
    EngineDef def;
    def.prefsFolder = prefs_.Path();
    def.settings = options.settings;
    engine_ = std::make_unique<Engine>(def);
  }
  Engine* operator->() { return engine_.get(); }

 private:
  // Members are destroyed in reverse order, so the engine goes first while its preferences folder
  // object still exists.
  TempFolder prefs_;
  std::unique_ptr<Engine> engine_;
};

TEST(AnalyticsTest, EventsSentBeforeInitializationAreHeldAndDeliveredInOrderWithTheirSendTimes) {
  TempFolder out;
  const auto file = out.Path() / "events.jsonl";
  EngineOptions options;
  options.settings = {{"analyticsFile", file.string()}, {"analyticsSession", "s-1"}};
  TestEngine eng(options);
  Analytics& a = eng->GetAnalytics();
  EXPECT_EQ(&Analytics::Current(), &a);

  a.AddProgressionEvent(ProgressionStatus::Start, "World1", "Level1");
  // Three frames of 0.02 s put the next event at 0.06 s; the two further frames below bring the
  // start to 0.1 s.
  eng->RunFrames(3);
  a.AddAdEvent(AdAction::Show, AdType::Interstitial, "MAX", "after level");
  EXPECT_EQ(a.PendingCount(), 2u);
  EXPECT_EQ(a.Delivered().size(), 0u);
  // The sink file is not even created while events are only being held.
  EXPECT_FALSE(std::filesystem::exists(file));

  eng->RunFrames(2);
  a.Initialize();
  a.Initialize();  // a second start changes nothing
  a.AddProgressionEvent(ProgressionStatus::Fail, "World1", "Level1");

  // Sequence numbers follow delivery while times follow sending. The initialize event therefore
  // comes first with 0.1, and the held events come after it with their earlier times 0.0 and 0.06.
  const Json expected = Json::parse(R"([
    {"session": "s-1", "seq": 1, "kind": "initialize", "tracking": null, "time": 0.1},
    {"session": "s-1", "seq": 2, "kind": "progression", "status": 1, "progression01": "World1", "progression02": "Level1", "time": 0.0},
    {"session": "s-1", "seq": 3, "kind": "ad", "action": 2, "type": 4, "network": "MAX", "placement": "after level", "time": 0.06},
    {"session": "s-1", "seq": 4, "kind": "progression", "status": 3, "progression01": "World1", "progression02": "Level1", "time": 0.1}
  ])");
  const Json delivered = a.Delivered();
  ASSERT_EQ(delivered.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    for (auto it = expected[i].begin(); it != expected[i].end(); ++it) {
      // Times are sums of frame steps and may be off by rounding, so floats are compared with a
      // tolerance and other values exactly.
      if (it.value().is_number_float()) {
        EXPECT_NEAR(delivered[i][it.key()].get<double>(), it.value().get<double>(), 1e-9) << it.key();
      } else {
        EXPECT_EQ(delivered[i][it.key()], it.value()) << it.key();
      }
    }
    // The loop above visits expected keys only; comparing sizes catches an extra key in the
    // delivered event.
    EXPECT_EQ(delivered[i].size(), expected[i].size());
  }
  EXPECT_EQ(a.PendingCount(), 0u);

  // The sink file holds the same lines, one JSON object each.
  std::ifstream in(file);
  std::string line;
  size_t n = 0;
  while (std::getline(in, line)) {
    // Stops before reading past the delivered events if the file has too many lines. The count
    // after the loop catches too few.
    ASSERT_LT(n, delivered.size());
    EXPECT_EQ(Json::parse(line), delivered[n]) << line;
    ++n;
  }
  EXPECT_EQ(n, delivered.size());
}

TEST(AnalyticsTest, EachEngineHasItsOwnSessionAndEvents) {
  // Outlives the inner block, so the second engine is created after the first is gone and its
  // session can still be compared.
  std::string firstSession;
  {
    TestEngine eng;
    eng->GetAnalytics().Initialize();
    eng->GetAnalytics().AddAdEvent(AdAction::RewardReceived, AdType::RewardedVideo, "MAX", "x");
    firstSession = eng->GetAnalytics().SessionId();
    // No analyticsSession setting is given here, so the service makes an identifier of its own, 32
    // characters long.
    EXPECT_EQ(firstSession.size(), 32u);
  }
  TestEngine eng;
  EXPECT_FALSE(eng->GetAnalytics().IsInitialized());
  EXPECT_EQ(eng->GetAnalytics().Delivered().size(), 0u);
  EXPECT_NE(eng->GetAnalytics().SessionId(), firstSession);
}

TEST(AnalyticsTest, AnUnwritableSinkWarnsOnceAndKeepsEventsInMemory) {
  TempFolder out;
  EngineOptions options;
  // The parent folder "missing" is never created, so the file cannot be opened for writing.
  options.settings = {{"analyticsFile", (out.Path() / "missing" / "events.jsonl").string()}};
  TestEngine eng(options);
  LogCapture log;
  Log::SetEcho(false);
  eng->GetAnalytics().Initialize();
  eng->GetAnalytics().AddProgressionEvent(ProgressionStatus::Start, "World1", "Level1");
  // Both events are kept although neither reached the file, and the two failed writes together
  // give one warning.
  EXPECT_EQ(eng->GetAnalytics().Delivered().size(), 2u);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].kind, LogKind::Warning);
  EXPECT_NE(log.Lines()[0].text.find("missing/events.jsonl"), std::string::npos);
  Log::SetEcho(true);
}

// A long session keeps only the latest events in memory, still counting every one, so a front
// end that shows the new ones never stops once the copy is full.
TEST(AnalyticsTest, TheCopyInMemoryKeepsTheLatestEventsAndCountsThemAll) {
  TestEngine eng;
  Analytics& a = eng->GetAnalytics();
  a.Initialize();
  const size_t sent = Analytics::kKeptInMemory + 50;
  // Starts at 1 because the initialize event is already the first of the sent events. "Level1"
  // thus has sequence number 2, and the last one, "Level" plus sent - 1, has number sent.
  for (size_t i = 1; i < sent; ++i) a.AddProgressionEvent(ProgressionStatus::Start, "World1", "Level" + std::to_string(i));
  const Json delivered = a.Delivered();
  ASSERT_EQ(delivered.size(), Analytics::kKeptInMemory);
  EXPECT_EQ(a.DeliveredCount(), sent);  // the start event and the progressions
  EXPECT_EQ(delivered.back()["progression02"], "Level" + std::to_string(sent - 1));
  // With 50 events more than the copy holds, numbers 1 to 50 have been dropped and the oldest one
  // left is 51.
  EXPECT_EQ(delivered.front()["seq"].get<int64_t>(), static_cast<int64_t>(sent - Analytics::kKeptInMemory + 1));
}

TEST(AnalyticsTest, TrackingStatusNamesRoundTrip) {
  for (auto s : {TrackingStatus::NotDetermined, TrackingStatus::Restricted, TrackingStatus::Denied, TrackingStatus::Authorized})
    EXPECT_EQ(TrackingStatusFromName(TrackingStatusName(s)), s);
  // Names match by exact case, so "Authorized" is refused where "authorized" is accepted. An
  // unknown name gives an empty result, not a default status.
  EXPECT_FALSE(TrackingStatusFromName("Authorized"));
  EXPECT_FALSE(TrackingStatusFromName(""));
}

}  // namespace
}  // namespace engine
