#pragma once
// A unit drawn from its own model inside a UI element: the renderer draws the object named here
// (a template or any object with looks) in the element's rectangle, seen from the front and a
// little from the side and above, framed to fill it. The object is only read, never cloned.
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/TypeInfo.h"

namespace game {

class UnitPicture : public engine::Component {
 public:
  engine::Ref<engine::GameObject> unit;  ///< what is drawn; none draws nothing
  float yaw = 35;    ///< degrees the view turns from straight in front of the unit towards its left side
  float pitch = 12;  ///< degrees the view looks down on it [-80, 80]

  static void Describe(engine::TypeBuilder<UnitPicture>& t);
};

}  // namespace game
