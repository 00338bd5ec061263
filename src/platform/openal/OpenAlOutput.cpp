#include "platform/openal/OpenAlOutput.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <mutex>
#include <vector>

#include "platform/MixBus.h"

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#endif

namespace engine {

namespace {

// The game mixes for itself (MixBus: voices, loops, high-pass, limiter) and OpenAL only plays
// the result: one streaming source fed with short buffers. On the desktop a thread of its own keeps
// the queue full; the page has no threads and tops the queue up on every frame (Pump).
class OpenAlOutput : public AudioOutput {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kChunk = 1024;  // frames per buffer: 23 ms
#ifdef __EMSCRIPTEN__
  static constexpr int kBuffers = 6;  // a page's frames come every 16 ms, or later when it is busy
#else
  static constexpr int kBuffers = 4;
#endif

  OpenAlOutput(ALCdevice* device, ALCcontext* context, int voices)
      : device_(device), context_(context), bus_(BusDef(voices)), chunk_(2 * kChunk) {
    alGenSources(1, &source_);
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alDistanceModel(AL_NONE);  // the mix is made already
    alGenBuffers(kBuffers, buffers_);
    for (ALuint b : buffers_) Fill(b);
    alSourceQueueBuffers(source_, kBuffers, buffers_);
    alSourcePlay(source_);
#ifndef __EMSCRIPTEN__
    feeder_ = std::thread([this] { Feed(); });
#endif
  }
  ~OpenAlOutput() override {
#ifndef __EMSCRIPTEN__
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    feeder_.join();
#endif
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteSources(1, &source_);
    alDeleteBuffers(kBuffers, buffers_);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
  }
  OpenAlOutput(const OpenAlOutput&) = delete;
  OpenAlOutput& operator=(const OpenAlOutput&) = delete;

  std::string_view Name() const override { return "openal"; }

  void Load(int32_t sound, const SoundData& data) override {
    const std::lock_guard lock(mutex_);
    bus_.Load(sound, data);
  }
  void Start(int32_t voice, int32_t sound, const VoiceParams& p) override {
    const std::lock_guard lock(mutex_);
    bus_.Start(voice, sound, p);
  }
  void Stop(int32_t voice) override {
    const std::lock_guard lock(mutex_);
    bus_.Stop(voice);
  }
  void Music(int32_t sound, float gain) override {
    const std::lock_guard lock(mutex_);
    bus_.Music(sound, gain);
  }
  void Bed(int32_t sound, float gain) override {
    const std::lock_guard lock(mutex_);
    bus_.Bed(sound, gain);
  }
  void SetMaster(float gain) override {
    const std::lock_guard lock(mutex_);
    bus_.SetMaster(gain);
  }
  void SetPaused(bool paused) override {
    const std::lock_guard lock(mutex_);
    bus_.SetPaused(paused);
  }
  void Pump() override {
#ifdef __EMSCRIPTEN__
    TopUp();
#endif
  }

 private:
  static MixBusDef BusDef(int voices) {
    MixBusDef d;
    d.sampleRate = kRate;
    d.voices = voices;
    return d;
  }
  // Renders the next chunk into `buffer` (the bus's lock held by the caller or not needed yet).
  void Fill(ALuint buffer) {
    bus_.Render(chunk_.data(), kChunk);
    alBufferData(buffer, AL_FORMAT_STEREO16, chunk_.data(), static_cast<ALsizei>(chunk_.size() * sizeof(int16_t)), kRate);
  }
  // Refills every buffer the source has played, and restarts a source that ran dry.
  void TopUp() {
    ALint done = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &done);
    for (ALint i = 0; i < done; ++i) {
      ALuint b = 0;
      alSourceUnqueueBuffers(source_, 1, &b);
      {
        const std::lock_guard lock(mutex_);
        bus_.Render(chunk_.data(), kChunk);
      }
      alBufferData(b, AL_FORMAT_STEREO16, chunk_.data(), static_cast<ALsizei>(chunk_.size() * sizeof(int16_t)), kRate);
      alSourceQueueBuffers(source_, 1, &b);
    }
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(source_);
  }
#ifndef __EMSCRIPTEN__
  void Feed() {
    for (;;) {
      {
        const std::lock_guard lock(mutex_);
        if (stop_) return;
      }
      TopUp();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::thread feeder_;
  bool stop_ = false;
#endif

  ALCdevice* device_;
  ALCcontext* context_;
  std::mutex mutex_;  // over the bus: the game's calls and the feeder's renders
  MixBus bus_;
  std::vector<int16_t> chunk_;
  ALuint source_ = 0;
  ALuint buffers_[kBuffers] = {};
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
