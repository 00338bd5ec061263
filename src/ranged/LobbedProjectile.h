#pragma once
// What the four aimed projectiles (two arrows, the stone, the bomb) share: the fields they all
// declare, the launch request, the contact rule (hit a unit of the other side, show the death
// effect, and except for the bomb end there) and the clean-up of a unit the hit killed. Each
// projectile says which side it hits, how hard, which registry it cleans and how it flies.
#include <cstdint>

#include "battle/GameManager.h"
#include "combat/Launch.h"
#include "flow/FeelEvents.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Physics.h"
#include "platform/TypeInfo.h"

namespace game {

class LobbedProjectile : public engine::Component, public AimedProjectile {
 public:
  engine::Ref<engine::GameObject> movingObject;  ///< the target unit, set by the shooter before launch
  float jumpDuration = 6;                        ///< seconds of the stone's and the bomb's jump [> 0]
  bool JumpNow = false;                          ///< launch request, consumed by the next frame

  /// Raises the bool parameter "attack" on the shooter's animation (not the projectile's).
  void SetTheAnimation(engine::GameObject* GO);
  void TakeAim(engine::GameObject& target, engine::GameObject& shooter) override;
  /// Clean-up of a unit just hit: a dead one leaves the projectile's registry and is destroyed.
  void DestroyTheTarget(engine::GameObject* gO);
  void OnTriggerEnter(engine::Collider& other) override;

 protected:
  /// The unit carries the component of the side this projectile hits.
  virtual bool IsOpponent(const engine::GameObject& unit) const = 0;
  virtual int32_t Damage() const = 0;
  /// targetsForEnemy or targetsForPlayer; nullptr without a battle manager.
  virtual TargetRegistry* KillRegistry() const = 0;
  /// The bomb flies on through everything it hits.
  virtual bool EndsOnContact() const { return true; }
  /// Writes the kill line (the player's arrow only).
  virtual void LogKill(const engine::GameObject& /*unit*/) const {}

  /// The 0.001 s turn towards the point one unit above the target.
  void AimAtTarget();
  /// The arrows' per-frame step: the launch turns them once; from then on they fly straight
  /// along their own forward axis and never steer.
  void ArrowStep(float speed);
  /// The one-hop jump onto the target's current position; the projectile ends with the jump.
  void JumpToTarget(float height);

  float FinalDistance = 0;                // declared; nothing reads it
  engine::Ref<engine::GameObject> target; // declared; nothing reads or writes it
  float upwardDistance = 0;               // declared; nothing reads or writes it
  bool transformPos = false;              ///< arrows: straight flight under way

  template <class T>
  static void DescribeTail(engine::TypeBuilder<T>& t) {
    t.Field("FinalDistance", &LobbedProjectile::FinalDistance)
        .Field("target", &LobbedProjectile::target)
        .Field("upwardDistance", &LobbedProjectile::upwardDistance)
        .Field("transformPos", &LobbedProjectile::transformPos);
  }
  template <class T>
  static void DescribeHead(engine::TypeBuilder<T>& t) {
    t.Field("movingObject", &LobbedProjectile::movingObject)
        .Field("jumpDuration", &LobbedProjectile::jumpDuration)
        .Field("JumpNow", &LobbedProjectile::JumpNow);
  }
};

/// How long the arrows' and the stone's turn towards the target takes.
inline constexpr float kAimSeconds = 0.001f;

}  // namespace game
