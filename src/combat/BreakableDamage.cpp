/*
 * Turns an enemy's contact into the loss of the level. LossSequence marks the level failed and
 * hides the battle panels, then halts the listed enemies in a cheer, shatters the pieces and
 * strikes the listed troops. It ends by scheduling RecheckTheAvailablePlayer, which announces the
 * fail state after the delay. Both target lists and the failure flag live in GameManager, so other
 * components can see the loss before that announcement.
 */
#include "combat/BreakableDamage.h"

#include "battle/GameManager.h"
#include "combat/EnemyAi.h"
#include "combat/HealthSystem.h"
#include "flow/FeelEvents.h"
#include "flow/GameController.h"
#include "platform/Animation.h"
#include "platform/Engine.h"
#include "platform/Fracture.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/Scheduler.h"

namespace game {

void BreakableDamage::Describe(engine::TypeBuilder<BreakableDamage>& t) {
  t.Field("HasBroken", &BreakableDamage::HasBroken)
      .Field("g1", &BreakableDamage::g1)
      .Field("g2", &BreakableDamage::g2)
      .Field("g3", &BreakableDamage::g3)
      .Op("RecheckTheAvailablePlayer", &BreakableDamage::RecheckTheAvailablePlayer)
      .Op("ActivateEffects", &BreakableDamage::ActivateEffects);
}

void BreakableDamage::OnTriggerEnter(engine::Collider& other) {
  if (other.Owner().GetComponent<EnemyAi>()) LossSequence();
}

// Without a battle manager nothing happens, not even the shattering. HasBroken guards the
// shattering alone; the other steps run on every call.
void BreakableDamage::LossSequence() {
  GameManager* gm = GameManager::instance.Get();
  if (!gm) return;
  if (engine::GameObject* panel = gm->ActionButtonsPanel.Get()) panel->SetLocalScale({0, 0, 0});
  // Raised ahead of the delayed fail state: from here on EnemyAi releases no more arrows and
  // HordeWaves ends its waves.
  gm->levelFail = true;
  if (engine::GameObject* cash = gm->CashPanel.Get()) cash->SetActive(false);

  // The enemies stop and cheer.
  const std::vector<TargetRegistry::Entry> enemies = gm->targetsForPlayer.Entries();
  for (const auto& entry : enemies) {
    engine::GameObject* unit = entry.Get();
    if (!unit) continue;
    auto* anim = unit->GetComponent<engine::Animator>();
    if (anim) {  // off and on again: the state machine starts over
      anim->SetEnabled(false);
      anim->SetEnabled(true);
    }
    EnemyAi* ai = unit->GetComponent<EnemyAi>();
    if (ai && ai->CurrentEnemyType == EnemyState::Hourse_Enemy) {
      if (anim) anim->SetBool("Horserun", false);
      if (engine::GameObject* rider = ai->HorseRider.Get())
        if (auto* r = rider->GetComponent<engine::Animator>()) {
          r->SetBool("ride", false);
          r->SetBool("attack", false);
          r->SetLayerWeight(1, 0);
        }
    }
    if (ai) {
      ai->enemy = &Owner();
      if (auto* agent = unit->GetComponent<engine::NavMeshAgent>()) agent->SetEnabled(false);
      // With CanAttack off, the next EnemyAi update no longer sets run or attack, which would
      // otherwise overwrite the cheer set below.
      ai->CanAttack = false;
    }
    if (anim) {
      anim->SetBool("run", false);
      anim->SetBool("attack", false);
      anim->SetBool("win", true);
    }
  }

  if (!HasBroken) {
    HasBroken = true;
    engine::Log::Info("Shardix destruction");
    FeelEvents::gateShatter.Invoke(GateShatterEvent{Owner().Position()});
    if (auto* box = Owner().GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
    for (auto* piece : {&g1, &g2, &g3})
      if (engine::GameObject* g = piece->Get())
        if (auto* body = g->GetComponent<engine::FracturableBody>()) body->Demolish();
  }

  // Every troop listed now is struck and hidden, even as the strikes take them off the list.
  const std::vector<TargetRegistry::Entry> troops = gm->targetsForEnemy.Entries();
  for (const auto& entry : troops) {
    engine::GameObject* troop = entry.Get();
    if (!troop) continue;
    // DamageHealth counts 0 as alive: a troop with 100 points falls to -400 and dies, but one with
    // 500 ends at 0 and survives, so the hiding below does not depend on death.
    if (auto* health = troop->GetComponent<HealthSystem>()) health->DamageHealth(kTroopStrike);
    troop->SetActive(false);
  }

  // Found by its registered name, so renaming the method means changing its entry in Describe too.
  engine::Engine::Current().GetScheduler().Invoke(*this, "RecheckTheAvailablePlayer", kFailDelay);
}

void BreakableDamage::RecheckTheAvailablePlayer() {
  engine::Destroy(Owner().OwnerScene()->FindWithTag("Force"));
  GameController::changeGameState.Invoke(GameState::Fail);
}

void BreakableDamage::ActivateEffects() {
  if (auto* body = Owner().GetComponent<engine::FracturableBody>()) body->Activate();
}

}  // namespace game
