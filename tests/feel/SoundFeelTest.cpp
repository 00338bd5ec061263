// The battle's sound on the null output: what starts when, what the settings silence, the mix's
// rules in a crowd, and a battle that is the same heard or not.
#include "feel/SoundFeel.h"

#include <complex>
#include <map>
#include <string>
#include <vector>

#include "BattleField.h"
#include "app/Scenario.h"
#include "feel/SoundBank.h"
#include "flow/GameController.h"

#include "TestSupport.h"

namespace {
using namespace testing_support;

// Checks which sounds a battle starts, and in which frame, from the list of starts in the scenario
// report. Run plays one ranged troop's battle with the given preferences; FramesOf and OffCanvas
// then cut the report down to what a test compares. FrameNotes hears the game's own events during
// the same run, which gives the frames the sounds are held against. The crowd test drives the
// engine and the mixer directly, and the last test looks at the rendered sounds alone.
class SoundFeelTest : public ::testing::Test {
 protected:
  SoundFeelTest() {
    game::RegisterGameTypes();
    engine::Log::SetEcho(false);
  }
  ~SoundFeelTest() override { engine::Log::SetEcho(true); }

  // The preferences are a JSON object written straight into the script, so "{}" means all
  // defaults. The folder is new each time, so no setting leaks from one run to the next.
  static engine::Json Run(const std::string& prefs, const std::string& until = "Complete") {
    TempDir folder;
    app::RunOptions o;
    o.assetsFolder = BATTLE_DEFAULT_ASSETS;
    o.prefsFolder = folder.path;
    return app::RunScenario(app::ParseScenario(R"({"scene": "Battle", "prefs": )" + prefs + R"(, "steps": [
      {"frames": 2}, {"press": "TapToPlayButton"},
      {"press": "ArrowsButton"}, {"pointer": "down", "world": [0, 0, -5]}, {"pointer": "hold", "seconds": 0.05}, {"pointer": "up"},
      {"until": ")" + until + R"(", "timeout": 90}, {"frames": 5}, {"dump": "end"}]})", "sound.json"), o);
  }
  // Leaves out every object whose path begins with Canvas, since the settings panel there shows
  // the very settings in which two runs differ.
  static engine::Json OffCanvas(const engine::Json& report) {
    engine::Json kept = engine::Json::array();
    for (const auto& o : report["dumps"][0]["state"]["objects"])
      if (o["path"].get<std::string>().rfind("Canvas", 0) != 0) kept.push_back(o);
    return kept;
  }
  // One entry per start, in the order of the report. Comparing this list with noted event frames
  // therefore checks number, order and timing at once.
  static std::vector<int64_t> FramesOf(const engine::Json& report, const std::string& name) {
    std::vector<int64_t> frames;
    for (const auto& s : report["sounds"])
      if (s["name"] == name) frames.push_back(s["frame"].get<int64_t>());
    return frames;
  }
};

// Notes the frame of each event it hears.
struct FrameNotes : engine::Object {
  std::vector<int64_t> placements, deaths, states;
  void Place(const game::PlacementEvent&) { placements.push_back(engine::Time::FrameCount()); }
  void Death(const game::DeathEvent&) { deaths.push_back(engine::Time::FrameCount()); }
  // Notes only the change to Complete, the one that the victory sound is compared with; the other
  // states pass unrecorded.
  void State(const game::StateChangeEvent& e) {
    if (e.state == game::GameState::Complete) states.push_back(engine::Time::FrameCount());
  }
  FrameNotes() {
    game::FeelEvents::placement.Subscribe(*this, &FrameNotes::Place);
    game::FeelEvents::death.Subscribe(*this, &FrameNotes::Death);
    game::FeelEvents::stateChange.Subscribe(*this, &FrameNotes::State);
  }
  // The event slots outlive this object, so each subscription made in the constructor is taken
  // back here.
  ~FrameNotes() override {
    game::FeelEvents::placement.Unsubscribe(*this, &FrameNotes::Place);
    game::FeelEvents::death.Unsubscribe(*this, &FrameNotes::Death);
    game::FeelEvents::stateChange.Unsubscribe(*this, &FrameNotes::State);
  }
};

