#pragma once
// Removes its scene object with a death effect as soon as the hit points beside it reach 0: the
// way a worn-out hurdle (which no registry lists) leaves the battle. It counts 0 as worn out,
// where HealthSystem still counts 0 as alive, so it removes without paying cash.
#include "platform/Component.h"
#include "platform/TypeInfo.h"

namespace game {

class DestroyGo : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<DestroyGo>& t);
  void Update() override;
};

}  // namespace game
