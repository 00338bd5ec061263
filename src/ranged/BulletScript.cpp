/*
 * Carries a bullet straight along its own forward axis each frame and settles its first contact
 * with a unit that has an EnemyAi. The hit runs in a fixed order: damage, landing event, clean-up
 * of a dead unit, then the bullet's own end.
 */
#include "ranged/BulletScript.h"

#include "battle/GameManager.h"
#include "combat/EnemyAi.h"
#include "combat/HealthSystem.h"
#include "flow/FeelEvents.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace game {

void BulletScript::Describe(engine::TypeBuilder<BulletScript>& t) { t.Field("speed", &BulletScript::speed); }

void BulletScript::Update() {
  engine::GameObject& self = Owner();
  // Scaled by the frame time: at speed 10, a frame of 0.02 s moves the bullet 0.2 units.
  self.SetPosition(self.Position() + self.Forward() * (speed * engine::Time::DeltaTime()));
}

void BulletScript::OnTriggerEnter(engine::Collider& other) {
  // Ended already this frame (it still exists until the frame is over): one unit per bullet.
  if (Owner().IsDestroyPending()) return;
  engine::GameObject& unit = other.Owner();
  if (!unit.GetComponent<EnemyAi>()) return;
  engine::Ref<engine::GameObject> hit(&unit);
  // Damage comes before DestroyTheTarget, which reads isDead to decide whether the unit goes.
  if (auto* health = unit.GetComponent<HealthSystem>()) health->DamageHealth(kDamage);
  FeelEvents::projectileLand.Invoke(ProjectileLandEvent{ProjectileKind::Bullet, Owner().Position(), hit});
  engine::Log::Info("go name");
  DestroyTheTarget(hit.Get());
  engine::Destroy(&Owner());
}

void BulletScript::DestroyTheTarget(engine::GameObject* gO) {
  GameManager* gm = GameManager::instance.Get();
  if (!gO || !gm) return;
  auto* health = gO->GetComponent<HealthSystem>();
  if (!health || !health->isDead || gm->targetsForPlayer.empty()) return;
  gm->targetsForPlayer.Remove(gO);
  engine::Destroy(gO);
}

}  // namespace game
