// The closest-target queries answered by one pass over the whole list (`--full-scan`) against the
// strips across the field (the default): the same battles, frame for frame. The twenty levels as
// the expert plays them, at two seeds; and a crowd of the benchmarks' field, where the lists are
// long enough for the strips to be built at all (no army of the levels is).
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "BattleField.h"
#include "app/Play.h"
#include "app/Replay.h"
#include "battle/GameManager.h"
#include "battle/TargetRegistry.h"

#include "TestSupport.h"

namespace {
using namespace testing_support;
using game::TargetScan;

/// What the registries of the battle went through: the entries the sensors' queries scanned and
/// the entries of the lists they asked.
struct Work {
  uint64_t queries = 0, scanned = 0, listed = 0;
  void Add(const game::TargetRegistry& r) {
    queries += r.Queries();
    scanned += r.ScannedEntries();
    listed += r.ListedEntries();
  }
};

struct Campaign {
  std::vector<std::pair<int64_t, std::string>> checkpoints;  // (frame, digest) every second of game time
  std::vector<std::string> outcomes;
  Work work;  // summed over the scenes of the run
};

Campaign PlayCampaign(TargetScan scan, uint64_t seed) {
  const game::TargetScanScope choice(scan);
  TempDir prefs;
  app::PlayOptions o;
  o.levels = 20;
  o.seed = seed;
  o.nextAfterLoss = true;  // each of the twenty levels once
  o.progress = false;
  o.assetsFolder = BATTLE_DEFAULT_ASSETS;
  o.prefsFolder = prefs.path;
  Campaign c;
  double next = 1;
  const game::GameManager* counted = nullptr;  // the registries are the scene's: counted when it goes
  Work scene;
  auto frame = [&](engine::Engine& eng) {
    if (eng.Time() + 1e-9 >= next) {
      c.checkpoints.emplace_back(eng.FrameCount(), app::CheckpointDigest(eng));
      next = std::floor(eng.Time() + 1e-9) + 1;
    }
    const game::GameManager* gm = game::GameManager::instance.Get();
    if (gm != counted) {
      c.work.queries += scene.queries, c.work.scanned += scene.scanned, c.work.listed += scene.listed;
      counted = gm;
    }
    scene = {};
    if (gm) scene.Add(gm->targetsForPlayer), scene.Add(gm->targetsForEnemy);
  };
  for (const app::LevelResult& r : app::Play(o, frame)) c.outcomes.push_back(r.level + " " + r.outcome);
  c.work.queries += scene.queries, c.work.scanned += scene.scanned, c.work.listed += scene.listed;
  return c;
}

// One seed per case, so that the two run side by side (each takes some 20 s under the sanitizers).
class FullScanCampaignTest : public ::testing::TestWithParam<uint64_t> {};

TEST_P(FullScanCampaignTest, TheTwentyLevelsPlayTheSameBattleWithEitherScan) {
  const QuietGame quiet;
  const Campaign strips = PlayCampaign(TargetScan::Strips, GetParam());
  const Campaign full = PlayCampaign(TargetScan::FullPass, GetParam());
  ASSERT_EQ(strips.outcomes.size(), 20u);
  EXPECT_EQ(full.outcomes, strips.outcomes);
  ASSERT_GT(strips.checkpoints.size(), 20u * 10);
  ASSERT_EQ(full.checkpoints.size(), strips.checkpoints.size());
  for (size_t i = 0; i < strips.checkpoints.size(); ++i)
    ASSERT_EQ(full.checkpoints[i], strips.checkpoints[i]) << "checkpoint " << i << " (frame " << strips.checkpoints[i].first << ")";
  // The same queries, and the full pass went through every entry of every list it asked.
  EXPECT_GT(full.work.queries, 10000u);
  EXPECT_EQ(full.work.queries, strips.work.queries);
  EXPECT_EQ(full.work.listed, strips.work.listed);
  EXPECT_EQ(full.work.scanned, full.work.listed);
}

INSTANTIATE_TEST_SUITE_P(Seeds, FullScanCampaignTest, ::testing::Values(uint64_t{1}, uint64_t{7}));

// The benchmarks' field of 1,000 units into contact: long lists, so the strips do the work by
// default, and the full pass gives the same battle, frame for frame.
TEST(FullScanTest, ACrowdPlaysTheSameBattleWithEitherScan) {
  const QuietGame quiet;
  constexpr int kFrames = 150;
  struct Run {
    std::vector<double> digests;  // one per frame
    Work work;
  };
  auto run = [](TargetScan scan) {
    const game::TargetScanScope choice(scan);
    bench_support::BattleFixture b(1000);
    Run r;
    for (int f = 0; f < kFrames; ++f) {
      b.engine->Step();
      r.digests.push_back(b.Digest());
    }
    const game::GameManager* gm = game::GameManager::instance.Get();
    r.work.Add(gm->targetsForPlayer);
    r.work.Add(gm->targetsForEnemy);
    EXPECT_LT(b.Alive(), 1000u) << "the armies never met";
    return r;
  };
  const Run strips = run(TargetScan::Strips);
  const Run full = run(TargetScan::FullPass);
  for (int f = 0; f < kFrames; ++f) ASSERT_EQ(full.digests[f], strips.digests[f]) << "frame " << f + 1;
  EXPECT_EQ(full.work.queries, strips.work.queries);
  EXPECT_EQ(full.work.scanned, full.work.listed);
  EXPECT_LT(strips.work.scanned * 2, strips.work.listed) << "the strips should have skipped most entries";
}

}  // namespace
