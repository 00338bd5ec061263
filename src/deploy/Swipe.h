#pragma once
// Swipe logging: remembers where the finger went down and came up, and logs the difference.
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/TypeInfo.h"

namespace game {

class Swipe : public engine::Component {
 public:
  engine::Vec2 startPos{0, 0};  ///< screen pixels at the last press
  engine::Vec2 endPos{0, 0};    ///< screen pixels at the last release

  static void Describe(engine::TypeBuilder<Swipe>& t);
  void Update() override;
  /// The last completed swipe in screen pixels, z = 0.
  engine::Vec3 GetSwipeDirection() const;
  /// "(120.00, -35.50, 0.00)": two decimals, a point, comma and space between.
  static std::string FormatVector(engine::Vec3 v);
};

}  // namespace game
