/*
 * Awake settles the animation controller once, and Update then refreshes closestTarget and copies
 * the outcome into PlayerForce. HitTheTarget strikes the stored winner, so a blow depends on the
 * latest Update and not on a new query.
 */
#include "ranged/PlayerTargetRange.h"

#include "combat/PlayerForce.h"
#include "platform/Engine.h"
#include "combat/MeleeBlow.h"
#include "ranged/SensorSupport.h"

namespace game {

void PlayerTargetRange::Describe(engine::TypeBuilder<PlayerTargetRange>& t) {
  t.Field("range", &PlayerTargetRange::range)
      .Field("animator1", &PlayerTargetRange::animator1)
      .Field("animator2", &PlayerTargetRange::animator2)
      .Field("animator3", &PlayerTargetRange::animator3)
      .Field("animator4", &PlayerTargetRange::animator4)
      .Field("keepRealAnimator", &PlayerTargetRange::keepRealAnimator)
      .Field("closestTarget", &PlayerTargetRange::closestTarget)
      .Op("HitTheTarget", &PlayerTargetRange::HitTheTarget);
}

void PlayerTargetRange::Awake() {
  if (keepRealAnimator) return;
  const engine::ControllerAsset* choices[] = {&animator1, &animator2, &animator3, &animator4};
  // The number drawn indexes choices directly, so its bounds and the array have to change
  // together.
  const int32_t pick = engine::Engine::Current().GetRandom().Range(0, 4);
  if (auto* anim = Owner().GetComponent<engine::Animator>()) anim->SetController(*choices[pick]);
}

void PlayerTargetRange::Update() {
  closestTarget = QueryClosest(PlayerTargets(), Owner(), range);
  engine::GameObject* target = closestTarget.Get();
  if (auto* unit = Owner().GetComponent<PlayerForce>()) {
    // CanAttack is written on every frame and drops as soon as nothing is in reach, whereas enemy
    // keeps its last value until another target is found.
    unit->CanAttack = target != nullptr;
    if (target) unit->enemy = target;
  }
  if (target) FaceTarget(&Owner(), *target);
}

void PlayerTargetRange::HitTheTarget() { PlayerBlow(closestTarget, kBlow); }

}  // namespace game
