#include "ranged/EShootTarget.h"

#include "platform/Animation.h"
#include "ranged/SensorSupport.h"

namespace game {

void EShootTarget::Describe(engine::TypeBuilder<EShootTarget>& t) {
  t.Field("range", &EShootTarget::range).Field("closestTarget", &EShootTarget::closestTarget);
}

void EShootTarget::Update() {
  closestTarget = QueryClosest(EnemyTargets(), Owner(), range);
  if (engine::GameObject* target = closestTarget.Get()) {
    FaceTarget(&Owner(), *target);
  } else if (auto* anim = Owner().GetComponent<engine::Animator>()) {
    anim->SetBool("attack", false);
    anim->SetBool("run", false);
  }
}

}  // namespace game
