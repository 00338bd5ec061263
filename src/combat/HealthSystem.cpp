#include "combat/HealthSystem.h"

#include <algorithm>
#include <climits>

#include "battle/GameManager.h"
#include "flow/FeelEvents.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace game {

void HealthSystem::Describe(engine::TypeBuilder<HealthSystem>& t) {
  t.Field("isDead", &HealthSystem::isDead)
      .Field("Health", &HealthSystem::Health)
      .Field("isEnemyForce", &HealthSystem::isEnemyForce)
      .Field("isPlayerForce", &HealthSystem::isPlayerForce)
      .Field("isHurdle", &HealthSystem::isHurdle);
}

namespace {
void SpawnEffect(const engine::Ref<engine::GameObject>& effect, engine::Vec3 at) {
  engine::GameObject* tmpl = effect.Get();
  engine::Scene* scene = tmpl ? tmpl->OwnerScene() : nullptr;
  if (scene) scene->TryInstantiate(*tmpl, at, engine::Identity());
}
}  // namespace

void HealthSystem::LeaveRegistry(bool enemySide, bool logRemoval) {
  GameManager* gm = GameManager::instance.Get();
  if (!gm) return;
  TargetRegistry& list = enemySide ? gm->targetsForEnemy : gm->targetsForPlayer;
  if (!list.empty() && list.Contains(&Owner())) {
    if (logRemoval) engine::Log::Info("bulletHittedd2");
    list.Remove(&Owner());
    engine::Destroy(&Owner());
  }
}

void HealthSystem::DamageHealth(int32_t health) {
  GameManager* gm = GameManager::instance.Get();
  const engine::Vec3 effectAt = Owner().Position() + engine::Vec3(0, 1, 0);
  if (Health < 0) {
    // Already dead: no points, no cash, no effect; a unit still listed leaves its registry now.
    isDead = true;
    if (isEnemyForce) LeaveRegistry(true, false);
  } else {
    // Subtract in 64 bits: a huge hit must not wrap a nearly dead unit back to full health.
    const int64_t left = static_cast<int64_t>(Health) - health;
    Health = static_cast<int32_t>(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX));
    engine::Log::Info("bulletHittedd-1");
    const FeelSide side = SideOf(*this);
    const engine::Vec3 at = Owner().Position();
    FeelEvents::hit.Invoke(HitEvent{&Owner(), health, at, side, Health < 0});
    if (Health >= 0) {
      if (!isHurdle && gm) SpawnEffect(gm->EnemyHitParticleParticle, effectAt);
      return;
    }
    FeelEvents::death.Invoke(DeathEvent{&Owner(), side, gm != nullptr, at});
    engine::Log::Info("bulletHittedd0");
    if (gm) {
      // Saturates at the top, as purchases do: a balance near the limit must not wrap negative.
      gm->currentCash = static_cast<int32_t>(
          std::min<int64_t>(static_cast<int64_t>(gm->currentCash) + kCashPerDeath, INT32_MAX));
      gm->SaveCash();
      SpawnEffect(gm->DeathParticle, effectAt);
    }
    isDead = true;
    if (isEnemyForce) {
      engine::Log::Info("bulletHittedd1");
      LeaveRegistry(true, true);
    }
  }
  if (isPlayerForce) LeaveRegistry(false, false);
}

}  // namespace game
