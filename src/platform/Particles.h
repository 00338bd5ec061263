#pragma once
// A particle effect: cloned from a template, it plays for its duration and, when asked to, its
// object destroys itself at the end. The renderer draws its particles from time and seed.
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/TypeInfo.h"

namespace engine {

class ParticleSystem : public Component {
 public:
  float duration = 1;           ///< seconds of one play [> 0]
  bool playOnAwake = true;
  bool destroyOnEnd = true;     ///< the effect's object goes when a play ends
  Color color{1, 1, 1, 1};
  int32_t count = 12;           ///< particles drawn per play
  float size = 0.2f;
  float spread = 1;             ///< how far particles fly in one play
  bool isPlaying = false;
  float time = 0;               ///< seconds into the current play

  static void Describe(TypeBuilder<ParticleSystem>& t);
  void Awake() override;
  void Update() override;
  void Play();
  void Stop();
  /// Removes the particles alive now (they come back with the next play).
  void Clear();
  /// Sets the play head (0 rewinds).
  void SetTime(float seconds) { time = seconds; }
  int32_t plays = 0;  ///< how many times the effect started
};

}  // namespace engine
