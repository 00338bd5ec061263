/*
 * Turns play requests into voice starts on an output and keeps the levels of the two loops. Play
 * checks the request, picks a voice, varies pitch and level and records when the sound will end;
 * Update later compares those end times with the caller's clock to free voices and lift ducking.
 * Changes to music, bed, swell, ducking or the switches meet in ApplyMusic, which sends both loops
 * again. Play, Update and BusyVoices must therefore share one clock.
 */
#include "platform/Audio.h"

#include <algorithm>
#include <cmath>

namespace engine {

void NullAudioOutput::Load(int32_t, const SoundData&) { ++loaded; }
void NullAudioOutput::Start(int32_t, int32_t, const VoiceParams&) { ++starts; }
void NullAudioOutput::Stop(int32_t) { ++stops; }
void NullAudioOutput::Music(int32_t sound, float gain) {
  music = sound;
  musicGain = gain;
}
void NullAudioOutput::Bed(int32_t sound, float gain) {
  bed = sound;
  bedGain = gain;
}

// Without an output the mixer gets a silent one, so output_ is never null. A zero seed becomes 1
// because the shift-and-xor generator would stay at zero forever.
AudioMixer::AudioMixer(std::unique_ptr<AudioOutput> output, MixerDef def)
    : def_(def), output_(output ? std::move(output) : std::make_unique<NullAudioOutput>()), rng_(def.seed ? def.seed : 1) {
  def_.voices = std::clamp(def_.voices, 1, 64);
  def_.startsPerWindow = std::max(def_.startsPerWindow, 1);
  voices_.resize(static_cast<size_t>(def_.voices));
}

// The id is the index in sounds_, so entries must keep their places. Null data becomes an empty
// sound of zero length, which lets later code read data unchecked.
int32_t AudioMixer::Add(SoundSpec spec, std::shared_ptr<const SoundData> data) {
  const auto id = static_cast<int32_t>(sounds_.size());
  if (!data) data = std::make_shared<const SoundData>();
  output_->Load(id, *data);
  sounds_.push_back(Sound{std::move(spec), std::move(data), {}});
  return id;
}

int32_t AudioMixer::Find(std::string_view name) const {
  for (size_t i = 0; i < sounds_.size(); ++i)
    if (sounds_[i].spec.name == name) return static_cast<int32_t>(i);
  return -1;
}

// A 32-bit xorshift step. Its top 24 bits divided by 2^23 give [0, 2), so subtracting 1 gives [-1,
// 1); a shifted value of 2^22 yields -0.5.
float AudioMixer::NextVariation() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 23) - 1.0f;
}

bool AudioMixer::Play(int32_t sound, double now, float gain, float pan) {
  if (!soundOn_ || sound < 0 || sound >= SoundCount()) return false;
  Sound& s = sounds_[static_cast<size_t>(sound)];
  if (paused_ && !s.spec.heardInPause) return false;
  // The rate limit: the start that many starts ago must lie a whole window back (a hair's
  // tolerance: frame times summed in floating point land a whole window back a little short).
  if (static_cast<int32_t>(s.recent.size()) >= def_.startsPerWindow && now - s.recent.front() < def_.window - 1e-9) {
    // With four starts per 0.1 s, starts at 0, 0.02, 0.04 and 0.06 refuse one at 0.09 but allow
    // one at 0.1.
    ++refused_;
    return false;
  }
  // A free voice, else the least important one (the oldest of those) if it matters less.
  size_t pick = voices_.size();
  for (size_t i = 0; i < voices_.size() && pick == voices_.size(); ++i)
    if (voices_[i].end <= now) pick = i;
  if (pick == voices_.size()) {
    size_t low = 0;
    for (size_t i = 1; i < voices_.size(); ++i) {
      const Voice& v = voices_[i];
      const Voice& l = voices_[low];
      if (v.priority < l.priority || (v.priority == l.priority && v.start < l.start)) low = i;
    }
    // Equal priority is refused too, so a sound never cuts off its equal: with all voices at 2, a
    // 2 is refused and a 3 takes the oldest.
    if (voices_[low].priority >= s.spec.priority) {
      ++refused_;
      return false;
    }
    output_->Stop(static_cast<int32_t>(low));
    pick = low;
  }
  // The start is recorded only once a voice is certain, so refused requests do not use up the
  // sound's rate.
  if (static_cast<int32_t>(s.recent.size()) >= def_.startsPerWindow) s.recent.erase(s.recent.begin());
  s.recent.push_back(now);

  VoiceParams p;
  p.pitch = 1;
  // Master is left out because the output applies it through SetMaster; including it here would
  // count it twice.
  float level = std::clamp(gain, 0.0f, 1.0f) * s.spec.gain * effects_;
  if (s.spec.vary) {
    p.pitch = 1 + NextVariation() * def_.pitchVariation;
    // The variation only lowers the level: with gainVariation 0.12 the factor lies between 0.88
    // and 1.
    level *= 1 - def_.gainVariation * 0.5f * (NextVariation() + 1);
  }
  p.gain = std::clamp(level, 0.0f, 1.0f);
  p.pan = std::clamp(pan, -1.0f, 1.0f);
  Voice& v = voices_[pick];
  v.sound = sound;
  v.priority = s.spec.priority;
  v.start = now;
  // A higher pitch ends sooner: 2 s of samples at pitch 1.25 hold the voice for 1.6 s.
  v.end = now + s.data->Seconds() / p.pitch;
  v.ducks = s.spec.ducksMusic;
  output_->Start(static_cast<int32_t>(pick), sound, p);
  // Ducks the music at once instead of at the caller's next Update.
  if (v.ducks) Update(now);
  return true;
}

