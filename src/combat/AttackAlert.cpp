/*
 * An entering enemy disables the trigger, raises the approach event and shows the icon, which a
 * delayed call hides again.
 */
#include "combat/AttackAlert.h"

#include "combat/EnemyAi.h"
#include "flow/FeelEvents.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/Scheduler.h"

namespace game {

void AttackAlert::Describe(engine::TypeBuilder<AttackAlert>& t) {
  t.Field("AttackAlertIcon", &AttackAlert::AttackAlertIcon).Op("DeativateAlertIcon", &AttackAlert::DeativateAlertIcon);
}

void AttackAlert::OnTriggerEnter(engine::Collider& other) {
  if (!other.Owner().GetComponent<EnemyAi>()) return;
  // Switched off first, so later arrivals do not restart the alert; an owner without a box
  // collider keeps warning.
  if (auto* box = Owner().GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
  FeelEvents::approachAlert.Invoke(ApproachAlertEvent{other.Owner().Position()});
  if (engine::GameObject* icon = AttackAlertIcon.Get()) icon->SetActive(true);
  // The string must match the name registered in Describe.
  engine::Engine::Current().GetScheduler().Invoke(*this, "DeativateAlertIcon", kIconSeconds);
}

void AttackAlert::DeativateAlertIcon() {
  if (engine::GameObject* icon = AttackAlertIcon.Get()) icon->SetActive(false);
}

}  // namespace game
