#include "platform/MixBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kRate = 44100;

float Peak(const std::vector<float>& s, size_t from = 0) {
  float p = 0;
  for (size_t i = from; i < s.size(); ++i) p = std::max(p, std::abs(s[i]));
  return p;
}

// Interleaved stereo: a quiet tone with loud bursts of `burst` frames every `every` frames.
std::vector<float> Bursts(size_t frames, size_t burst, size_t every, float loud) {
  std::vector<float> s(2 * frames);
  for (size_t f = 0; f < frames; ++f) {
    const float tone = std::sin(static_cast<float>(f) * 0.07f);
    const float level = f % every < burst ? loud : 0.2f;
    s[2 * f] = tone * level;
    s[2 * f + 1] = -tone * level * 0.5f;
  }
  return s;
}

TEST(PeakLimiterTest, NoPeakPassesTheCeilingAndQuietSignalsPassUntouched) {
  struct Case {
    const char* what;
    size_t burst, every;
    float loud;
  };
  // A single-frame spike, short bursts, a long loud stretch; from just over the ceiling to 20 dB over.
  for (const Case& c : {Case{"a spike", 1, 5000, 8.0f}, Case{"short bursts", 40, 700, 3.0f},
                        Case{"a long loud stretch", 20000, 30000, 1.2f}, Case{"10x over", 300, 2000, 10.0f}}) {
    SCOPED_TRACE(c.what);
    engine::PeakLimiter lim(kRate);
    std::vector<float> s = Bursts(60000, c.burst, c.every, c.loud);
    const std::vector<float> in = s;
    // In blocks of odd sizes, as an output asks for them.
    for (size_t at = 0; at < 60000;) {
      const size_t n = std::min<size_t>(60000 - at, 1 + at % 997);
      lim.Process(s.data() + 2 * at, n);
      at += n;
    }
    EXPECT_LE(Peak(s), engine::kMinusOneDb);
    EXPECT_LT(lim.LeastGain(), 1.0f);
    // Not a clipper: the output is the input delayed, at a gain in (0, 1] that moves smoothly
    // (a clipper's would jump within every peak): a step of at most 1 % a frame.
    const auto d = static_cast<size_t>(lim.Latency());
    float last = -1;
    size_t lastFrame = 0;
    for (size_t f = d; f < 60000; ++f) {
      const float x = in[2 * (f - d)], y = s[2 * f];
      if (std::abs(x) < 0.05f) continue;
      const float g = y / x;
      ASSERT_GT(g, 0.0f) << f;
      ASSERT_LE(g, 1.0f + 1e-5f) << f;
      if (last >= 0) {
        ASSERT_LT(std::abs(g - last), 0.01f * static_cast<float>(f - lastFrame)) << f;
      }
      last = g;
      lastFrame = f;
    }
  }
  engine::PeakLimiter quiet(kRate);
  std::vector<float> s = Bursts(20000, 0, 1000, 0);  // the tone at 0.2 only
  const std::vector<float> in = s;
  quiet.Process(s.data(), 20000);
  const auto d = static_cast<size_t>(quiet.Latency());
  for (size_t i = 2 * d; i < s.size(); ++i) ASSERT_FLOAT_EQ(s[i], in[i - 2 * d]) << i;
  EXPECT_FLOAT_EQ(quiet.LeastGain(), 1.0f);
}

TEST(PeakLimiterTest, TheGainComesBackAfterAPeakWithTheRelease) {
  engine::PeakLimiter lim(kRate, engine::kMinusOneDb, 0.003f, 0.05f);
  std::vector<float> s = Bursts(kRate, 100, 2 * kRate, 4.0f);
  lim.Process(s.data(), kRate);
  EXPECT_LT(lim.LeastGain(), 0.25f);
  EXPECT_GT(lim.Gain(), 0.999f);  // a second later, at a 50 ms release
}

engine::SoundData Tone(float hz, double seconds, float level) {
  engine::SoundData d;
  d.sampleRate = 22050;
  d.pcm.resize(static_cast<size_t>(seconds * d.sampleRate));
  for (size_t i = 0; i < d.pcm.size(); ++i)
    d.pcm[i] = static_cast<int16_t>(std::lround(level * 32767 * std::sin(6.2831853 * hz * static_cast<double>(i) / d.sampleRate)));
  return d;
}

