#include "combat/EnemyAi.h"

namespace game {

void EnemyAi::Describe(engine::TypeBuilder<EnemyAi>& t) {
  t.Field("CurrentEnemyType", &EnemyAi::CurrentEnemyType)
      .Field("agent", &EnemyAi::agent)
      .Field("enemy", &EnemyAi::enemy)
      .Field("CanAttack", &EnemyAi::CanAttack)
      .Field("CanUpdateAnimator", &EnemyAi::CanUpdateAnimator)
      .Field("animator1", &EnemyAi::animator1)
      .Field("animator2", &EnemyAi::animator2)
      .Field("animator3", &EnemyAi::animator3)
      .Field("animator4", &EnemyAi::animator4)
      .Field("HorseRider", &EnemyAi::HorseRider)
      .Field("firePoint", &EnemyAi::firePoint)
      .Field("BowArrowPrefab", &EnemyAi::BowArrowPrefab)
      .Field("nextFireTimeForArcher", &EnemyAi::nextFireTimeForArcher)
      .Field("fireRate", &EnemyAi::fireRate)
      .Field("stoppingDistance", &EnemyAi::stoppingDistance)
      .Field("ArcherThrower", &EnemyAi::ArcherThrower)
      .Field("minimumRunSpeed", &EnemyAi::minimumRunSpeed)
      .Field("maximumRunSpeed", &EnemyAi::maximumRunSpeed);
}

}  // namespace game
