#pragma once
// Sits on every hurdle the player places: an enemy that walks into it takes the hurdle as its
// target, so walls hold the army up while the enemies beat them down.
#include "platform/Component.h"
#include "platform/TypeInfo.h"

namespace game {

class hurdlesDetector : public engine::Component {
 public:
  static constexpr float kTurnSeconds = 0.2f;
  static void Describe(engine::TypeBuilder<hurdlesDetector>&) {}
  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
