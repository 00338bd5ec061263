// The Horde's waves: how they grow (count and strength rise wave on wave, the count stops at its
// cap) and the best wave kept in the store, which reads a damaged value as none.
#include <limits>
#include <string>

#include "combat/HordeWaves.h"

#include "TestSupport.h"

namespace {
using namespace testing_support;
using game::HordeWave;
using game::HordeWaves;

TEST(HordeWavesTest, WavesGrowInCountAndStrengthUntilTheCountReachesItsCap) {
  struct Case {
    int32_t wave;
    int32_t total;
    // The other kinds are checked only through the total: wave 5 has 21 in all, of which 2
    // horsemen and 1 brute leave 18 to them.
    int32_t horsemen, brutes, knights;
  };
  const Case cases[] = {
      {1, 6, 0, 0, 0},      // soldiers only
      {3, 11, 0, 0, 0},     // horsemen from wave 3, a share too small to count yet
      {5, 21, 2, 1, 0},     // the first boss, a brute
      {10, 102, 30, 0, 1},  // hundreds by wave 10, a knight
      {20, 2376, 712, 0, 2},  // thousands by wave 20
      {21, HordeWaves::kMostCount, 900, 0, 0},  // the cap
      {0, 6, 0, 0, 0},      // no wave below the first
      {-5, 6, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("wave " + std::to_string(c.wave));
    const HordeWave w = HordeWaves::WaveOf(c.wave);
    EXPECT_EQ(w.Total(), c.total);
    EXPECT_EQ(w.counts[HordeWave::Horseman], c.horsemen);
    EXPECT_EQ(w.counts[HordeWave::Brute], c.brutes);
    EXPECT_EQ(w.counts[HordeWave::Knight], c.knights);
  }
  HordeWave before = HordeWaves::WaveOf(1);
  EXPECT_EQ(before.health, 1);
  for (int32_t n = 2; n <= 400; ++n) {
    SCOPED_TRACE("wave " + std::to_string(n));
    const HordeWave w = HordeWaves::WaveOf(n);
    for (int32_t c : w.counts) EXPECT_GE(c, 0);
    // A rise is demanded only from a wave below the cap: wave 20 with 2376 must be followed by
    // more, but a wave already at the cap has nowhere to go. Health may stand still between waves,
    // so it is only held not to fall.
    if (before.Total() < HordeWaves::kMostCount) {
      EXPECT_GT(w.Total(), before.Total());
    }
    EXPECT_LE(w.Total(), HordeWaves::kMostCount);
    EXPECT_GE(w.health, before.health);
    EXPECT_LE(w.health, HordeWaves::kMostHealth);
    before = w;
  }
  // The largest wave number there is must still end at both caps, so the growth may not overflow
  // on the way.
  EXPECT_EQ(HordeWaves::WaveOf(std::numeric_limits<int32_t>::max()).Total(), HordeWaves::kMostCount);
  EXPECT_EQ(HordeWaves::WaveOf(std::numeric_limits<int32_t>::max()).health, HordeWaves::kMostHealth);
}

// Reading the stored best needs an engine for its Prefs; WaveOf above is called without one.
class HordeBestTest : public EngineTest {};

TEST_F(HordeBestTest, AStoredBestOutsideItsRangeReadsAsNoneWithAWarningNamingTheKey) {
  struct Case {
    int32_t stored;
    int32_t read;
    bool warned;
  };
  // Both ends of the range are good values, and one step past either reads as 0. A stored 0 and a
  // stored -1 read alike, so only the warning tells them apart.
  const Case cases[] = {{0, 0, false}, {9, 9, false}, {HordeWaves::kMostWave, HordeWaves::kMostWave, false},
                        {-1, 0, true}, {HordeWaves::kMostWave + 1, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("stored " + std::to_string(c.stored));
    log_.Clear();
    Eng().Prefs().SetInt(HordeWaves::kBestKey, c.stored);
    EXPECT_EQ(HordeWaves::StoredBest(Eng().Prefs()), c.read);
    bool warned = false;
    // The key is spelled out here, not taken from kBestKey, so the warning is held to this exact
    // text.
    for (const std::string& line : log_.Texts()) warned = warned || line.find("Horde.BestWave") != std::string::npos;
    EXPECT_EQ(warned, c.warned);
  }
  Eng().Prefs().DeleteKey(HordeWaves::kBestKey);
  EXPECT_EQ(HordeWaves::StoredBest(Eng().Prefs()), 0) << "none kept yet";
}

class HordeContentTest : public EngineTest {};

TEST_F(HordeContentTest, NumbersOutOfTheirRangeAreHeldToASafeValueWithAWarningNamingFieldAndObject) {
  struct Case {
    const char* field;
    // JSON text, spliced in unquoted so that it parses as a number.
    const char* value;
    std::string warning;
  };
  // The replacement need not be the nearest bound: 500 ranks become 1, not 100, and a halfWidth of
  // 1e9 becomes 0.
  const Case cases[] = {
      {"rankSeconds", "0", "rankSeconds is 0, not above 0; using 0.6"},
      {"halfWidth", "-3", "halfWidth is -3, not from 0 to 1000; using 0"},
      {"halfWidth", "1e9", "halfWidth is 1e+09, not from 0 to 1000; using 0"},
      {"pauseSeconds", "-1", "pauseSeconds is -1, not 0 or more; using 0"},
      {"firstWave", "0", "firstWave is 0, not from 1 to 1000000; using 1"},
      {"blockRanks", "500", "blockRanks is 500, not from 1 to 100; using 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    log_.Clear();
    // The raw string ends with the quote that opens the field's name, giving for the first case
    // "rankSeconds": 0.
    LoadJson(std::string(R"({"objects": [{"name": "Waves", "components": [{"type": "HordeWaves", ")") + c.field +
             "\": " + c.value + "}]}]}");
    Eng().Step();
    // Exactly one warning over the load and the first frame together.
    EXPECT_EQ(log_.Count("HordeWaves on Waves: " + c.warning), 1) << ::testing::PrintToString(log_.Texts());
  }
}

}  // namespace
