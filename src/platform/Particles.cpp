#include "platform/Particles.h"

#include "platform/GameObject.h"
#include "platform/Time.h"

namespace engine {

void ParticleSystem::Describe(TypeBuilder<ParticleSystem>& t) {
  t.Field("duration", &ParticleSystem::duration)
      .Field("playOnAwake", &ParticleSystem::playOnAwake)
      .Field("destroyOnEnd", &ParticleSystem::destroyOnEnd)
      .Field("color", &ParticleSystem::color)
      .Field("count", &ParticleSystem::count)
      .Field("size", &ParticleSystem::size)
      .Field("spread", &ParticleSystem::spread)
      .Field("isPlaying", &ParticleSystem::isPlaying)
      .Field("time", &ParticleSystem::time)
      .Field("plays", &ParticleSystem::plays)
      .Op("Play", &ParticleSystem::Play)
      .Op("Stop", &ParticleSystem::Stop)
      .Op("Clear", &ParticleSystem::Clear);
}

void ParticleSystem::Awake() {
  if (playOnAwake) Play();
}

void ParticleSystem::Update() {
  if (!isPlaying) return;
  time += Time::DeltaTime();
  if (time >= duration) {
    isPlaying = false;
    if (destroyOnEnd) Destroy(&Owner());
  }
}

void ParticleSystem::Play() {
  if (isPlaying) return;
  // A play that had run to its end starts over; a stopped or rewound one goes on from its play head.
  if (time >= duration) time = 0;
  ++plays;
  isPlaying = true;
}

void ParticleSystem::Stop() { isPlaying = false; }

void ParticleSystem::Clear() {
  // Particles are drawn from the play head; clearing an effect that is not playing hides them.
  if (!isPlaying) time = duration;
}

}  // namespace engine
