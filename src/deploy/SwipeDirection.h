#pragma once
// An empty placeholder for swipe directions; scenes may carry it, it does nothing.
#include "platform/Component.h"
#include "platform/TypeInfo.h"

namespace game {

class SwipeDirection : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<SwipeDirection>&) {}
};

}  // namespace game