void AudioMixer::SetMusic(int32_t sound) {
  if (sound >= SoundCount()) sound = -1;
  if (sound == music_) return;
  music_ = sound;
  ApplyMusic();
}

void AudioMixer::SetBed(int32_t sound) {
  if (sound >= SoundCount()) sound = -1;
  if (sound == bed_) return;
  bed_ = sound;
  ApplyMusic();
}

void AudioMixer::SetSwell(float swell) {
  swell = std::clamp(swell, 0.0f, 1.0f);
  if (swell == swell_) return;
  swell_ = swell;
  ApplyMusic();
}

// Recomputes ducking from the voices still playing, so overlapping stings hold the music down
// until the last one ends. The loops are sent again only when that state flips.
void AudioMixer::Update(double now) {
  bool ducked = false;
  for (Voice& v : voices_) {
    if (v.end > now) {
      ducked |= v.ducks;
      continue;
    }
    v.sound = -1;
    v.ducks = false;
  }
  if (ducked != ducked_) {
    ducked_ = ducked;
    ApplyMusic();
  }
}

void AudioMixer::ApplyMusic() {
  const bool heard = soundOn_ && musicOn_ && music_ >= 0;
  const float calm = std::clamp(def_.calmMusic, 0.0f, 1.0f);
  const float duck = ducked_ ? def_.duckGain : 1.0f;
  // The swell is the battle's: without a bed (the home screen, the end screens) the music is whole.
  const float swell = bed_ >= 0 ? calm + (1 - calm) * swell_ : 1.0f;
  // With a bed, calm 0.4 and swell 0.5 give 0.4 + 0.6 * 0.5 = 0.7 of the music volume before
  // ducking.
  output_->Music(heard ? music_ : -1, musicVolume_ * duck * swell);
  // The bed belongs to the music: music off is bed off. It keeps running at no level while calm,
  // so that it swells in time with the music.
  const bool bed = soundOn_ && musicOn_ && bed_ >= 0;
  output_->Bed(bed ? bed_ : -1, musicVolume_ * duck * swell_);
}

void AudioMixer::SetVolumes(float master, float effects, float music) {
  master = std::clamp(master, 0.0f, 1.0f);
  effects = std::clamp(effects, 0.0f, 1.0f);
  music = std::clamp(music, 0.0f, 1.0f);
  if (master != master_) output_->SetMaster(master);
  master_ = master;
  // Effects volume is read when a sound starts, so voices already playing keep their level, while
  // master and music changes reach the output here.
  effects_ = effects;
  if (music != musicVolume_) {
    musicVolume_ = music;
    ApplyMusic();
  }
}

void AudioMixer::SetSoundOn(bool on) {
  if (on == soundOn_) return;
  soundOn_ = on;
  // Resetting each voice also clears its end time, so it counts as free at once and cannot duck
  // the music when sound returns.
  if (!on)
    for (size_t i = 0; i < voices_.size(); ++i)
      if (voices_[i].sound >= 0) {
        output_->Stop(static_cast<int32_t>(i));
        voices_[i] = Voice{};
      }
  ducked_ = false;
  ApplyMusic();
}

void AudioMixer::SetMusicOn(bool on) {
  if (on == musicOn_) return;
  musicOn_ = on;
  ApplyMusic();
}

void AudioMixer::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  output_->SetPaused(paused);
}

void AudioMixer::SetOutput(std::unique_ptr<AudioOutput> output) {
  output_ = output ? std::move(output) : std::make_unique<NullAudioOutput>();
  // Loading in index order repeats the ids given by Add, and it must precede ApplyMusic, which
  // names loops by those ids.
  for (size_t i = 0; i < sounds_.size(); ++i) output_->Load(static_cast<int32_t>(i), *sounds_[i].data);
  for (Voice& v : voices_) v = Voice{};  // what played on the old output went with it
  ducked_ = false;
  output_->SetMaster(master_);
  output_->SetPaused(paused_);
  ApplyMusic();
}

// Compares end times directly, so the count is right even before Update has cleared ended voices.
int32_t AudioMixer::BusyVoices(double now) const {
  int32_t n = 0;
  for (const Voice& v : voices_) n += v.end > now;
  return n;
}

}  // namespace engine