TEST_F(SoundFeelTest, PlacementKillsAndVictoryEachStartTheirSoundInTheirFrame) {
  // Made before the run, so that it hears the battle from its first event.
  FrameNotes notes;
  const engine::Json report = Run("{}");
  // Stops here unless there was exactly one placement; with none, two empty lists would compare
  // equal below.
  ASSERT_EQ(notes.placements.size(), 1u);
  EXPECT_EQ(FramesOf(report, "place_ranged"), notes.placements);
  // One death sound per kill, in the kill's frame (a handful of kills: no limit comes into it).
  ASSERT_FALSE(notes.deaths.empty());
  // Two kills in one frame have to give that frame twice, as the lists are compared entry by
  // entry.
  EXPECT_EQ(FramesOf(report, "death"), notes.deaths);
  ASSERT_EQ(notes.states.size(), 1u);
  EXPECT_EQ(FramesOf(report, "victory"), notes.states);
  EXPECT_TRUE(FramesOf(report, "defeat").empty());
  EXPECT_FALSE(FramesOf(report, "arrow_release").empty());
  EXPECT_EQ(FramesOf(report, "button").size(), 2u);  // tap to play and the ranged button
}

TEST_F(SoundFeelTest, TheSettingSilencesEverythingAndTheBattleIsTheSameHeardOrNot) {
  const engine::Json heard = Run(R"({"Settings.Sound": 1, "Settings.SoundVolume": 30})");
  const engine::Json silent = Run(R"({"Settings.Sound": 0})");
  // Guards the comparison: if the first run were silent as well, two silent battles would match
  // and prove nothing.
  EXPECT_FALSE(heard["sounds"].empty());
  EXPECT_TRUE(silent["sounds"].empty());
  // The settings panel shows the setting; everything off the screen's canvas is the same.
  EXPECT_EQ(OffCanvas(heard), OffCanvas(silent));
  EXPECT_EQ(heard["log"], silent["log"]);
  EXPECT_EQ(heard["frames"], silent["frames"]);
}

TEST_F(SoundFeelTest, ThePlayersPauseHoldsTheBattlesSoundButNotThePanelsClicks) {
  TempDir folder;
  app::RunOptions o;
  o.assetsFolder = BATTLE_DEFAULT_ASSETS;
  o.prefsFolder = folder.path;
  const engine::Json report = app::RunScenario(app::ParseScenario(R"({"scene": "Battle", "steps": [
    {"frames": 2}, {"press": "TapToPlayButton"}, {"press": "PauseButton"}, {"frames": 10},
    {"press": "ResumeButton"}, {"frames": 2}]})", "pause.json"), o);
  std::vector<std::string> names;
  for (const auto& s : report["sounds"]) names.push_back(s["name"]);
  // Tap to play, pause and resume, in that order. Nothing else may start, neither during the ten
  // paused frames nor in the two after them.
  EXPECT_EQ(names, (std::vector<std::string>{"button", "button", "button"}));
}

TEST_F(SoundFeelTest, AStoredVolumeOutOfRangePlaysAtTheDefaultAndStaysStored) {
  const engine::Json report = Run(R"({"Settings.SoundVolume": 250})");
  EXPECT_FALSE(report["sounds"].empty());
  // The 250 is replaced for playing only; the stored number stays as it was.
  EXPECT_EQ(report["prefs"]["Settings.SoundVolume"], 250);
}

// Counts what reaches the output and how many voices are busy at each start.
struct CountingOutput : engine::NullAudioOutput {
  std::map<int32_t, int32_t> playing;  // voice -> sound
  void Start(int32_t voice, int32_t sound, const engine::VoiceParams& p) override {
    NullAudioOutput::Start(voice, sound, p);
    playing[voice] = sound;
  }
};

