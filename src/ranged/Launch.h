#pragma once
// The launch protocol of aimed projectiles, the same for every shooter: clone the template at the
// fire point's world pose, name the target, raise the shooter's "attack" through the projectile,
// and ask for the launch on the projectile's next frame.
#include "feel/FeelEvents.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace game {

/// The configured projectile, or nullptr when the template, the fire point or the projectile
/// component is missing (nothing is cloned without template and fire point).
template <class P>
P* LaunchProjectile(const engine::Ref<engine::GameObject>& prefab, const engine::Ref<engine::GameObject>& firePoint,
                    engine::GameObject& target, engine::GameObject& shooter) {
  engine::GameObject* tmpl = prefab.Get();
  engine::GameObject* at = firePoint.Get();
  engine::Scene* scene = shooter.OwnerScene();
  if (!tmpl || !at || !scene) return nullptr;
  engine::GameObject& clone = scene->Instantiate(*tmpl, at->Position(), at->Rotation());
  P* projectile = clone.GetComponent<P>();
  if (!projectile) return nullptr;
  projectile->movingObject = &target;
  projectile->SetTheAnimation(&shooter);
  projectile->JumpNow = true;
  FeelEvents::projectileLaunch.Invoke(ProjectileLaunchEvent{projectile->FeelKind(), at->Position(), &clone});
  return projectile;
}

}  // namespace game
