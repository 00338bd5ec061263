#include "platform/Synth.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kTwoPi = 6.28318530717958647692f;

// One-pole filter coefficient for a cutoff at `hz`.
float OnePole(float hz, int rate) {
  // A 1000 Hz cutoff at 44100 samples a second gives about 0.133, the share of the remaining
  // distance covered per sample.
  return 1.0f - std::exp(-kTwoPi * hz / static_cast<float>(rate));
}

struct Noise {
  uint32_t state;
  float Next() {
    state = state * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly and map to -1 up to just under 1.
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
  }
};
}  // namespace

std::vector<float> Synthesize(const SynthDef& def, int sampleRate) {
  const float rate = static_cast<float>(std::max(sampleRate, 1));
  const float attack = std::max(def.attack, 0.0f), sustain = std::max(def.sustain, 0.0f),
              decay = std::max(def.decay, 0.0f);
  // The default envelope lasts 0.205 s, which at 44100 Hz gives 9040 samples, the fraction
  // dropped.
  const auto count = static_cast<size_t>((attack + sustain + decay) * rate);
  std::vector<float> out(count);
  Noise noise{def.seed ? def.seed : 1};
  float phase = 0;
  float held = noise.Next();  // noise holds one value per period, so it has a pitch
  float low = 0, lowOfHigh = 0;
  // A coefficient of 1 makes the low-pass follow its input exactly, which leaves the sound open.
  const float lowK = def.lowPass > 0 ? OnePole(def.lowPass, sampleRate) : 1.0f;
  const float highK = def.highPass > 0 ? OnePole(def.highPass, sampleRate) : 0.0f;
  const float minHz = std::max(def.minFrequency, 1.0f);
  const float duty = std::clamp(def.duty, 0.01f, 0.99f);
  const float noiseMix = std::clamp(def.noiseMix, 0.0f, 1.0f);
  // The punch rises above the sustain; the peak, not the sustain, is at `volume`.
  const float peakScale = def.volume / (1 + std::clamp(def.punch, 0.0f, 1.0f));
  // The slide multiplies the pitch by the same factor every sample (no exp per sample).
  const double slideStep = std::exp2(static_cast<double>(def.slide) / rate);
  double slid = def.frequency;
  for (size_t i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) / rate;
    float hz = static_cast<float>(slid);
    // Vibrato is applied to the copy in `hz` only, so it never builds up in the sliding pitch.
    slid = std::clamp(slid * slideStep, static_cast<double>(minHz), static_cast<double>(rate));
    if (def.vibratoDepth != 0) hz *= std::exp2(def.vibratoDepth / 12.0f * std::sin(kTwoPi * def.vibratoRate * t));
    // Stays below half the sample rate, above which a tone would fold back to a lower pitch.
    hz = std::clamp(hz, minHz, rate * 0.45f);
    // Phase counts periods, so 1 is a full cycle.
    phase += hz / rate;
    if (phase >= 1) {
      phase -= std::floor(phase);
      held = noise.Next();
    }
    float v = 0;
    switch (def.wave) {
      case Wave::Square: v = phase < duty ? 0.8f : -0.8f; break;
      case Wave::Saw: v = 2 * phase - 1; break;
      case Wave::Sine: v = std::sin(kTwoPi * phase); break;
      case Wave::Triangle: v = 4 * std::abs(phase - 0.5f) - 1; break;
      case Wave::Noise: v = held; break;
    }
    if (noiseMix > 0) v = v * (1 - noiseMix) + noise.Next() * noiseMix;
    low += lowK * (v - low);
    v = low;
    if (highK > 0) {
      // The high-pass subtracts a low-passed copy of the signal, leaving what lies above the
      // cutoff.
      lowOfHigh += highK * (v - lowOfHigh);
      v -= lowOfHigh;
    }
    float env;
    // With a punch of 1 the level climbs to 1, jumps to 2, falls back to 1 over the sustain and
    // then to 0; `peakScale` halves it all, so the top is `volume`.
    if (t < attack) env = attack > 0 ? t / attack : 1;
    else if (t < attack + sustain) env = 1 + std::clamp(def.punch, 0.0f, 1.0f) * (1 - (t - attack) / std::max(sustain, 1e-6f));
    else env = decay > 0 ? std::max(0.0f, 1 - (t - attack - sustain) / decay) : 0;
    out[i] = std::clamp(v * env * peakScale, -1.0f, 1.0f);
  }
  return out;
}

void MixInto(std::vector<float>& out, size_t at, const std::vector<float>& in, float gain) {
  if (out.empty()) return;
  // With 4 samples in `out` and `at` 6, three input samples land at 2, 3 and 0. Sums are not
  // clipped here.
  size_t j = at % out.size();
  for (float s : in) {
    out[j] += s * gain;
    if (++j == out.size()) j = 0;
  }
}

std::vector<int16_t> ToPcm16(const std::vector<float>& samples) {
  std::vector<int16_t> pcm(samples.size());
  // Rounds half away from zero, as lround does, without a library call per sample (in double,
  // where the half added is exact).
  for (size_t i = 0; i < samples.size(); ++i) {
    const double v = static_cast<double>(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f);
    pcm[i] = static_cast<int16_t>(v + (v >= 0 ? 0.5 : -0.5));
  }
  return pcm;
}

// Twelve semitones double the pitch: 12 gives 880 Hz, -12 gives 220 Hz.
float NoteFrequency(int semitonesFromA4) { return 440.0f * std::exp2(static_cast<float>(semitonesFromA4) / 12.0f); }

}  // namespace engine