// A small bus rendering in blocks, as the output asks for them.
struct Bus {
  engine::MixBus bus;
  explicit Bus(engine::MixBusDef def = {}) : bus(def) {}
  std::vector<float> Render(size_t frames) {
    std::vector<float> s(2 * frames);
    for (size_t at = 0; at < frames; at += 1024) bus.Render(s.data() + 2 * at, std::min<size_t>(1024, frames - at));
    return s;
  }
};

TEST(MixBusTest, ManyLoudVoicesStayUnderTheCeilingAndTheRumbleIsCut) {
  Bus b;
  b.bus.Load(0, Tone(600, 1, 0.9f));
  b.bus.Load(1, Tone(50, 1, 0.9f));
  for (int v = 0; v < 24; ++v) b.bus.Start(v, 0, {1, v % 2 ? -0.5f : 0.5f, 1});
  const std::vector<float> loud = b.Render(kRate / 2);
  EXPECT_LE(Peak(loud), engine::kMinusOneDb);
  EXPECT_GT(Peak(loud), 0.8f);  // loud, not silenced
  EXPECT_LT(b.bus.Limiter().LeastGain(), 0.2f);

  Bus rumble;
  rumble.bus.Load(1, Tone(50, 1, 0.3f));
  rumble.bus.Start(0, 1, {1, 0, 1});
  Bus mid;
  mid.bus.Load(0, Tone(600, 1, 0.3f));
  mid.bus.Start(0, 0, {1, 0, 1});
  // 50 Hz comes out more than 12 dB under 600 Hz at the same level (the high-pass is at 130 Hz).
  EXPECT_LT(Peak(rumble.Render(kRate / 2), kRate / 4), Peak(mid.Render(kRate / 2), kRate / 4) / 4);
}

TEST(MixBusTest, VoicesEndPanAndHoldInAPauseAndTheBedFollowsItsLevel) {
  engine::MixBusDef def;
  def.highPass = 0;
  def.makeup = 1;
  Bus b(def);
  b.bus.Load(0, Tone(500, 0.1, 0.5f));
  b.bus.Load(1, Tone(300, 0.5, 0.5f));
  b.bus.Start(3, 0, {1, -1, 1});  // hard left
  std::vector<float> s = b.Render(2205);
  float right = 0, left = 0;
  for (size_t f = 0; f < 2205; ++f) left = std::max(left, std::abs(s[2 * f])), right = std::max(right, std::abs(s[2 * f + 1]));
  EXPECT_GT(left, 0.45f);
  EXPECT_LT(right, 1e-3f);
  EXPECT_EQ(b.bus.Sounding(), 1);
  b.Render(kRate / 5);  // the 0.1 s sound is over
  EXPECT_EQ(b.bus.Sounding(), 0);

  // A pause holds a voice where it is; a start in the pause plays.
  b.bus.Start(0, 0, {1, 0, 1});
  b.bus.SetPaused(true);
  EXPECT_LT(Peak(b.Render(4410)), 1e-6f);
  b.bus.Start(1, 0, {1, 0, 1});
  EXPECT_GT(Peak(b.Render(5000)), 0.3f);
  b.bus.SetPaused(false);
  EXPECT_EQ(b.bus.Sounding(), 1);  // the held one goes on

  // The bed glides to its level.
  Bus bed(def);
  bed.bus.Load(1, Tone(300, 0.5, 0.5f));
  bed.bus.Bed(1, 0);
  EXPECT_LT(Peak(bed.Render(4410)), 1e-6f);
  bed.bus.Bed(1, 1);
  const std::vector<float> rising = bed.Render(kRate / 5);
  EXPECT_LT(Peak(std::vector<float>(rising.begin(), rising.begin() + 400)), 0.05f);
  EXPECT_GT(Peak(rising, rising.size() / 2), 0.3f);
}

TEST(MixBusTest, TheSameCallsRenderTheSameSamples) {
  auto run = [] {
    Bus b;
    b.bus.Load(0, Tone(700, 0.3, 0.8f));
    b.bus.Load(1, Tone(440, 0.4, 0.6f));
    b.bus.Music(1, 0.7f);
    std::vector<float> all;
    for (int k = 0; k < 12; ++k) {
      b.bus.Start(k % 5, 0, {0.9f, 0.1f * static_cast<float>(k % 3), 1 + 0.01f * static_cast<float>(k)});
      const std::vector<float> s = b.Render(3000);
      all.insert(all.end(), s.begin(), s.end());
    }
    return all;
  };
  EXPECT_EQ(run(), run());
}

}  // namespace
