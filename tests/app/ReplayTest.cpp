// Replays on the real battle scene: a recorded battle replays to its digest, a replay with one
// pointer step moved names the first checkpoint that differs, a front end's real-time frames and
// raw input replay exactly, and the window's own recording under a virtual display replays
// headless to the same digest.
#include "app/Replay.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>

#include "TestSupport.h"
#include "app/Play.h"
#include "app/Scenario.h"
#include "app/Session.h"
#include "app/ShippedSession.h"
#include "platform/RectTransform.h"

namespace {
using namespace testing_support;

using testing_support::ShippedAssets;
using testing_support::ShippedSessionOptions;

std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

app::Json Replay(const std::string& text, const std::string& origin = "replay.json") {
  app::RunOptions o;
  o.assetsFolder = ShippedAssets();
  return app::RunScenario(app::ParseScenario(text, origin), o);
}

class ReplayTest : public EngineTest {
 protected:
  TempDir dir_;
};

TEST_F(ReplayTest, ARecordedBattleReplaysToItsDigestAndAMovedPointerNamesTheFrame) {
  app::PlayOptions p;
  p.levels = 1;
  p.progress = false;
  p.assetsFolder = ShippedAssets();
  p.prefsFolder = dir_.path / "prefs";
  p.record = dir_.path / "battle.json";
  const auto results = app::Play(p);
  ASSERT_EQ(results.size(), 1u);
  const std::string text = ReadText(p.record);
  EXPECT_NE(text.find("\"state\":\"Complete\""), std::string::npos);
  EXPECT_NO_THROW(Replay(text));

  // Move the last placement's finger by 40 pixels: the battle goes another way from there.
  const std::regex down(R"(\{"pointer":"down","screen":\[([0-9.]+),([0-9.]+)\]\})");
  std::vector<std::smatch> downs;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), down); it != std::sregex_iterator(); ++it) downs.push_back(*it);
  ASSERT_GE(downs.size(), 4u);
  const std::smatch& last = downs.back();
  const std::string moved = text.substr(0, static_cast<size_t>(last.position(0))) + "{\"pointer\":\"down\",\"screen\":[" + last[1].str() +
                            "," + std::to_string(std::stod(last[2].str()) + 40) + "]}" +
                            text.substr(static_cast<size_t>(last.position(0) + last.length(0)));
  try {
    Replay(moved);
    FAIL() << "a replay with a moved finger matched its recording";
  } catch (const app::ScenarioMismatch& e) {
    EXPECT_NE(std::string(e.what()).find("is the first whose digest differs"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("still matched"), std::string::npos) << e.what();
  }
  // Without the per-second digests the final digest still catches it, and says it cannot say where.
  const std::string bare = std::regex_replace(moved, std::regex(R"("digests":\[[^\]]*(\][^\]]*)*\]\],)"), "");
  try {
    Replay(bare);
    FAIL() << "a replay with a moved finger matched its recording";
  } catch (const app::ScenarioMismatch& e) {
    EXPECT_NE(std::string(e.what()).find("no per-second digests"), std::string::npos) << e.what();
  }
}

// Every 64-bit seed goes through the recording and back: those from 2^63 up are written as the
// unsigned numbers they are, read back from the file as the same seed, and replay to the digest.
TEST_F(ReplayTest, SeedsUpToTheLargestRoundTripThroughARecording) {
  for (const uint64_t seed : {uint64_t{1} << 63, std::numeric_limits<uint64_t>::max()}) {
    SCOPED_TRACE(seed);
    app::PlayOptions p;
    p.levels = 1;
    p.progress = false;
    p.seed = seed;
    p.assetsFolder = ShippedAssets();
    p.prefsFolder = dir_.path / ("prefs" + std::to_string(seed));
    p.record = dir_.path / ("battle" + std::to_string(seed) + ".json");
    ASSERT_EQ(app::Play(p).size(), 1u);
    EXPECT_NE(ReadText(p.record).find("\"seed\": " + std::to_string(seed) + ","), std::string::npos);
    const app::Scenario replay = app::LoadScenario(p.record);
    EXPECT_EQ(replay.seed, seed);
    app::RunOptions o;
    o.assetsFolder = ShippedAssets();
    EXPECT_NO_THROW(app::RunScenario(replay, o));
  }
}

