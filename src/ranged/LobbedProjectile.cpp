/*
 * Shared flight and hit handling for thrown and shot projectiles; subclasses supply the damage,
 * the opponent test, the kill list and whether contact ends the flight. A launch sets movingObject
 * and JumpNow, and the next ArrowStep turns that request into a heading and then moves the
 * projectile every frame. JumpToTarget instead leaves the whole flight to a tween.
 */
#include "ranged/LobbedProjectile.h"

#include "combat/HealthSystem.h"
#include "platform/Animation.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/Tween.h"

namespace game {

void LobbedProjectile::TakeAim(engine::GameObject& unit, engine::GameObject& shooter) {
  movingObject = &unit;
  SetTheAnimation(&shooter);
  JumpNow = true;
}

// Sets the flag on the shooter's Animator, not the projectile's; a shooter without one is skipped.
void LobbedProjectile::SetTheAnimation(engine::GameObject* GO) {
  if (!GO) return;
  if (auto* anim = GO->GetComponent<engine::Animator>()) anim->SetBool("attack", true);
}

void LobbedProjectile::DestroyTheTarget(engine::GameObject* gO) {
  if (!gO) return;
  auto* health = gO->GetComponent<HealthSystem>();
  TargetRegistry* list = KillRegistry();
  // Only a dead unit is removed, so OnTriggerEnter must apply the damage first.
  if (!health || !health->isDead || !list || list->empty()) return;
  LogKill(*gO);
  list->Remove(gO);
  engine::Destroy(gO);
}

void LobbedProjectile::OnTriggerEnter(engine::Collider& other) {
  // A projectile that already ended this frame is still in the scene until the frame is over; it
  // must not hit a second unit that it touched in the same physics step.
  if (Owner().IsDestroyPending()) return;
  engine::GameObject& unit = other.Owner();
  if (!IsOpponent(unit)) return;
  engine::Ref<engine::GameObject> hit(&unit);
  if (auto* health = unit.GetComponent<HealthSystem>()) health->DamageHealth(Damage());
  FeelEvents::projectileLand.Invoke(ProjectileLandEvent{FeelKind(), Owner().Position(), hit});
  DestroyTheTarget(hit.Get());
  if (GameManager* gm = GameManager::instance.Get())
    if (engine::GameObject* effect = gm->DeathParticle.Get())
      if (engine::Scene* scene = Owner().OwnerScene()) scene->TryInstantiate(*effect, Owner().Position(), engine::Identity());
  // The bomb answers false here and flies on, so one throw can hit several units.
  if (EndsOnContact()) engine::Destroy(&Owner());
}

void LobbedProjectile::AimAtTarget() {
  engine::GameObject* aim = movingObject.Get();
  if (!aim) return;
  // The aim point is computed once, one unit above the target: a target at (3, 0, 8) gives (3, 1,
  // 8), and its later movement is not followed.
  engine::Engine::Current().GetTweens().LookAt(Owner(), aim->Position() + engine::Vec3(0, 1, 0), kAimSeconds);
}

void LobbedProjectile::ArrowStep(float speed) {
  if (JumpNow) {
    // Cleared so that aiming happens once per launch, while transformPos stays set and keeps the
    // flight going.
    JumpNow = false;
    transformPos = true;
    if (!movingObject)
      engine::Destroy(&Owner());
    else
      AimAtTarget();
  }
  if (transformPos) {
    engine::GameObject& self = Owner();
    self.SetPosition(self.Position() + self.Forward() * (speed * engine::Time::DeltaTime()));
  }
}

void LobbedProjectile::JumpToTarget(float height) {
  engine::GameObject* aim = movingObject.Get();
  if (!aim) return;
  engine::Ref<engine::GameObject> self(&Owner());
  const ProjectileKind kind = FeelKind();
  // The callback holds a Ref and a copy of the kind instead of `this`, since the projectile may be
  // gone when the jump ends.
  engine::Engine::Current().GetTweens().LocalJump(Owner(), aim->Position(), height, jumpDuration, engine::Ease::OutQuad,
                                                  [self, kind] {
                                                    if (engine::GameObject* g = self.Get())
                                                      FeelEvents::projectileLand.Invoke(ProjectileLandEvent{kind, g->Position(), nullptr});
                                                    engine::Destroy(self.Get());
                                                  });
}

}  // namespace game
