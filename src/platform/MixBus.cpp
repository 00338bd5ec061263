/*
 * Mixes loaded clips into stereo blocks: each Render clears the buffer, adds the voices and the
 * two loops, applies the gains and the high-pass, and ends in the limiter. Voices and loops refer
 * to clips by number, so a sound has to be loaded before it is started. Positions, filter history
 * and the limiter's delay line carry over from one block to the next, so the output continues
 * across block borders.
 */
#include "platform/MixBus.h"

#include <algorithm>
#include <cmath>

namespace engine {

PeakLimiter::PeakLimiter(int sampleRate, float ceiling, float lookahead, float release)
    : ceiling_(std::clamp(ceiling, 1e-3f, 1.0f)) {
  const int rate = std::max(sampleRate, 1);
  // With 0.003 s at 44100 Hz this is 132 frames, and the delay is 131. The minimum of 2 keeps
  // delay_ at 1 or more, since Process takes a remainder by it.
  box_ = std::max(2, static_cast<int32_t>(std::lround(std::max(lookahead, 0.0f) * static_cast<float>(rate))));
  delay_ = box_ - 1;
  // Each frame closes this share of the gap to the target, so after `release` seconds about 37% of
  // the gap is left.
  releaseK_ = 1 - std::exp(-1 / (std::max(release, 1e-4f) * static_cast<float>(rate)));
  delayed_.assign(static_cast<size_t>(delay_) * 2, 0.0f);
  // The window of the running minimum holds delay_ + 1 frames.
  needValue_.assign(static_cast<size_t>(box_) + 1, 1.0f);
  // One slot more than the window, because Process adds the new frame before it drops the expired
  // one.
  needIndex_.assign(static_cast<size_t>(box_) + 1, 0);
  minima_.assign(static_cast<size_t>(box_), 1.0f);
  // The sum of box_ minima that all start at 1, so the average begins at full gain.
  minimaSum_ = box_;
}

// Why it never overshoots: the gain at frame n is at most the box average of the minima
// m[n - box + 1 .. n], and each of those minima covers the need of frame n - delay (the frame
// leaving the delay line), so every term, and so the average, is at most what that frame needs.
// The release only climbs towards the average, never above it.
void PeakLimiter::Process(float* stereo, size_t frames) {
  const size_t cap = needValue_.size();
  const auto box = static_cast<size_t>(box_);
  for (size_t f = 0; f < frames; ++f) {
    float* s = stereo + 2 * f;
    const float peak = std::max(std::abs(s[0]), std::abs(s[1]));
    const float need = peak > ceiling_ ? ceiling_ / peak : 1.0f;
    // The running minimum of the need over the last delay_ + 1 frames.
    while (count_ > 0 && needValue_[(head_ + count_ - 1) % cap] >= need) --count_;
    needValue_[(head_ + count_) % cap] = need;
    needIndex_[(head_ + count_) % cap] = frame_;
    ++count_;
    while (needIndex_[head_] < frame_ - delay_) {
      head_ = (head_ + 1) % cap;
      --count_;
    }
    // The queue's values rise from head to tail, so the head is the window's minimum.
    const float least = needValue_[head_];
    const size_t slot = static_cast<size_t>(frame_) % box;
    minimaSum_ += static_cast<double>(least) - static_cast<double>(minima_[slot]);
    minima_[slot] = least;
    const float target = std::min(1.0f, static_cast<float>(minimaSum_ / static_cast<double>(box)));
    // Falls to the target at once, as the box average already makes the fall gradual; only the
    // climb is slowed.
    gain_ = target < gain_ ? target : gain_ + (target - gain_) * releaseK_;
    least_ = std::min(least_, gain_);
    // Out goes the frame that came in delay_ frames ago.
    const size_t in = static_cast<size_t>(frame_ % delay_);
    // Read before the new frame overwrites the slot, which holds the frame from delay_ frames ago.
    const float l = delayed_[2 * in], r = delayed_[2 * in + 1];
    delayed_[2 * in] = s[0];
    delayed_[2 * in + 1] = s[1];
    s[0] = std::clamp(l * gain_, -ceiling_, ceiling_);
    s[1] = std::clamp(r * gain_, -ceiling_, ceiling_);
    ++frame_;
  }
}

MixBus::MixBus(MixBusDef def)
    : def_(def),
      limiter_(std::clamp(def.sampleRate, 8000, 192000), def.ceiling) {
  // The limiter is built before this body runs, so the same clamp of the rate stands in its
  // initializer too.
  def_.sampleRate = std::clamp(def_.sampleRate, 8000, 192000);
  def_.voices = std::clamp(def_.voices, 1, 64);
  def_.makeup = std::clamp(def_.makeup, 0.0f, 16.0f);
  voices_.resize(static_cast<size_t>(def_.voices));
  // The change per frame: 0.08 s at 44100 Hz takes 3528 frames from 0 to 1, and a smaller change
  // takes proportionally less.
  glideStep_ = 1 / (std::max(def_.glide, 1e-3f) * static_cast<float>(def_.sampleRate));
  // A second-order Butterworth high-pass (the bilinear transform's coefficients).
  if (def_.highPass > 0) {
    // The cutoff stays below half the sample rate, the highest frequency the filter can represent.
    const double w = 2 * 3.14159265358979323846 * std::min<double>(def_.highPass, 0.45 * def_.sampleRate) / def_.sampleRate;
    const double cw = std::cos(w), alpha = std::sin(w) / (2 * std::sqrt(0.5));
    const double a0 = 1 + alpha;
    Biquad q;
    q.b0 = static_cast<float>((1 + cw) / 2 / a0);
    q.b1 = static_cast<float>(-(1 + cw) / a0);
    q.b2 = q.b0;
    q.a1 = static_cast<float>(-2 * cw / a0);
    q.a2 = static_cast<float>((1 - alpha) / a0);
    highLeft_ = highRight_ = q;
  }
}

void MixBus::Load(int32_t sound, const SoundData& data) {
  if (sound < 0) return;
  if (static_cast<size_t>(sound) >= clips_.size()) clips_.resize(static_cast<size_t>(sound) + 1);
  Clip& c = clips_[static_cast<size_t>(sound)];
  c.samples.resize(data.pcm.size());
  for (size_t i = 0; i < data.pcm.size(); ++i) c.samples[i] = static_cast<float>(data.pcm[i]) / 32768.0f;
  // A 22050 Hz clip on a 44100 Hz bus advances 0.5 source frames per output frame.
  c.rate = static_cast<double>(std::max(data.sampleRate, 1)) / def_.sampleRate;
}

// Null for a negative, unknown or empty sound, so callers that get a clip may read its first
// sample.
const MixBus::Clip* MixBus::ClipOf(int32_t sound) const {
  if (sound < 0 || static_cast<size_t>(sound) >= clips_.size()) return nullptr;
  const Clip& c = clips_[static_cast<size_t>(sound)];
  return c.samples.empty() ? nullptr : &c;
}

void MixBus::Start(int32_t voice, int32_t sound, const VoiceParams& p) {
  if (voice < 0 || static_cast<size_t>(voice) >= voices_.size()) return;
  Voice& v = voices_[static_cast<size_t>(voice)];
  // Cleared before the lookup, so starting an unknown sound silences the voice.
  v = Voice{};
  const Clip* c = ClipOf(sound);
  if (!c) return;
  v.sound = sound;
  v.step = c->rate * std::clamp(static_cast<double>(p.pitch), 0.25, 4.0);
  // Equal power across the stereo field: the middle is heard at -3 dB on each side.
  const float angle = (std::clamp(p.pan, -1.0f, 1.0f) + 1) * 0.25f * 3.14159265f;
  const float gain = std::clamp(p.gain, 0.0f, 1.0f);
  v.left = gain * std::cos(angle);
  v.right = gain * std::sin(angle);
}

void MixBus::Stop(int32_t voice) {
  if (voice >= 0 && static_cast<size_t>(voice) < voices_.size()) voices_[static_cast<size_t>(voice)] = Voice{};
}

void MixBus::PlayLoop(Loop& loop, int32_t sound, float gain) {
  // Set before the early return below, so repeating the current sound only glides it to the new
  // level.
  loop.target = std::clamp(gain, 0.0f, 1.0f);
  if (!ClipOf(sound)) sound = -1;
  if (sound == loop.sound) return;
  loop.sound = sound;
  loop.pos = 0;
  loop.gain = loop.target;  // a new loop starts at its level
  loop.held = paused_;
}

void MixBus::Music(int32_t sound, float gain) { PlayLoop(music_, sound, gain); }
void MixBus::Bed(int32_t sound, float gain) {
  const int32_t was = bed_.sound;
  PlayLoop(bed_, sound, gain);
  // A bed as long as the music plays in time with it.
  const Clip* bed = ClipOf(bed_.sound);
  // Positions are aligned only when the bed's sound changes, so Music has to be called first;
  // music started later does not move the bed.
  const Clip* music = ClipOf(music_.sound);
  if (bed_.sound != was && bed && music && bed->samples.size() == music->samples.size()) bed_.pos = music_.pos;
}
void MixBus::SetMaster(float gain) { master_ = std::clamp(gain, 0.0f, 1.0f); }

void MixBus::SetPaused(bool paused) {
  // Without this return, a repeated pause would also hold the voices started during it.
  if (paused == paused_) return;
  paused_ = paused;
  for (Voice& v : voices_) v.held = paused && v.sound >= 0;
  music_.held = bed_.held = paused;
}

int32_t MixBus::Sounding() const {
  int32_t n = 0;
  for (const Voice& v : voices_) n += v.sound >= 0;
  return n;
}

void MixBus::AddLoop(Loop& loop, float* stereo, size_t frames) {
  const Clip* c = ClipOf(loop.sound);
  if (!c || loop.held) return;
  const auto size = static_cast<double>(c->samples.size());
  const float centre = 0.70710678f;
  for (size_t f = 0; f < frames; ++f) {
    if (loop.gain != loop.target)
      loop.gain = loop.gain < loop.target ? std::min(loop.target, loop.gain + glideStep_) : std::max(loop.target, loop.gain - glideStep_);
    const auto i = static_cast<size_t>(loop.pos);
    const float t = static_cast<float>(loop.pos - static_cast<double>(i));
    // The last sample blends into the first, which keeps the loop's seam continuous.
    const float a = c->samples[i], b = c->samples[i + 1 < c->samples.size() ? i + 1 : 0];
    const float x = (a + (b - a) * t) * loop.gain * centre;
    stereo[2 * f] += x;
    stereo[2 * f + 1] += x;
    loop.pos += c->rate;
    // The remainder, not one subtraction, because a step can be longer than a very short clip.
    if (loop.pos >= size) loop.pos = std::fmod(loop.pos, size);
  }
}

void MixBus::Render(float* stereo, size_t frames) {
  std::fill(stereo, stereo + 2 * frames, 0.0f);
  for (Voice& v : voices_) {
    const Clip* c = ClipOf(v.sound);
    if (!c || v.held) continue;
    const size_t n = c->samples.size();
    for (size_t f = 0; f < frames; ++f) {
      const auto i = static_cast<size_t>(v.pos);
      // Checked before reading, so a voice that ends exactly with a block is freed, and still
      // counted by Sounding, until the next Render.
      if (i >= n) {
        v = Voice{};
        break;
      }
      const float t = static_cast<float>(v.pos - static_cast<double>(i));
      const float a = c->samples[i], b = i + 1 < n ? c->samples[i + 1] : 0.0f;
      const float x = a + (b - a) * t;
      stereo[2 * f] += x * v.left;
      stereo[2 * f + 1] += x * v.right;
      v.pos += v.step;
    }
  }
  AddLoop(music_, stereo, frames);
  AddLoop(bed_, stereo, frames);
  const float gain = master_ * def_.makeup;
  const bool high = def_.highPass > 0;
  for (size_t f = 0; f < frames; ++f) {
    float l = stereo[2 * f] * gain, r = stereo[2 * f + 1] * gain;
    if (high) {
      l = highLeft_.Run(l);
      r = highRight_.Run(r);
    }
    stereo[2 * f] = l;
    stereo[2 * f + 1] = r;
  }
  // Runs on silent blocks too, which lets the delayed tail come out.
  limiter_.Process(stereo, frames);
}

void MixBus::Render(int16_t* stereo, size_t frames) {
  scratch_.resize(2 * frames);
  Render(scratch_.data(), frames);
  for (size_t i = 0; i < 2 * frames; ++i) {
    // Scaling by 32767 keeps both ends within int16_t: -1 becomes -32767.
    const double v = static_cast<double>(std::clamp(scratch_[i], -1.0f, 1.0f) * 32767.0f);
    stereo[i] = static_cast<int16_t>(v + (v >= 0 ? 0.5 : -0.5));  // half away from zero, as lround
  }
}

}  // namespace engine