// A front end on real time: irregular frame times and raw events between frames, including a tap
// inside one frame, a release and a new press inside one frame, and a key beside a drag.
TEST_F(ReplayTest, ASessionsRealTimeFramesAndRawInputReplayExactly) {
  app::SessionOptions o = ShippedSessionOptions(dir_.path / "session");
  app::Session s(o);
  s.SetScreen({540, 960});
  app::Recorder recorder(s.Engine(), app::StartOf(s.Engine(), app::ResolveScene(o)));
  s.called = [&recorder](const std::string& object, const std::string& op) { recorder.Call(object, op); };
  s.stored = [&recorder](const std::string& key, int32_t value) { recorder.Store(key, value); };
  std::string error;
  ASSERT_TRUE(s.Load(error)) << error;
  const double times[] = {0.016, 0.017, 0.0166, 0.033, 0.0171, 0.25, 0.0162};
  size_t t = 0;
  auto frame = [&] { s.Frame(times[t++ % std::size(times)]); };
  frame();
  ASSERT_TRUE(s.TapToPlay());
  for (int i = 0; i < 5; ++i) frame();
  engine::GameObject* button = s.Engine().ActiveScene().Find("Canvas/ActionButtonsPanel/MeeleButton");
  ASSERT_NE(button, nullptr);
  const engine::Vec2 centre = engine::ScreenRectOf(*button)->Center();
  s.PointerDown(centre);  // a tap inside one frame
  s.PointerUp(centre);
  frame();
  s.PointerDown(centre);  // the new press waits for the release to show
  frame();
  frame();
  s.PointerUp(centre);
  frame();
  const engine::Vec2 field{270.5f, 560.25f};
  s.PointerDown(field);
  for (int i = 0; i < 40; ++i) {
    s.PointerMove(field + engine::Vec2(static_cast<float>(i) * 3.3f - 60, static_cast<float>(i % 7)));
    if (i == 10) s.Key('l');  // beside a finger event: it waits for the next frame
    if (i == 20) {
      s.PointerUp(field);  // a release and a new press between two frames
      s.PointerDown(field + engine::Vec2(5, 5));
    }
    frame();
  }
  s.PointerUp(field);
  for (int i = 0; i < 30; ++i) frame();
  // The player's pause (a key, and the page's pause when it is hidden) and 2x speed (its button),
  // with a drag while at 2x.
  s.Key('p');
  for (int i = 0; i < 6; ++i) frame();
  EXPECT_TRUE(s.Engine().Paused());
  s.Key('p');
  frame();
  EXPECT_FALSE(s.Engine().Paused());
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_TRUE(s.Pause());
  for (int i = 0; i < 3; ++i) frame();
  s.Key('p');
  frame();
  EXPECT_FALSE(s.Engine().Paused());
  engine::GameObject* speed = s.Engine().ActiveScene().FindByName("SpeedButton");
  ASSERT_NE(speed, nullptr);
  const engine::Vec2 speedAt = engine::ScreenRectOf(*speed)->Center();
  s.PointerDown(speedAt);
  s.PointerUp(speedAt);  // a tap inside one frame: at 2x too it lifts in the next frame
  frame();
  frame();
  EXPECT_EQ(s.Engine().StepsPerFrame(), 2);
  s.PointerDown(field);
  s.PointerUp(field);
  frame();
  for (int i = 0; i < 50; ++i) frame();
  const bool soundOn = s.ToggleSound();  // the window's own key writes the store between frames
  for (int i = 0; i < 50; ++i) frame();
  EXPECT_EQ(recorder.Inexact(), 0);
  const std::string text = recorder.Text();
  EXPECT_NE(text.find("\"frameTimes\""), std::string::npos);
  EXPECT_NE(text.find("{\"key\":\"L\"}"), std::string::npos);
  app::Json report;
  EXPECT_NO_THROW(report = Replay(text)) << text;
  EXPECT_EQ(report["prefs"]["Settings.Sound"], soundOn ? 1 : 0);
}

TEST_F(ReplayTest, BadReplayValuesAreRefusedWithThePlace) {
  struct Case {
    const char* steps;
    const char* top;
    const char* message;
  };
  const Case cases[] = {
      {R"([{"expect": {"digest": "XYZ"}}])", "", "16 lower-case hexadecimal digits"},
      {R"([{"expect": {"digests": [[5, "0123456789abcdef"], [5, "0123456789abcdef"]]}}])", "", "frames must rise"},
      {R"([{"expect": {"digests": [[5]]}}])", "", "must be [frame, digest]"},
      {R"([{"expect": {"frames": 3}}])", "", "unknown key \"frames\""},
      {R"([{"screen": [0, 100]}])", "", "each from 1 to 100000"},
      {R"([{"prefs": {"Settings.Sound": "on"}}])", "", "\"Settings.Sound\""},
      {R"([])", R"("frameTimes": [0.02, -1],)", "\"frameTimes\": [1]"},
      {R"([])", R"("frameTimes": [[0.02, 3000000]],)", "at most 2000000"},
      // the cap holds for the runs together: the second run is the one that goes over
      {R"([])", R"("frameTimes": [[0.02, 1500000], 0.02, [0.02, 500000]],)", "\"frameTimes\": [2]: a run holds"},
      {R"([])", R"("frameTimes": "fast",)", "a list of frame times"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("{") + c.top + "\"scene\": \"Battle\", \"steps\": " + c.steps + "}";
    try {
      app::ParseScenario(text, "bad.json");
      ADD_FAILURE() << "accepted " << text;
    } catch (const app::ScenarioError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("bad.json"), std::string::npos) << e.what();
    }
  }
}

#ifdef BATTLE_DESKTOP
// The window's own recording: real time under a virtual display, the automatic player's input.
TEST_F(ReplayTest, TheWindowsRecordingUnderAVirtualDisplayReplaysHeadless) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const std::filesystem::path file = dir_.path / "window.json";
  const std::string cmd = "env ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 640x480x24' '" + std::string(BATTLE_BINARY) +
                          "' window --tap --bot --frames 240 --width 180 --height 320 --record '" + file.string() + "' --prefs '" +
                          (dir_.path / "prefs").string() + "' --assets '" + ShippedAssets().string() + "' > '" +
                          (dir_.path / "window.log").string() + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd << "\n" << ReadText(dir_.path / "window.log").substr(0, 4000);
  const std::string text = ReadText(file);
  EXPECT_NE(text.find("\"frameTimes\""), std::string::npos);
  EXPECT_NE(text.find("\"pointer\":\"down\""), std::string::npos);
  EXPECT_NO_THROW(Replay(text, file.string()));
}
#endif

}  // namespace
