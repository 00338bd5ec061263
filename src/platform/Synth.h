#pragma once
// The small effect synthesiser every sound of the game is made with: one oscillator (or noise)
// with a pitch slide and vibrato, an attack-sustain-decay envelope with a punch, and one-pole
// low- and high-pass filters. The same definition always renders the same samples (the noise has
// its own seed), so nothing is downloaded and nothing differs from one run to the next.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

enum class Wave : int32_t { Square = 0, Saw, Sine, Triangle, Noise };

/// One synthesised sound. Defaults make a short, soft square blip.
struct SynthDef {
  Wave wave = Wave::Square;
  float frequency = 440;       ///< Hz at the start. [> 0]
  float slide = 0;             ///< pitch change in octaves per second (negative falls)
  float minFrequency = 20;     ///< a falling slide stops here (Hz). [> 0]
  float duty = 0.5f;           ///< share of a square period spent high. (0, 1)
  float vibratoDepth = 0;      ///< in semitones
  float vibratoRate = 0;       ///< Hz
  float attack = 0.005f;       ///< seconds. [>= 0]
  float sustain = 0.05f;       ///< seconds at full level. [>= 0]
  float decay = 0.15f;         ///< seconds of the fall to silence. [>= 0]
  float punch = 0;             ///< extra level at the start of the sustain, falling over it (the sustain steps back under the peak). [0, 1]
  float lowPass = 0;           ///< cutoff in Hz; 0 leaves the sound open
  float highPass = 0;          ///< cutoff in Hz; 0 keeps the lows
  float noiseMix = 0;          ///< share of noise laid over a tone. [0, 1]
  float volume = 0.5f;         ///< peak level. [0, 1]
  uint32_t seed = 1;           ///< of the noise
};

/// Mono samples in [-1, 1] at `sampleRate` for the whole envelope.
std::vector<float> Synthesize(const SynthDef& def, int sampleRate);
/// Adds `in` times `gain` into `out` from sample `at` on, wrapping round the end of `out` (loops).
void MixInto(std::vector<float>& out, size_t at, const std::vector<float>& in, float gain);
/// 16-bit samples, clipped.
std::vector<int16_t> ToPcm16(const std::vector<float>& samples);
/// The frequency of a note `semitones` away from A 440.
float NoteFrequency(int semitonesFromA4);

}  // namespace engine
