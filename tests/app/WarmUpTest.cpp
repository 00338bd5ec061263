// The page's warm-up battle, played before the game starts: the game after it plays the same
// battle as without it (the managers and the slots it used are process-wide), and a warm-up that
// cannot set up says why and ends, so the game still starts.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/Play.h"
#include "app/Replay.h"
#include "app/WarmUp.h"
#include "platform/Engine.h"

#include "ShippedSession.h"
#include "TestSupport.h"

namespace {
using namespace testing_support;

// (frame, digest) every second of game time of the first three levels, then their outcomes.
std::vector<std::pair<int64_t, std::string>> PlayThreeLevels() {
  TempDir prefs;
  app::PlayOptions o;
  o.levels = 3;
  o.progress = false;
  o.assetsFolder = ShippedAssets();
  o.prefsFolder = prefs.path;
  std::vector<std::pair<int64_t, std::string>> seen;
  double next = 1;
  auto frame = [&](engine::Engine& eng) {
    if (eng.Time() + 1e-9 < next) return;
    seen.emplace_back(eng.FrameCount(), app::CheckpointDigest(eng));
    next = eng.Time() + 1;
  };
  for (const app::LevelResult& r : app::Play(o, frame)) seen.emplace_back(-1, r.level + " " + r.outcome);
  return seen;
}

TEST(WarmUpTest, TheGameAfterAWarmUpPlaysTheSameBattle) {
  const QuietGame quiet;
  const auto without = PlayThreeLevels();
  TempDir warmUpPrefs;
  app::WarmUp warmUp({ShippedAssets(), warmUpPrefs.path});
  int slices = 0;
  while (!warmUp.Play(5)) ++slices;
  EXPECT_TRUE(warmUp.Problem().empty()) << warmUp.Problem();
  EXPECT_EQ(warmUp.FramesPlayed(), app::WarmUpOptions{}.frames);
  EXPECT_GT(slices, 0) << "a warm-up is played in slices, not all at once";
  const auto after = PlayThreeLevels();
  ASSERT_GT(without.size(), 30u);
  EXPECT_EQ(after, without);
}

TEST(WarmUpTest, OneThatCannotSetUpSaysWhyAndEnds) {
  const QuietGame quiet;
  TempDir dir;
  struct Case {
    const char* what;
    app::WarmUpOptions options;
    const char* told;
  } cases[] = {
      {"no battle scene", {dir.path / "no-assets", dir.path / "prefs"}, "no scene \"Battle\""},
      {"too few units", {ShippedAssets(), dir.path / "prefs", 1, 10}, "at least 2 units"},
  };
  for (const Case& c : cases) {
    app::WarmUp warmUp(c.options);
    EXPECT_TRUE(warmUp.Done()) << c.what;
    EXPECT_TRUE(warmUp.Play(5)) << c.what;
    EXPECT_EQ(warmUp.FramesPlayed(), 0) << c.what;
    EXPECT_NE(warmUp.Problem().find(c.told), std::string::npos) << c.what << ": " << warmUp.Problem();
  }
}

}  // namespace
