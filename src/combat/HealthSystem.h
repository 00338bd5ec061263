#pragma once
// Hit points of every combatant (troops, enemy units, hurdles). Every kind of hit goes through
// DamageHealth: a survived hit shows a small effect; the killing hit pays 10 cash, shows the death
// effect, marks the combatant dead and takes it out of the registry that lists it.
#include "platform/Component.h"
#include "platform/TypeInfo.h"

namespace game {

class TargetRegistry;

class HealthSystem : public engine::Component {
 public:
  bool isDead = false;        ///< set on the killing hit and on every later hit; never cleared
  int32_t Health = 100;       ///< alive while >= 0; goes negative on the killing hit, then stays
  bool isEnemyForce = false;  ///< a troop the enemies hunt: may be listed in targetsForEnemy
  bool isPlayerForce = false; ///< an enemy unit the troops hunt: may be listed in targetsForPlayer
  bool isHurdle = false;      ///< survived hits show no effect

  static void Describe(engine::TypeBuilder<HealthSystem>& t);
  void DamageHealth(int32_t health);

 private:
  // The steps of a hit, in the order DamageHealth takes them.
  void StayDead();                  // a hit on one that fell earlier: only the troops' list is tidied
  void TakeDamage(int32_t health);  // the points come off and the hit is told
  void ShowHit() const;             // the hit was survived
  void Fall();                      // the killing hit: told, paid, shown, marked dead, unlisted
  void LeaveEnemyList();            // the shared tail: an enemy unit leaves the troops' targets

  /// Whether `list` names this combatant (no list, as without a battle manager, names nobody).
  bool ListedIn(const TargetRegistry* list) const;
  /// Takes this combatant off `list`; its object goes at the end of the frame.
  void LeaveAndRemove(TargetRegistry& list);
};

}  // namespace game
