#pragma once
// Holds the UI particle effect that upgrade entries play after a purchase.
#include "platform/Component.h"
#include "platform/Particles.h"
#include "platform/TypeInfo.h"

namespace game {

class UIparticleHandler : public engine::Component {
 public:
  engine::Ref<engine::ParticleSystem> UIParticle;
  static void Describe(engine::TypeBuilder<UIparticleHandler>& t);
};

}  // namespace game
