#pragma once
// Pushes a rigid body for 3 s when the key A goes down: a continuous force of strength `force`
// whose direction is turned `angle` degrees from world +Z towards world +Y. A press during a
// push is ignored.
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Physics.h"
#include "platform/TypeInfo.h"

namespace game {

class AddForceAtAngle : public engine::Component {
 public:
  engine::Ref<engine::Rigidbody> rb;  ///< the body that is pushed
  float force = 10;                   ///< strength of the push
  float angle = 45;                   ///< degrees from world +Z towards world +Y
  bool Isforce = false;               ///< a push is running

  static constexpr float kPushSeconds = 3;

  static void Describe(engine::TypeBuilder<AddForceAtAngle>& t);
  void Update() override;
  /// Ends the running push 3 s from now.
  void AddForce();
  /// The force of one frame of the push, in world axes.
  engine::Vec3 PushForce() const;
};

}  // namespace game
