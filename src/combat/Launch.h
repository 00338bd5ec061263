#pragma once
// The launch protocol of aimed projectiles, the same for every shooter: clone the template at the
// fire point's world pose, name the target, raise the shooter's "attack" through the projectile,
// and ask for the launch on the projectile's next frame.
//
// The shooters are the unit records; the projectiles and the sensors that find their targets are
// ranged combat, which builds on the records. So the records speak to both through the two small
// faces below, which the ranged components carry.
#include "flow/FeelEvents.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace game {

/// What a shooter asks of the projectile it has just cloned (the four aimed projectiles).
class AimedProjectile {
 public:
  /// Names the target, raises the shooter's "attack" and requests the launch for the next frame.
  virtual void TakeAim(engine::GameObject& target, engine::GameObject& shooter) = 0;
  /// What it is, for the sound and look of its flight.
  virtual ProjectileKind FeelKind() const = 0;

 protected:
  ~AimedProjectile() = default;
};

/// What a shooting troop asks of its sensor (ShootTarget): the target in reach, or nullptr.
class TargetSensor {
 public:
  virtual engine::GameObject* SensedTarget() const = 0;

 protected:
  ~TargetSensor() = default;
};

/// The configured projectile, or nullptr when the template, the fire point or the projectile
/// component is missing (nothing is cloned without template and fire point). `P` narrows the
/// projectile to one kind where the caller knows it.
template <class P = AimedProjectile>
P* LaunchProjectile(const engine::Ref<engine::GameObject>& prefab, const engine::Ref<engine::GameObject>& firePoint,
                    engine::GameObject& target, engine::GameObject& shooter) {
  engine::GameObject* tmpl = prefab.Get();
  engine::GameObject* at = firePoint.Get();
  engine::Scene* scene = shooter.OwnerScene();
  if (!tmpl || !at || !scene) return nullptr;
  engine::GameObject* made = scene->TryInstantiate(*tmpl, at->Position(), at->Rotation());
  if (!made) return nullptr;  // the scene is full
  engine::GameObject& clone = *made;
  P* projectile = clone.GetComponent<P>();
  if (!projectile) return nullptr;
  projectile->TakeAim(target, shooter);
  FeelEvents::projectileLaunch.Invoke(ProjectileLaunchEvent{projectile->FeelKind(), at->Position(), &clone});
  return projectile;
}

}  // namespace game