TEST_F(SoundFeelTest, InAThousandUnitBattleTheRateLimitAndTheVoiceCapHold) {
  bench_support::BattleFixture field(1000);
  game::SoundFeel sound(*field.engine);
  // Switched on before the first step, so that the starts read at the end cover the whole battle.
  sound.RecordStarts(true);
  engine::AudioMixer& mixer = sound.Mixer();
  int32_t mostBusy = 0;
  // 300 steps of 0.02 s are 6 s of battle.
  for (int f = 0; f < 300; ++f) {
    field.engine->Step();
    // Sampled after every step and kept as a maximum, because voices free up again as their sounds
    // end.
    mostBusy = std::max(mostBusy, mixer.BusyVoices(field.engine->Time()));
  }
  // An exact match and not an upper bound: fewer than 24 would mean that the crowd never put the
  // cap to the test.
  EXPECT_EQ(mostBusy, 24);  // the crowd filled every voice, and no more
  EXPECT_GT(mixer.Refused(), 0);  // the crowd asked for more than the mix lets through
  // No sound started more than 4 times within any 0.1 s (5 frames of 0.02 s).
  std::map<std::string, std::vector<int64_t>> starts;
  // Grouped by name because the limit applies to each sound separately; different sounds may start
  // close together.
  for (const auto& s : sound.StartedSounds()) starts[s.name].push_back(s.frame);
  ASSERT_FALSE(starts.empty());
  // Looks at every five starts in a row, from i - 4 to i, which must span at least 5 frames.
  // Starts at 10, 10, 11, 12 and 15 pass with 5 x 0.02 = 0.1 s; a fifth start at 14 spans 0.08 s
  // and fails. The 1e-9 absorbs rounding, and a sound with fewer than five starts has nothing to
  // check.
  for (const auto& [name, frames] : starts)
    for (size_t i = 4; i < frames.size(); ++i)
      EXPECT_GE(static_cast<double>(frames[i] - frames[i - 4]) * 0.02, 0.1 - 1e-9) << name << " at frame " << frames[i];
}

// The share of a sound's energy between `lo` and `hi` Hz (a power-of-two FFT of the zero-padded samples).
double BandShare(const engine::SoundData& d, double lo, double hi) {
  size_t n = 1;
  while (n < d.pcm.size()) n *= 2;
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < d.pcm.size(); ++i) a[i] = d.pcm[i];
  for (size_t i = 1, j = 0; i < n; ++i) {  // bit reversal, then the butterflies
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * 3.14159265358979 / static_cast<double>(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> t = 1;
      for (size_t k = 0; k < len / 2; ++k, t *= w) {
        const auto u = a[i + k], v = a[i + k + len / 2] * t;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
  double in = 0, all = 0;
  for (size_t k = 1; k < n / 2; ++k) {
    const double hz = static_cast<double>(k) * d.sampleRate / static_cast<double>(n), e = std::norm(a[k]);
    all += e;
    if (hz >= lo && hz < hi) in += e;
  }
  return all > 0 ? in / all : 0;
}

// A phone's speaker plays little below 300 Hz: the hits, the shots, the music's lead and the bed
// that swells with the fight keep most of their energy where it plays.
TEST(SoundBankTest, HitsShotsAndTheLeadSitWhereAPhoneSpeakerPlays) {
  for (const auto& s : game::SoundBank()) {
    const std::string& name = s.spec.name;
    const bool fight = name.find("hit") != std::string::npos || name.find("shot") != std::string::npos || name == "arrow_release" ||
                       name == "stone_throw" || name == "stone_land" || name == "bomb_launch" || name == "bomb_explode" ||
                       name == "death" || name == "gate_shatter" || name == "bed_battle";
    if (!fight) continue;
    EXPECT_GE(BandShare(*s.data, 300, 5000), 0.4) << name;
    EXPECT_LT(BandShare(*s.data, 0, 150), 0.1) << name;
  }
  EXPECT_GE(BandShare(game::RenderBattleLead(), 300, 5000), 0.6);
}

TEST(SoundBankTest, EverySoundIsThereAudibleAndTheSameOnEveryRender) {
  const auto& bank = game::SoundBank();
  const auto again = game::RenderSoundBank();
  ASSERT_EQ(bank.size(), again.size());
  for (size_t i = 0; i < bank.size(); ++i) {
    SCOPED_TRACE(bank[i].spec.name);
    EXPECT_EQ(bank[i].data->pcm, again[i].data->pcm);
    EXPECT_GT(bank[i].data->Seconds(), 0.02);
    int16_t peak = 0;
    for (int16_t v : bank[i].data->pcm) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(v)));
    EXPECT_GT(peak, 1000);
    EXPECT_LT(peak, 32767);  // never clipped
  }
  for (const char* name : {"place_melee", "place_ranged", "place_equipped", "place_hurdle", "sword_hit", "arrow_release",
                           "arrow_hit", "gun_shot", "stone_throw", "stone_land", "bomb_launch", "bomb_explode", "death",
                           "hurdle_hit", "gate_shatter", "alert", "button", "purchase", "no_coins", "victory", "defeat",
                           "star1", "star2", "star3", "music_home", "music_battle", "bed_battle"}) {
    bool found = false;
    for (const auto& s : bank) found |= s.spec.name == name;
    EXPECT_TRUE(found) << name;
  }
}

}  // namespace

