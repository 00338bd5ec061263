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

// Both effects show one unit above the combatant.
engine::Vec3 EffectPosition(const engine::GameObject& g) { return g.Position() + engine::Vec3(0, 1, 0); }

void SpawnEffect(const engine::Ref<engine::GameObject>& effect, engine::Vec3 at) {
  engine::GameObject* tmpl = effect.Get();
  engine::Scene* scene = tmpl ? tmpl->OwnerScene() : nullptr;
  if (scene) scene->TryInstantiate(*tmpl, at, engine::Identity());
}

// What a death adds to a wallet holding `cash`: the reward, less whatever would take the balance
// past the 32-bit top, where it saturates as purchases do (it must not wrap negative).
// Every death pays this into the wallet; whoever shows or plays a death reads what it paid from
// the death event.
constexpr int32_t kCashPerDeath = 10;

int32_t RewardFor(int32_t cash) {
  const int64_t room = int64_t{INT32_MAX} - cash;
  return static_cast<int32_t>(std::clamp<int64_t>(room, 0, kCashPerDeath));
}

// Every death pays, whatever its side; the balance is stored even when it is already at the top.
void Pay(GameManager& gm, int32_t cash) {
  gm.currentCash += cash;
  gm.SaveCash();
}

TargetRegistry* TroopList(GameManager* gm) { return gm ? &gm->targetsForEnemy : nullptr; }
TargetRegistry* EnemyList(GameManager* gm) { return gm ? &gm->targetsForPlayer : nullptr; }

}  // namespace

void HealthSystem::DamageHealth(int32_t health) {
  if (Health < 0) {
    StayDead();  // it fell to an earlier hit
  } else {
    TakeDamage(health);
    if (Health >= 0) {  // survived: the registries are never touched
      ShowHit();
      return;
    }
    Fall();
  }
  // Whichever way it died, an enemy unit still listed for the troops leaves them now.
  LeaveEnemyList();
}

void HealthSystem::StayDead() {
  // No points, no log, no cash, no effect; a troop still listed leaves its registry now.
  isDead = true;
  if (!isEnemyForce) return;
  TargetRegistry* troops = TroopList(GameManager::instance.Get());
  if (ListedIn(troops)) LeaveAndRemove(*troops);
}

void HealthSystem::TakeDamage(int32_t health) {
  // Subtract in 64 bits: a huge hit must not wrap a nearly dead unit back to full health.
  const int64_t left = static_cast<int64_t>(Health) - health;
  Health = static_cast<int32_t>(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX));
  engine::Log::Info("bulletHittedd-1");
  FeelEvents::hit.Invoke(HitEvent{&Owner(), health, Owner().Position(), SideOf(*this), Health < 0});
}

void HealthSystem::ShowHit() const {
  if (isHurdle) return;
  if (const GameManager* gm = GameManager::instance.Get())
    SpawnEffect(gm->EnemyHitParticleParticle, EffectPosition(Owner()));
}

void HealthSystem::Fall() {
  GameManager* gm = GameManager::instance.Get();
  // The death is told before it is paid, with what it is about to pay.
  const int32_t cash = gm ? RewardFor(gm->currentCash) : 0;
  FeelEvents::death.Invoke(DeathEvent{&Owner(), SideOf(*this), cash, Owner().Position()});
  engine::Log::Info("bulletHittedd0");
  if (gm) {
    Pay(*gm, cash);
    SpawnEffect(gm->DeathParticle, EffectPosition(Owner()));
  }
  isDead = true;
  if (!isEnemyForce) return;
  engine::Log::Info("bulletHittedd1");
  TargetRegistry* troops = TroopList(gm);
  if (!ListedIn(troops)) return;
  engine::Log::Info("bulletHittedd2");
  LeaveAndRemove(*troops);
}

void HealthSystem::LeaveEnemyList() {
  if (!isPlayerForce) return;
  TargetRegistry* enemies = EnemyList(GameManager::instance.Get());
  if (ListedIn(enemies)) LeaveAndRemove(*enemies);
}

bool HealthSystem::ListedIn(const TargetRegistry* list) const {
  return list && !list->empty() && list->Contains(&Owner());
}

void HealthSystem::LeaveAndRemove(TargetRegistry& list) {
  list.Remove(&Owner());
  engine::Destroy(&Owner());
}

}  // namespace game
