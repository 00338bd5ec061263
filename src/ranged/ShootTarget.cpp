#include "ranged/ShootTarget.h"

#include "platform/Animation.h"
#include "ranged/SensorSupport.h"

namespace game {

void ShootTarget::Describe(engine::TypeBuilder<ShootTarget>& t) {
  t.Field("range", &ShootTarget::range).Field("closestTarget", &ShootTarget::closestTarget);
}

void ShootTarget::Update() {
  closestTarget = QueryClosest(PlayerTargets(), Owner(), range);
  if (engine::GameObject* target = closestTarget.Get()) {
    FaceTarget(&Owner(), *target);
  } else if (auto* anim = Owner().GetComponent<engine::Animator>()) {
    anim->SetBool("attack", false);
    anim->SetBool("run", false);
  }
}

}  // namespace game
