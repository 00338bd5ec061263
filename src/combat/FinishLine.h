#pragma once
// A line across the battlefield that tells the log when an enemy crosses it. The loss itself is
// decided at the breakable obstacle.
#include "platform/Component.h"
#include "platform/TypeInfo.h"

namespace game {

class FinishLine : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<FinishLine>&) {}
  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
