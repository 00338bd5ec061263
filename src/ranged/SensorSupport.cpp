#include "ranged/SensorSupport.h"

#include "platform/Animation.h"

#include "platform/Engine.h"

namespace game {

TargetRegistry* PlayerTargets() {
  GameManager* gm = GameManager::instance.Get();
  return gm ? &gm->targetsForPlayer : nullptr;
}

TargetRegistry* EnemyTargets() {
  GameManager* gm = GameManager::instance.Get();
  return gm ? &gm->targetsForEnemy : nullptr;
}

engine::GameObject* QueryClosest(const TargetRegistry* registry, const engine::GameObject& sensor, float range) {
  if (!registry) return nullptr;
  return registry->Closest(sensor.Position(), range);
}

void FaceTarget(engine::GameObject* turned, const engine::GameObject& target) {
  if (!turned) return;
  engine::Engine::Current().GetTweens().LookAt(*turned, target.Position(), kSensorTurnSeconds);
}

void UnlistAndDestroy(TargetRegistry* registry, engine::GameObject& target) {
  if (!registry || registry->empty()) return;
  registry->Remove(&target);
  engine::Destroy(&target);
}

void ShootingSensorStep(const TargetRegistry* registry, engine::GameObject& sensor, float range,
                        engine::Ref<engine::GameObject>& closestTarget) {
  closestTarget = QueryClosest(registry, sensor, range);
  if (engine::GameObject* target = closestTarget.Get()) {
    FaceTarget(&sensor, *target);
  } else if (auto* anim = sensor.GetComponent<engine::Animator>()) {
    anim->SetBool("attack", false);
    anim->SetBool("run", false);
  }
}

}  // namespace game
