#pragma once
// Ends its scene object a fixed time after the object's first frame: the finite life of effects
// and of projectiles that hit nothing.
#include "platform/Component.h"
#include "platform/TypeInfo.h"

namespace game {

class DestroyObject : public engine::Component {
 public:
  float DestroyTimeDelay = 2;  ///< seconds of game time from the first frame [>= 0]

  static void Describe(engine::TypeBuilder<DestroyObject>& t);
  void Start() override;
};

}  // namespace game
