#pragma once
// Game time for components: seconds since launch, the previous frame's duration, frames run.
// The engine hands each frame's clock down here as the frame begins (and its own clock when it
// starts or the one of the engine before it when it ends); the queries read what they were handed.
#include <cstdint>

namespace engine {

struct FrameClock {
  double now = 0;        ///< seconds of game time
  float deltaTime = 0;   ///< the frame's duration, seconds
  int64_t frameCount = 0;
};

struct Time {
  static float Now() { return static_cast<float>(clock_.now); }
  static double NowPrecise() { return clock_.now; }
  static float DeltaTime() { return clock_.deltaTime; }
  static int64_t FrameCount() { return clock_.frameCount; }

  /// Called by the engine only.
  static void Hand(const FrameClock& clock) { clock_ = clock; }

 private:
  static inline FrameClock clock_;
};

}  // namespace engine
