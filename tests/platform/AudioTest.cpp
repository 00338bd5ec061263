// The mixer's rules on the null output, and the synthesiser's promises.
#include "platform/Audio.h"

#include <gtest/gtest.h>

#include "platform/Synth.h"

namespace {

// A sound of `seconds` of silence: the mixer only reads its length.
std::shared_ptr<const engine::SoundData> Lasting(double seconds) {
  // At 1000 samples a second a length in seconds turns into a small whole number of samples: 0.01
  // s is 10 samples, 5 s is 5000.
  auto d = std::make_shared<engine::SoundData>();
  d->sampleRate = 1000;
  d->pcm.resize(static_cast<size_t>(seconds * 1000));
  return d;
}

engine::SoundSpec Named(const char* name, int32_t priority, bool ducks = false) {
  engine::SoundSpec s;
  s.name = name;
  s.priority = priority;
  s.ducksMusic = ducks;
  return s;
}

struct MixerTest : ::testing::Test {
  // Points at the output that the mixer owns, so tests can read what reached it. It must stay
  // declared above mixer: members are initialised in order, and if this one came later its nullptr
  // would overwrite the pointer Make has just stored.
  engine::NullAudioOutput* out = nullptr;
  engine::AudioMixer mixer = Make();
  engine::AudioMixer Make() {
    auto o = std::make_unique<engine::NullAudioOutput>();
    out = o.get();
    engine::MixerDef def;
    // Four voices, so four overlapping sounds are enough to fill the mixer.
    def.voices = 4;
    return engine::AudioMixer(std::move(o), def);
  }
};

TEST_F(MixerTest, OneSoundStartsAtMostFourTimesInATenthOfASecond) {
  const int32_t hit = mixer.Add(Named("hit", 1), Lasting(0.01));
  struct Case {
    double at;
    bool heard;
  } cases[] = {{0.00, true}, {0.02, true}, {0.04, true}, {0.06, true}, {0.08, false},
               {0.0999, false}, {0.10, true}, {0.12, true}, {0.13, false}, {0.20, true}};
  for (const Case& c : cases) EXPECT_EQ(mixer.Play(hit, c.at), c.heard) << "at " << c.at;
  // Another sound has its own count.
  const int32_t other = mixer.Add(Named("other", 1), Lasting(0.01));
  EXPECT_TRUE(mixer.Play(other, 0.2));
}

TEST_F(MixerTest, WhenEveryVoiceIsBusyOnlyAMoreImportantSoundTakesTheOldestOfTheLeastImportant) {
  const int32_t hit = mixer.Add(Named("hit", 10), Lasting(5));
  const int32_t shot = mixer.Add(Named("shot", 20), Lasting(5));
  const int32_t sting = mixer.Add(Named("sting", 80), Lasting(5));
  // Starts lie 0.1 s apart and last 5 s, so the voices fill up without the limit on quick repeats
  // playing a part.
  ASSERT_TRUE(mixer.Play(hit, 0.0));
  ASSERT_TRUE(mixer.Play(shot, 0.1));
  ASSERT_TRUE(mixer.Play(hit, 0.2));
  ASSERT_TRUE(mixer.Play(shot, 0.3));
  EXPECT_EQ(mixer.BusyVoices(0.3), 4);
  EXPECT_FALSE(mixer.Play(hit, 0.4));  // as important as the least: refused, nothing cut
  EXPECT_EQ(out->stops, 0);
  EXPECT_TRUE(mixer.Play(sting, 0.5));  // takes the first hit's voice
  EXPECT_TRUE(mixer.Play(sting, 0.6));  // then the second hit's
  // Both hits are gone by now, leaving priorities 20, 20, 80 and 80. A shot only equals the
  // lowest, and a tie takes no voice.
  EXPECT_TRUE(mixer.Play(shot, 0.7) == false);  // shots are left against stings and shots
  EXPECT_EQ(out->stops, 2);
  EXPECT_EQ(mixer.BusyVoices(0.7), 4);
  EXPECT_EQ(mixer.Refused(), 2);
  // Voices give their place back when their sound has ended.
  mixer.Update(6.0);
  // The last sound to start was the sting at 0.6, which ended at 5.6.
  EXPECT_EQ(mixer.BusyVoices(6.0), 0);
  EXPECT_TRUE(mixer.Play(hit, 6.0));
}

TEST_F(MixerTest, MusicStepsBackUnderAStingAndTheSettingsSilenceItOrEverything) {
  const int32_t loop = mixer.Add(Named("loop", 0), Lasting(8));
  const int32_t sting = mixer.Add(Named("sting", 80, true), Lasting(1));
  const int32_t hit = mixer.Add(Named("hit", 10), Lasting(0.1));
  mixer.SetMusic(loop);
  EXPECT_EQ(out->music, loop);
  EXPECT_FLOAT_EQ(out->musicGain, 1);
  // The sting runs from 1.0 to 2.0, so the music is still held down at 1.5 and is back at full
  // gain by the update at 2.1.
  ASSERT_TRUE(mixer.Play(sting, 1.0));
  EXPECT_TRUE(mixer.Ducked());
  EXPECT_FLOAT_EQ(out->musicGain, engine::MixerDef{}.duckGain);
  mixer.Update(1.5);
  EXPECT_TRUE(mixer.Ducked());
  mixer.Update(2.1);
  EXPECT_FALSE(mixer.Ducked());
  EXPECT_FLOAT_EQ(out->musicGain, 1);

  mixer.SetMusicOn(false);
  EXPECT_EQ(out->music, -1);
  EXPECT_TRUE(mixer.Play(hit, 3.0));  // effects go on without music
  mixer.SetMusicOn(true);
  // The mixer keeps the chosen loop while music or sound is off, so switching back on needs no
  // second SetMusic.
  EXPECT_EQ(out->music, loop);
  mixer.SetSoundOn(false);
  EXPECT_EQ(out->music, -1);
  EXPECT_FALSE(mixer.Play(hit, 4.0));
  mixer.SetSoundOn(true);
  EXPECT_EQ(out->music, loop);
  mixer.SetVolumes(0.5f, 1, 0.4f);
  EXPECT_FLOAT_EQ(out->master, 0.5f);
  EXPECT_FLOAT_EQ(out->musicGain, 0.4f);
}

TEST_F(MixerTest, APausedMixStartsOnlyThePanelsClicksAndANewOutputGetsEverySoundAndTheMusic) {
  const int32_t loop = mixer.Add(Named("loop", 0), Lasting(8));
  const int32_t hit = mixer.Add(Named("hit", 10), Lasting(0.1));
  engine::SoundSpec clickSpec = Named("click", 50);
  clickSpec.heardInPause = true;
  const int32_t click = mixer.Add(clickSpec, Lasting(0.05));
  mixer.SetMusic(loop);
  mixer.SetPaused(true);
  EXPECT_TRUE(out->paused);
  EXPECT_FALSE(mixer.Play(hit, 0.0));
  EXPECT_TRUE(mixer.Play(click, 0.0));
  auto next = std::make_unique<engine::NullAudioOutput>();
  engine::NullAudioOutput* fresh = next.get();
  mixer.SetOutput(std::move(next));
  // The mixer now drives the new output, so the fixture's pointer has to follow it.
  out = fresh;
  EXPECT_EQ(fresh->loaded, 3);
  EXPECT_EQ(fresh->music, loop);
  EXPECT_TRUE(fresh->paused);
  mixer.SetPaused(false);
  EXPECT_TRUE(mixer.Play(hit, 0.0));
  // Only the hit counts here: the click was started on the output before this one.
  EXPECT_EQ(fresh->starts, 1);
  EXPECT_EQ(mixer.Find("hit"), hit);
  EXPECT_EQ(mixer.Find("none"), -1);
  EXPECT_FALSE(mixer.Play(99, 0.0));
  EXPECT_FALSE(mixer.Play(-1, 0.0));
}

TEST(SynthTest, ASoundLastsItsEnvelopeStaysInRangeAndRendersTheSameEveryTime) {
  engine::SynthDef d;
  d.wave = engine::Wave::Noise;
  d.attack = 0.01f;
  d.sustain = 0.1f;
  d.decay = 0.09f;
  d.slide = -3;
  d.lowPass = 2000;
  d.highPass = 100;
  d.punch = 1;
  d.volume = 1;
  const auto a = engine::Synthesize(d, 10000);
  // The length is attack plus sustain plus decay: 0.01 + 0.1 + 0.09 = 0.2 s, which is 2000 samples
  // at 10000 a second.
  EXPECT_EQ(a.size(), 2000u);
  EXPECT_EQ(a, engine::Synthesize(d, 10000));
  for (float v : a) ASSERT_TRUE(v >= -1 && v <= 1);
  d.seed = 2;
  EXPECT_NE(a, engine::Synthesize(d, 10000));
  // A loop gets what rings past its end at its start.
  std::vector<float> loop(10, 0);
  engine::MixInto(loop, 8, std::vector<float>(4, 1), 0.5f);
  // Four samples mixed in at index 8 of 10 land on 8 and 9, then wrap to 0 and 1, each 1 scaled by
  // 0.5.
  EXPECT_EQ(loop, (std::vector<float>{0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f}));
  // Values beyond the range are clamped to 1 or -1 before scaling, so the lowest result is -32767,
  // not -32768.
  EXPECT_EQ(engine::ToPcm16({2.0f, -2.0f, 0.0f}), (std::vector<int16_t>{32767, -32767, 0}));
}

}  // namespace
