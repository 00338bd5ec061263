#pragma once
// What the battle manager asks of a troop's record: whether it is still in play (a standing
// troop sees a cleared field in its own frame), and at the end of a won battle the rider whose
// animation plays the troop's poses when it rides. The troop record carries it; the manager
// knows no record type.
#include "platform/GameObject.h"

namespace game {

class MountedUnit {
 public:
  /// The rider's object; nullptr on foot.
  virtual engine::GameObject* Rider() const = 0;
  /// The record as the component it is.
  virtual const engine::Component& Record() const = 0;

 protected:
  ~MountedUnit() = default;
};

}  // namespace game
