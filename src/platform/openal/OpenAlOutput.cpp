#include "platform/openal/OpenAlOutput.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <vector>

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace engine {

namespace {

class OpenAlOutput : public AudioOutput {
 public:
  OpenAlOutput(ALCdevice* device, ALCcontext* context, int voices) : device_(device), context_(context) {
    sources_.resize(static_cast<size_t>(voices));
    alGenSources(static_cast<ALsizei>(sources_.size()), sources_.data());
    alGenSources(1, &music_);
    for (ALuint s : sources_) alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcei(music_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcei(music_, AL_LOOPING, AL_TRUE);
    alDistanceModel(AL_NONE);  // the mixer sets every level itself
  }
  ~OpenAlOutput() override {
    alSourceStopv(static_cast<ALsizei>(sources_.size()), sources_.data());
    alSourceStop(music_);
    alDeleteSources(static_cast<ALsizei>(sources_.size()), sources_.data());
    alDeleteSources(1, &music_);
    if (!buffers_.empty()) alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
  }
  OpenAlOutput(const OpenAlOutput&) = delete;
  OpenAlOutput& operator=(const OpenAlOutput&) = delete;

  std::string_view Name() const override { return "openal"; }

  void Load(int32_t sound, const SoundData& data) override {
    if (sound < 0) return;
    if (static_cast<size_t>(sound) >= buffers_.size()) {
      const size_t old = buffers_.size();
      buffers_.resize(static_cast<size_t>(sound) + 1, 0);
      alGenBuffers(static_cast<ALsizei>(buffers_.size() - old), buffers_.data() + old);
    }
    alBufferData(buffers_[static_cast<size_t>(sound)], AL_FORMAT_MONO16, data.pcm.data(),
                 static_cast<ALsizei>(data.pcm.size() * sizeof(int16_t)), data.sampleRate);
  }

  void Start(int32_t voice, int32_t sound, const VoiceParams& p) override {
    if (voice < 0 || static_cast<size_t>(voice) >= sources_.size() || sound < 0 ||
        static_cast<size_t>(sound) >= buffers_.size())
      return;
    const ALuint s = sources_[static_cast<size_t>(voice)];
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(buffers_[static_cast<size_t>(sound)]));
    alSourcef(s, AL_GAIN, p.gain);
    alSourcef(s, AL_PITCH, std::clamp(p.pitch, 0.25f, 4.0f));
    // Around the listener on a half circle in front: -1 hard left, 1 hard right.
    const float pan = std::clamp(p.pan, -1.0f, 1.0f);
    alSource3f(s, AL_POSITION, pan, 0, -std::sqrt(1 - pan * pan));
    alSourcePlay(s);
  }

  void Stop(int32_t voice) override {
    if (voice >= 0 && static_cast<size_t>(voice) < sources_.size()) alSourceStop(sources_[static_cast<size_t>(voice)]);
  }

  void Music(int32_t sound, float gain) override {
    alSourcef(music_, AL_GAIN, std::clamp(gain, 0.0f, 1.0f));
    if (sound == musicSound_) return;
    musicSound_ = sound;
    alSourceStop(music_);
    if (sound < 0 || static_cast<size_t>(sound) >= buffers_.size()) return;
    alSourcei(music_, AL_BUFFER, static_cast<ALint>(buffers_[static_cast<size_t>(sound)]));
    alSourcePlay(music_);
    if (paused_) alSourcePause(music_);
  }

  void SetMaster(float gain) override { alListenerf(AL_GAIN, std::clamp(gain, 0.0f, 1.0f)); }

  void SetPaused(bool paused) override {
    if (paused == paused_) return;
    paused_ = paused;
    std::vector<ALuint> all = sources_;
    all.push_back(music_);
    for (ALuint s : all) {
      ALint state = 0;
      alGetSourcei(s, AL_SOURCE_STATE, &state);
      if (paused && state == AL_PLAYING) alSourcePause(s);
      if (!paused && state == AL_PAUSED) alSourcePlay(s);
    }
  }

 private:
  ALCdevice* device_;
  ALCcontext* context_;
  std::vector<ALuint> sources_;
  std::vector<ALuint> buffers_;
  ALuint music_ = 0;
  int32_t musicSound_ = -1;
  bool paused_ = false;
};

#ifndef __EMSCRIPTEN__
/// Standard error goes to /dev/null while it lives, and comes back as it was when it goes. The
/// system's sound library below OpenAL Soft prints its own lines there while the backends are
/// probed (on Linux, ALSA's "cannot find card" and the like), and no variable of OpenAL Soft's
/// reaches them. If /dev/null cannot be opened, nothing is muted.
class MutedStderr {
 public:
  MutedStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) muted_ = dup2(null, STDERR_FILENO) >= 0;
    if (null >= 0) close(null);
  }
  ~MutedStderr() {
    std::fflush(stderr);
    if (muted_) dup2(saved_, STDERR_FILENO);
    if (saved_ >= 0) close(saved_);
  }
  MutedStderr(const MutedStderr&) = delete;
  MutedStderr& operator=(const MutedStderr&) = delete;

 private:
  int saved_ = -1;
  bool muted_ = false;
};
#endif

ALCdevice* OpenDefaultDevice() {
#ifndef __EMSCRIPTEN__
  // OpenAL Soft reports every backend it tries; a machine without sound says so in our one line.
  // Whoever set ALSOFT_LOGLEVEL wants to see what the sound libraries say, so nothing is muted.
  if (const char* level = std::getenv("ALSOFT_LOGLEVEL"); level && *level) return alcOpenDevice(nullptr);
  setenv("ALSOFT_LOGLEVEL", "0", 0);
  const MutedStderr quiet;
#endif
  return alcOpenDevice(nullptr);
}

}  // namespace

std::unique_ptr<AudioOutput> OpenOpenAlOutput(int voices, std::string& error) {
  ALCdevice* device = OpenDefaultDevice();
  if (!device) {
    error = "no audio device opened";
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    error = "the audio device refused a context";
    return nullptr;
  }
  auto out = std::make_unique<OpenAlOutput>(device, context, std::clamp(voices, 1, 64));
  if (alGetError() != AL_NO_ERROR) {
    error = "the audio device has too few voices";
    return nullptr;
  }
  return out;
}

}  // namespace engine