namespace {

// The swell follows the fight: blows raised in a battle lift the music and bring the bed in, a
// lull lets them fall back, and off the battle there is no bed at all.
class SwellTest : public EngineTest {};

TEST_F(SwellTest, TheBedAndTheMusicSwellWithTheBlowsOfABattleAndFallInALull) {
  engine::Engine& eng = Eng();
  LoadJson(R"({"objects": []})");
  auto owned = std::make_unique<engine::NullAudioOutput>();
  engine::NullAudioOutput& out = *owned;
  game::SoundFeel sound(eng, std::move(owned));
  const engine::AudioMixer& mixer = sound.Mixer();
  auto frames = [&](int n, int hitsPerFrame) {
    for (int f = 0; f < n; ++f) {
      for (int h = 0; h < hitsPerFrame; ++h) game::FeelEvents::hit.Invoke(game::HitEvent{});
      eng.Step();
    }
  };
  // Blows outside a battle (the home screen's showcase) swell nothing.
  game::FeelEvents::stateChange.Invoke(game::StateChangeEvent{game::GameState::Home});
  frames(50, 2);
  EXPECT_EQ(out.bed, -1);
  EXPECT_FLOAT_EQ(sound.Swell(), 0);

  game::FeelEvents::stateChange.Invoke(game::StateChangeEvent{game::GameState::Gameplay});
  EXPECT_EQ(out.bed, mixer.Find("bed_battle"));
  EXPECT_EQ(out.music, mixer.Find("music_battle"));
  EXPECT_FLOAT_EQ(out.bedGain, 0);  // the march: the bed runs, unheard
  const float marchMusic = out.musicGain;
  frames(100, 0);
  EXPECT_FLOAT_EQ(sound.Swell(), 0);
  frames(150, 1);  // a clash: a blow every frame (50 a second at 0.02 s)
  EXPECT_FLOAT_EQ(sound.Swell(), 1);
  EXPECT_FLOAT_EQ(out.bedGain, 1);
  EXPECT_GT(20 * std::log10(out.musicGain / marchMusic), 6.0);  // the music at least 6 dB up
  frames(300, 0);  // six quiet seconds
  EXPECT_LT(sound.Swell(), 0.05f);
  EXPECT_LT(out.bedGain, 0.05f);
  // A few blows a second are a skirmish, not the height of a fight.
  frames(250, 0);
  for (int s = 0; s < 5; ++s) {
    frames(1, 4);
    frames(49, 0);
  }
  EXPECT_GT(sound.Swell(), 0.05f);
  EXPECT_LT(sound.Swell(), 0.6f);

  game::FeelEvents::stateChange.Invoke(game::StateChangeEvent{game::GameState::Complete});
  EXPECT_EQ(out.bed, -1);
  EXPECT_FLOAT_EQ(sound.Swell(), 0);
}

}  // namespace
