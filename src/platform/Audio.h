#pragma once
// The audio layer: an output that plays loaded sounds on a fixed number of voices plus one music
// loop, and the mixer that decides what is heard. The mixer holds the rules that keep a battle of
// a thousand units pleasant: a voice cap with priorities, a rate limit per sound, a small pitch and
// level variation so repeats do not drone, and the music ducked under stings. It runs on the
// clock it is given (game time in the game), so it pauses and speeds up with the battle.
//
// The null output plays nothing and needs no sound card: headless runs, tests and CI use it. The
// window and the page put an OpenAL output in its place when a device opens.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Mono 16-bit samples.
struct SoundData {
  std::vector<int16_t> pcm;
  int sampleRate = 44100;  ///< [> 0]
  double Seconds() const { return sampleRate > 0 ? static_cast<double>(pcm.size()) / sampleRate : 0; }
};

/// How one voice plays a sound.
struct VoiceParams {
  float gain = 1;   ///< [0, 1], before the master volume
  float pan = 0;    ///< -1 left, 0 centre, 1 right
  float pitch = 1;  ///< playback rate. (0, 4]
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual std::string_view Name() const = 0;
  /// Takes a sound under the id the mixer gave it (ids count up from 0).
  virtual void Load(int32_t sound, const SoundData& data) = 0;
  /// Starts `sound` on `voice` (in [0, voices)), cutting off what that voice played; it plays even
  /// while the output is paused (the mixer starts only what a pause lets through).
  virtual void Start(int32_t voice, int32_t sound, const VoiceParams& params) = 0;
  virtual void Stop(int32_t voice) = 0;
  /// The looping music: a sound id, or -1 for none. The same id again only changes the gain.
  virtual void Music(int32_t sound, float gain) = 0;
  /// A second loop under the music that swells with the fight (the same rules as Music).
  virtual void Bed(int32_t sound, float gain) = 0;
  virtual void SetMaster(float gain) = 0;
  virtual void SetPaused(bool paused) = 0;
  /// Called every frame, paused or not: an output that has no thread of its own feeds the device.
  virtual void Pump() {}
};

/// Plays nothing; remembers what it was asked, for tests.
class NullAudioOutput : public AudioOutput {
 public:
  std::string_view Name() const override { return "null"; }
  void Load(int32_t sound, const SoundData& data) override;
  void Start(int32_t voice, int32_t sound, const VoiceParams& params) override;
  void Stop(int32_t voice) override;
  void Music(int32_t sound, float gain) override;
  void Bed(int32_t sound, float gain) override;
  void SetMaster(float gain) override { master = gain; }
  void SetPaused(bool p) override { paused = p; }

  int32_t loaded = 0;
  int64_t starts = 0;
  int64_t stops = 0;
  int32_t music = -1;
  float musicGain = 0;
  int32_t bed = -1;
  float bedGain = 0;
  float master = 1;
  bool paused = false;
};

/// The mixer's rules; the defaults are the game's.
struct MixerDef {
  int32_t voices = 24;            ///< sounds heard at once. [1, 64]
  int32_t startsPerWindow = 4;    ///< starts of one sound ... [>= 1]
  double window = 0.1;            ///< ... within this many seconds. [> 0]
  float pitchVariation = 0.05f;   ///< each start plays within 1 +- this rate. [0, 0.5]
  float gainVariation = 0.12f;    ///< and within 1 - this of its level. [0, 1]
  float duckGain = 0.3f;          ///< music level under a sting. [0, 1]
  float calmMusic = 1;            ///< music level at no swell while a bed plays; it rises to 1 with the swell (SetSwell). [0, 1]
  uint32_t seed = 0x5eed;         ///< of the variations (the mixer's own; the game's random source is never drawn)
};

/// A sound as the mixer knows it.
struct SoundSpec {
  std::string name;
  int32_t priority = 0;    ///< a start may take the voice of a lower priority
  float gain = 1;          ///< its own level. [0, 1]
  bool ducksMusic = false; ///< the music steps back while it plays (stings)
  bool vary = true;        ///< pitch and level variation on each start
  bool heardInPause = false; ///< starts while the mix is paused (the controls of a pause panel)
};

class AudioMixer {
 public:
  explicit AudioMixer(std::unique_ptr<AudioOutput> output = nullptr, MixerDef def = {});

  /// Registers a sound and loads it into the output; returns its id. The samples are shared,
  /// never copied: many mixers (one per run) may hold the same rendered sounds.
  int32_t Add(SoundSpec spec, std::shared_ptr<const SoundData> data);
  /// The id of a named sound, or -1.
  int32_t Find(std::string_view name) const;
  const SoundSpec& Spec(int32_t sound) const { return sounds_.at(static_cast<size_t>(sound)).spec; }
  int32_t SoundCount() const { return static_cast<int32_t>(sounds_.size()); }

  /// Starts a sound at time `now` (seconds) with a level and a stereo position; false when it is
  /// not heard: sound off, paused (unless the sound is heard in a pause), unknown id, over its
  /// rate, or every voice busy with one as important.
  bool Play(int32_t sound, double now, float gain = 1, float pan = 0);
  /// The music loop to play (-1: none); it starts over only when it changes.
  void SetMusic(int32_t sound);
  int32_t Music() const { return music_; }
  /// The bed under the music (-1: none), heard as loud as the swell.
  void SetBed(int32_t sound);
  int32_t Bed() const { return bed_; }
  /// How hard the fight is, in [0, 1]: the bed's level, and (while there is a bed) the music's
  /// from its calm level up.
  void SetSwell(float swell);
  float Swell() const { return swell_; }
  /// Every frame, paused or not: lets the output feed its device.
  void Pump() { output_->Pump(); }
  /// Voices whose sound has ended give their place back; the music follows ducking and volumes.
  void Update(double now);

  /// Volumes in [0, 1]. Sound off silences everything; music off only the loop.
  void SetVolumes(float master, float effects, float music);
  void SetSoundOn(bool on);
  void SetMusicOn(bool on);
  bool SoundOn() const { return soundOn_; }
  void SetPaused(bool paused);
  bool Paused() const { return paused_; }

  /// Swaps the output (a real device that opened late, or back to null); every sound is loaded
  /// into the new one and the music carries on there.
  void SetOutput(std::unique_ptr<AudioOutput> output);
  AudioOutput& Output() { return *output_; }

  /// Voices busy at `now`.
  int32_t BusyVoices(double now) const;
  int32_t VoiceCount() const { return static_cast<int32_t>(voices_.size()); }
  int64_t Refused() const { return refused_; }
  /// Whether the music is ducked at the moment (a sting is playing).
  bool Ducked() const { return ducked_; }

 private:
  struct Sound {
    SoundSpec spec;
    std::shared_ptr<const SoundData> data;
    std::vector<double> recent;  // the last starts, oldest first, at most startsPerWindow
  };
  struct Voice {
    int32_t sound = -1;
    int32_t priority = 0;
    double start = 0;
    double end = -1;  // free from then on
    bool ducks = false;
  };
  float NextVariation();  // in [-1, 1]
  void ApplyMusic();

  MixerDef def_;
  std::unique_ptr<AudioOutput> output_;
  std::vector<Sound> sounds_;
  std::vector<Voice> voices_;
  uint32_t rng_;
  int32_t music_ = -1, bed_ = -1;
  float swell_ = 0;
  float master_ = 1, effects_ = 1, musicVolume_ = 1;
  bool soundOn_ = true, musicOn_ = true, paused_ = false, ducked_ = false;
  int64_t refused_ = 0;
};

}  // namespace engine
