#include "feel/SoundBank.h"

#include <algorithm>
#include <cmath>

#include "platform/Synth.h"

namespace game {

namespace {
using engine::SynthDef;
using engine::Wave;

// One synthesised part of a sound, placed at `at` seconds.
struct Layer {
  SynthDef def;
  float at = 0;
  // Applied when the part is mixed in, separately from the volume inside def.
  float gain = 1;
};

// With no loopSeconds the buffer reaches to the end of the layer that finishes last: a layer at
// 0.08 s starts near sample 1764 at 22050 samples a second, and its own length is added to that.
engine::SoundData Render(const std::vector<Layer>& layers, float loopSeconds = 0) {
  // The parts are kept until all are synthesised, because only then is the length of the mix
  // known.
  std::vector<std::vector<float>> parts;
  size_t length = 0;
  for (const Layer& l : layers) {
    parts.push_back(engine::Synthesize(l.def, kSoundRate));
    length = std::max(length, static_cast<size_t>(l.at * kSoundRate) + parts.back().size());
  }
  // A loop has its own length, and what rings past its end comes round at its start.
  if (loopSeconds > 0) length = static_cast<size_t>(loopSeconds * kSoundRate);
  std::vector<float> mix(length);
  for (size_t i = 0; i < layers.size(); ++i)
    engine::MixInto(mix, static_cast<size_t>(layers[i].at * kSoundRate), parts[i], layers[i].gain);
  // The layers are summed as floats and converted once, so rounding to 16 bits happens only on the
  // finished mix.
  return engine::SoundData{engine::ToPcm16(mix), kSoundRate};
}

// Sets a few fields by a small builder so each sound reads as one line of numbers.
struct D {
  SynthDef d;
  D(Wave w, float hz, float sustain, float decay, float volume) {
    d.wave = w;
    d.frequency = hz;
    d.sustain = sustain;
    d.decay = decay;
    d.volume = volume;
  }
  // Each setter returns the same object so that calls can be chained; fields not set keep the
  // defaults of SynthDef. At, or the conversion to Layer, ends a chain by copying the definition
  // out.
  D& Slide(float octavesPerSecond) { d.slide = octavesPerSecond; return *this; }
  D& Duty(float v) { d.duty = v; return *this; }
  D& Punch(float v) { d.punch = v; return *this; }
  D& Low(float hz) { d.lowPass = hz; return *this; }
  D& High(float hz) { d.highPass = hz; return *this; }
  D& Noise(float mix) { d.noiseMix = mix; return *this; }
  D& Vibrato(float semitones, float hz) { d.vibratoDepth = semitones; d.vibratoRate = hz; return *this; }
  D& Attack(float s) { d.attack = s; return *this; }
  D& Seed(uint32_t s) { d.seed = s; return *this; }
  // The conversion is implicit so that a chain without At can stand directly in a list of layers.
  operator Layer() const { return Layer{d, 0, 1}; }  // NOLINT: a layer at the start
  Layer At(float at, float gain = 1) const { return Layer{d, at, gain}; }
};

// Counted in semitones, so 3 is the C above A4 and -12 the A an octave below it.
float Note(int semitonesFromA4) { return engine::NoteFrequency(semitonesFromA4); }

// The loops are voiced for a phone's speaker, which plays little below 300 Hz: no sub-bass, a bass
// line an octave up with the harmonics of a saw that say its notes, and the lead on top.

// The home screen's loop: slow pads over a soft arpeggio, A minor, F, C, G.
engine::SoundData HomeLoop() {
  const float beat = 0.6f;
  const int chords[4][3] = {{0, 3, 7}, {-4, 0, 3}, {3, 7, 10}, {-2, 2, 5}};  // Am F C G around A4
  const int roots[4] = {-24, -28, -21, -26};
  std::vector<Layer> layers;
  for (int c = 0; c < 4; ++c) {
    const float at = static_cast<float>(c) * 4 * beat;
    for (int n : chords[c])
      layers.push_back(D(Wave::Triangle, Note(n), 1.6f, 0.9f, 0.12f).Attack(0.35f).Low(3000).At(at));
    layers.push_back(D(Wave::Saw, Note(roots[c] + 12), 1.0f, 1.2f, 0.12f).Attack(0.02f).Low(1500).High(250).At(at));
    for (int k = 0; k < 8; ++k) {
      const int n = chords[c][k % 3] + (k >= 4 ? 12 : 0);
      layers.push_back(D(Wave::Triangle, Note(n + 12), 0.04f, 0.35f, 0.13f).At(at + static_cast<float>(k) * beat * 0.5f));
    }
  }
  return Render(layers, 16 * beat);
}

inline constexpr float kBattleBeat = 60.0f / 132.0f;

// The battle's lead: a call of four notes, answered an octave up in the second half.
std::vector<Layer> BattleLead() {
  const float beat = kBattleBeat;
  std::vector<Layer> layers;
  const int call[8] = {0, 3, 7, 5, 12, 10, 7, 3};
  for (int k = 0; k < 8; ++k) {
    const float at = static_cast<float>(k * 2 + 1) * beat;
    layers.push_back(D(Wave::Square, Note(call[k]), 0.16f, 0.22f, 0.13f).Duty(0.25f).Vibrato(0.15f, 6).Low(4000).At(at));
    layers.push_back(D(Wave::Saw, Note(call[k] + 12), 0.1f, 0.15f, 0.05f).Low(5000).At(at));
  }
  return layers;
}

// The battle's loop: a drum on every beat (a punchy knock, no boom), a ticking hat between, a
// driving bass line and the lead.
engine::SoundData BattleLoop() {
  const float beat = kBattleBeat;
  const int roots[4] = {-24, -24, -28, -26};  // A A F G
  std::vector<Layer> layers;
  for (int b = 0; b < 16; ++b) {
    const float at = static_cast<float>(b) * beat;
    layers.push_back(D(Wave::Sine, 320, 0.015f, 0.11f, 0.32f).Slide(-3).High(200).At(at));
    layers.push_back(D(Wave::Noise, 9000, 0.0f, 0.02f, 0.10f).High(2500).Seed(static_cast<uint32_t>(b + 31)).At(at));
    layers.push_back(D(Wave::Noise, 9000, 0.0f, 0.035f, 0.10f).High(5000).Seed(static_cast<uint32_t>(b + 7)).At(at + beat * 0.5f));
    const int root = roots[b / 4] + 12;
    for (int e = 0; e < 2; ++e)
      layers.push_back(D(Wave::Saw, Note(root + (e == 1 && b % 2 ? 7 : 0)), 0.08f, 0.1f, 0.12f).Low(2200).High(300)
                           .At(at + static_cast<float>(e) * beat * 0.5f));
  }
  for (const Layer& l : BattleLead()) layers.push_back(l);
  return Render(layers, 16 * beat);
}

// The bed under the battle's music, as long as its loop and in time with it, heard as loud as the
// fight: a snare on the back beats, sixteenths on the hats, brass stabs and a rolling tom.
engine::SoundData BattleBed() {
  const float beat = kBattleBeat;
  const int chords[4][3] = {{0, 3, 7}, {0, 3, 7}, {-4, 0, 3}, {-2, 2, 5}};
  std::vector<Layer> layers;
  for (int b = 0; b < 16; ++b) {
    const float at = static_cast<float>(b) * beat;
    if (b % 2 == 1) {
      layers.push_back(D(Wave::Noise, 7000, 0.02f, 0.14f, 0.3f).High(900).Low(7000).Seed(static_cast<uint32_t>(b + 101)).At(at));
      layers.push_back(D(Wave::Triangle, 330, 0.01f, 0.07f, 0.26f).Slide(-2).At(at));
    }
    for (int q = 0; q < 4; ++q)
      layers.push_back(D(Wave::Noise, 9000, 0.0f, 0.018f, q % 2 ? 0.05f : 0.08f).High(6000).Seed(static_cast<uint32_t>(b * 4 + q + 211))
                           .At(at + static_cast<float>(q) * beat * 0.25f));
    layers.push_back(D(Wave::Sine, b % 4 == 3 ? 300 : 250, 0.02f, 0.12f, 0.16f).Slide(-1.5f).High(200).At(at + beat * 0.75f));
    if (b % 2 == 0)
      for (int n : chords[b / 4])
        layers.push_back(D(Wave::Saw, Note(n), 0.07f, 0.12f, 0.09f).Attack(0.01f).Low(3500).High(250).At(at + beat * 0.5f));
  }
  for (Layer& l : layers) l.gain = 1.5f;  // the bed stands above the music at the height of a fight
  return Render(layers, 16 * beat);
}

// The defaults fit an ordinary battle effect, so a call spells out only what differs. The flags
// are positional: to reach heardInPause, ducks and vary must be given as well.
engine::SoundSpec Spec(const char* name, int32_t priority, float gain = 1, bool ducks = false, bool vary = true,
                       bool heardInPause = false) {
  engine::SoundSpec s;
  s.name = name;
  s.priority = priority;
  s.gain = gain;
  s.ducksMusic = ducks;
  s.vary = vary;
  s.heardInPause = heardInPause;
  return s;
}

// Priorities: stings above the gate above the alert above the controls above placements above
// deaths above shots above hits; the many small sounds give way to the few that matter.
enum Priority : int32_t { kHit = 10, kShot = 20, kDeath = 30, kPlace = 40, kControl = 50, kAlert = 60, kGate = 70, kSting = 80 };
}  // namespace

std::vector<BankSound> RenderSoundBank() {
  std::vector<BankSound> bank;
  auto add = [&](engine::SoundSpec spec, engine::SoundData data) {
    bank.push_back({std::move(spec), std::make_shared<const engine::SoundData>(std::move(data))});
  };
  auto one = [&](engine::SoundSpec spec, std::vector<Layer> layers) { add(std::move(spec), Render(layers)); };
  // Every effect has its body above 300 Hz and a bright attack: what a phone's speaker plays.
  one(Spec("place_melee", kPlace), {D(Wave::Square, 330, 0.04f, 0.1f, 0.33f).Slide(2.5f).Punch(0.4f).Low(3500).High(200)});
  one(Spec("place_ranged", kPlace), {D(Wave::Triangle, 440, 0.04f, 0.12f, 0.45f).Slide(3).Punch(0.3f),
                                     D(Wave::Sine, 1320, 0.01f, 0.06f, 0.12f).Slide(3)});
  one(Spec("place_equipped", kPlace), {D(Wave::Square, 270, 0.05f, 0.12f, 0.3f).Duty(0.3f).Slide(1.5f).Noise(0.1f).Low(3000).High(200)});
  one(Spec("place_hurdle", kPlace), {D(Wave::Triangle, 320, 0.03f, 0.14f, 0.45f).Slide(-2).Noise(0.3f).Low(2200).High(200),
                                     D(Wave::Noise, 4000, 0.0f, 0.04f, 0.18f).High(1500)});
  one(Spec("sword_hit", kHit, 0.7f), {D(Wave::Square, 900, 0.01f, 0.08f, 0.3f).Duty(0.2f).Slide(-4).Noise(0.5f).Punch(0.5f).High(600),
                                      D(Wave::Triangle, 2350, 0.0f, 0.12f, 0.12f).Attack(0.001f),
                                      D(Wave::Sine, 3170, 0.0f, 0.09f, 0.07f).Attack(0.001f)});
  one(Spec("arrow_release", kShot, 0.6f), {D(Wave::Noise, 5000, 0.02f, 0.12f, 0.3f).Slide(-3).High(1500),
                                           D(Wave::Triangle, 700, 0.005f, 0.05f, 0.15f).Slide(-4)});
  one(Spec("arrow_hit", kHit, 0.7f), {D(Wave::Square, 650, 0.01f, 0.06f, 0.3f).Slide(-6).Noise(0.3f).Low(3500).High(300)});
  one(Spec("gun_shot", kShot, 0.7f), {D(Wave::Noise, 5000, 0.02f, 0.18f, 0.55f).Slide(-2).Punch(0.8f).Low(5000).High(300),
                                      D(Wave::Square, 420, 0.01f, 0.08f, 0.2f).Slide(-3).High(250)});
  one(Spec("stone_throw", kShot, 0.6f), {D(Wave::Noise, 2200, 0.03f, 0.15f, 0.3f).Slide(1).Low(2500).High(400)});
  one(Spec("stone_land", kHit, 0.8f), {D(Wave::Triangle, 380, 0.02f, 0.16f, 0.45f).Slide(-3).Noise(0.5f).Low(2000).High(200),
                                       D(Wave::Noise, 3500, 0.0f, 0.05f, 0.2f).High(1200)});
  one(Spec("bomb_launch", kShot, 0.7f), {D(Wave::Saw, 300, 0.04f, 0.2f, 0.33f).Slide(2).Low(2500).High(200)});
  one(Spec("bomb_explode", kDeath, 0.9f), {D(Wave::Noise, 3000, 0.1f, 0.6f, 0.7f).Slide(-1.5f).Punch(0.6f).Low(3500).High(250),
                                           D(Wave::Triangle, 240, 0.05f, 0.3f, 0.3f).Slide(-1).High(150)});
  one(Spec("death", kDeath, 0.7f), {D(Wave::Square, 520, 0.05f, 0.25f, 0.3f).Duty(0.3f).Slide(-2.5f).Vibrato(0.5f, 12).Low(3000).High(250)});
  one(Spec("hurdle_hit", kHit, 0.7f), {D(Wave::Triangle, 420, 0.01f, 0.1f, 0.45f).Slide(-2).Noise(0.35f).Low(2500).High(250)});
  one(Spec("gate_shatter", kGate), {D(Wave::Noise, 3500, 0.2f, 0.8f, 0.6f).Slide(-1).Punch(0.8f).Low(5000).High(250),
                                    D(Wave::Triangle, 300, 0.1f, 0.6f, 0.3f).Slide(-1).High(150).At(0.0f)});
  one(Spec("alert", kAlert, 0.8f, false, false), {D(Wave::Square, 660, 0.3f, 0.15f, 0.3f).Vibrato(1, 8).Low(3500)});
  one(Spec("button", kControl, 0.6f, false, true, true), {D(Wave::Sine, 880, 0.01f, 0.05f, 0.4f).Slide(1).Attack(0.002f)});
  one(Spec("purchase", kControl, 0.8f, false, false),
      {D(Wave::Square, 988, 0.04f, 0.06f, 0.3f).Duty(0.4f).At(0), D(Wave::Square, 1319, 0.06f, 0.2f, 0.3f).Duty(0.4f).At(0.08f)});
  one(Spec("no_coins", kControl, 0.8f, false, false),
      {D(Wave::Square, 330, 0.06f, 0.05f, 0.3f).Duty(0.25f).Low(2500).At(0), D(Wave::Square, 262, 0.08f, 0.1f, 0.3f).Duty(0.25f).Low(2500).At(0.14f)});
  std::vector<Layer> win;
  const int up[4] = {3, 7, 10, 15};  // C E G C
  for (int k = 0; k < 4; ++k) {
    win.push_back(D(Wave::Triangle, Note(up[k]), 0.1f, k == 3 ? 0.7f : 0.12f, 0.4f).At(static_cast<float>(k) * 0.13f));
    win.push_back(D(Wave::Square, Note(up[k]), 0.08f, k == 3 ? 0.5f : 0.1f, 0.12f).Duty(0.25f).Low(3000).At(static_cast<float>(k) * 0.13f));
  }
  one(Spec("victory", kSting, 1, true, false), win);
  // The stars of the complete screen: a bell-like chime per star, each a step higher (E, G, C),
  // the last one ringing longer.
  const int chime[3] = {19, 22, 27};
  const char* chimeNames[3] = {"star1", "star2", "star3"};
  for (int k = 0; k < 3; ++k) {
    const float hz = Note(chime[k]), ring = k == 2 ? 0.9f : 0.5f;
    one(Spec(chimeNames[k], kSting, 0.8f, false, false),
        {D(Wave::Sine, hz, 0.02f, ring, 0.34f).Attack(0.003f), D(Wave::Triangle, hz * 2, 0.01f, ring * 0.45f, 0.1f).Attack(0.003f),
         D(Wave::Sine, hz * 3, 0.0f, 0.12f, 0.06f).Attack(0.002f)});
  }
  std::vector<Layer> lose;
  const int down[3] = {-2, -6, -9};  // G Eb C, falling
  for (int k = 0; k < 3; ++k)
    lose.push_back(D(Wave::Saw, Note(down[k] - 12), 0.18f, k == 2 ? 0.8f : 0.15f, 0.35f).Low(2400).High(150).Vibrato(k == 2 ? 0.3f : 0, 5)
                       .At(static_cast<float>(k) * 0.3f));
  one(Spec("defeat", kSting, 1, true, false), lose);
  add(Spec("music_home", 0, 0.8f, false, false), HomeLoop());
  add(Spec("music_battle", 0, 0.7f, false, false), BattleLoop());
  add(Spec("bed_battle", 0, 0.8f, false, false), BattleBed());
  return bank;
}

engine::SoundData RenderBattleLead() { return Render(BattleLead(), 16 * kBattleBeat); }

const std::vector<BankSound>& SoundBank() {
  // A function-local static is initialised once, even when several threads arrive together, and
  // the returned reference stays valid until the process shuts down.
  static const std::vector<BankSound> bank = RenderSoundBank();
  return bank;
}

void LoadSoundBank(engine::AudioMixer& mixer) {
  for (const BankSound& s : SoundBank()) mixer.Add(s.spec, s.data);
}

}  // namespace game
