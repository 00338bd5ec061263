#pragma once
// The game's own mix: every voice, the music loop and the battle's bed summed into stereo in
// software, then the master chain a phone's speaker wants: a high-pass that takes away the rumble
// it cannot play (and that only eats headroom), a make-up gain that brings the mix to its loudness,
// and a look-ahead peak limiter that keeps every peak at or under its ceiling (-1 dBFS). The OpenAL
// output streams what the bus renders; the bus itself needs no device, so tests render it directly.
// The same calls always render the same samples.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Audio.h"

namespace engine {

/// -1 dBFS as a linear level.
inline constexpr float kMinusOneDb = 0.8912509f;

/// A look-ahead peak limiter over interleaved stereo: the signal is delayed by the look-ahead,
/// the gain falls over that time to meet each peak before it arrives (never after), and climbs
/// back with the release. Deterministic, a few operations per frame.
class PeakLimiter {
 public:
  /// `lookahead` and `release` in seconds. The ceiling is a linear level in (0, 1].
  PeakLimiter(int sampleRate, float ceiling = kMinusOneDb, float lookahead = 0.003f, float release = 0.12f);
  /// Limits `frames` stereo frames in place (delayed by Latency() frames).
  void Process(float* stereo, size_t frames);
  int32_t Latency() const { return delay_; }
  float Ceiling() const { return ceiling_; }
  /// The gain applied to the last frame, in (0, 1].
  float Gain() const { return gain_; }
  /// The smallest gain applied since the start.
  float LeastGain() const { return least_; }

 private:
  float ceiling_;
  int32_t box_;    // the attack: frames the gain takes to fall
  int32_t delay_;  // box_ - 1
  float releaseK_;
  // The delay line of the signal, by frame.
  std::vector<float> delayed_;
  // The gain each frame needs, its running minimum over the window (a queue of rising values)
  // and the box average of those minima.
  std::vector<float> needValue_;
  std::vector<int64_t> needIndex_;
  size_t head_ = 0, count_ = 0;
  std::vector<float> minima_;
  double minimaSum_ = 0;
  int64_t frame_ = 0;
  float gain_ = 1, least_ = 1;
};

/// The bus's settings; the defaults are the game's.
struct MixBusDef {
  int32_t sampleRate = 44100;  ///< of the output. [8000, 192000]
  int32_t voices = 24;         ///< [1, 64]
  float highPass = 130;        ///< Hz of the master's high-pass (second order); 0 for none
  float makeup = 1.7f;         ///< gain before the limiter. [0, 16]
  float ceiling = kMinusOneDb; ///< the limiter's
  float glide = 0.08f;         ///< seconds the music and the bed take to reach a new level
};

/// Sums voices, music and bed; Render is the only call that costs.
class MixBus {
 public:
  explicit MixBus(MixBusDef def = {});

  void Load(int32_t sound, const SoundData& data);
  void Start(int32_t voice, int32_t sound, const VoiceParams& params);
  void Stop(int32_t voice);
  void Music(int32_t sound, float gain);
  void Bed(int32_t sound, float gain);
  void SetMaster(float gain);
  /// A pause holds what plays; what starts during it plays (the controls of a pause panel).
  void SetPaused(bool paused);

  /// The next `frames` stereo frames, interleaved (left, right).
  void Render(float* stereo, size_t frames);
  void Render(int16_t* stereo, size_t frames);

  const PeakLimiter& Limiter() const { return limiter_; }
  int32_t SampleRate() const { return def_.sampleRate; }
  /// Voices sounding now (not counting the loops).
  int32_t Sounding() const;

 private:
  struct Clip {
    std::vector<float> samples;
    double rate = 1;  // source frames per output frame
  };
  struct Voice {
    int32_t sound = -1;
    double pos = 0;
    double step = 1;
    float left = 0, right = 0;
    bool held = false;
  };
  struct Loop {
    int32_t sound = -1;
    double pos = 0;
    float gain = 0, target = 0;
    bool held = false;
  };
  struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    float Run(float x) {
      float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      if (y > -1e-20f && y < 1e-20f) y = 0;  // no denormals in a long silence
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
      return y;
    }
  };
  const Clip* ClipOf(int32_t sound) const;
  void PlayLoop(Loop& loop, int32_t sound, float gain);
  void AddLoop(Loop& loop, float* stereo, size_t frames);

  MixBusDef def_;
  std::vector<Clip> clips_;
  std::vector<Voice> voices_;
  Loop music_, bed_;
  float master_ = 1;
  float glideStep_;
  bool paused_ = false;
  Biquad highLeft_, highRight_;
  PeakLimiter limiter_;
  std::vector<float> scratch_;
};

}  // namespace engine
