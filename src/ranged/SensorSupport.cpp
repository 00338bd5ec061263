/*
 * Each shooting step stores the query's winner in the caller's reference, then either turns the
 * sensor towards it by tween or clears two animation flags.
 */
#include "ranged/SensorSupport.h"

#include "battle/ClosestTarget.h"
#include "platform/Animation.h"
#include "platform/Engine.h"
#include "platform/Tween.h"

namespace game {

engine::GameObject* QueryClosest(const TargetRegistry* registry, const engine::GameObject& sensor, float range) {
  if (!registry) return nullptr;
  return registry->Closest(sensor.Position(), range);
}

void FaceTarget(engine::GameObject* turned, const engine::GameObject& target) {
  if (!turned) return;
  // The target's position is taken at this call, so following a moving one needs repeated calls.
  engine::Engine::Current().GetTweens().LookAt(*turned, target.Position(), kSensorTurnSeconds);
}

void ShootingSensorStep(const TargetRegistry* registry, engine::GameObject& sensor, float range,
                        engine::Ref<engine::GameObject>& closestTarget) {
  closestTarget = QueryClosest(registry, sensor, range);
  if (engine::GameObject* target = closestTarget.Get()) {
    FaceTarget(&sensor, *target);
  } else if (auto* anim = sensor.GetComponent<engine::Animator>()) {
    // Reached only without a target; otherwise both flags stay as they were.
    anim->SetBool("attack", false);
    anim->SetBool("run", false);
  }
}

}  // namespace game
