/*
 * Checks the HealthSystem on its own object every frame and, at 0 or below, spawns the death
 * effect one unit above and destroys the object. A missing manager or effect only drops the
 * effect, not the removal.
 */
#include "combat/DestroyGo.h"

#include "battle/GameManager.h"
#include "combat/HealthSystem.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace game {

void DestroyGo::Describe(engine::TypeBuilder<DestroyGo>&) {}

void DestroyGo::Update() {
  auto* health = Owner().GetComponent<HealthSystem>();
  if (!health || health->Health > 0) return;
  GameManager* gm = GameManager::instance.Get();
  engine::GameObject* effect = gm ? gm->DeathParticle.Get() : nullptr;
  if (effect)
    if (engine::Scene* scene = Owner().OwnerScene())
      scene->TryInstantiate(*effect, Owner().Position() + engine::Vec3(0, 1, 0), engine::Identity());
  engine::Destroy(&Owner());
}

}  // namespace game
