#pragma once
// A navigation agent: where a unit wants to go, how fast, and when it counts as arrived. The
// navigation service moves agents over the level's walkable area each frame.
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/TypeInfo.h"

namespace engine {

class NavMeshAgent : public Component {
 public:
  float speed = 3.5f;             ///< world units per second [>= 0]
  float stoppingDistance = 0;     ///< stops this close to the destination [>= 0]
  float radius = 0.5f;            ///< keeps this far from other agents [>= 0]
  float angularSpeed = 720;       ///< degrees per second when turning to face its way
  Vec3 destination{0, 0, 0};
  bool hasPath = false;           ///< a destination was set and not yet reached or cleared
  Vec3 velocity{0, 0, 0};         ///< world units per second in the last step

  static void Describe(TypeBuilder<NavMeshAgent>& t);
  void SetDestination(Vec3 target);
  void ResetPath();
  float RemainingDistance() const;
};

}  // namespace engine
