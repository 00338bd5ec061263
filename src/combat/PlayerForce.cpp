#include "combat/PlayerForce.h"

namespace game {

void PlayerForce::Describe(engine::TypeBuilder<PlayerForce>& t) {
  t.Field("enemyType", &PlayerForce::enemyType)
      .Field("agent", &PlayerForce::agent)
      .Field("enemy", &PlayerForce::enemy)
      .Field("CanAttack", &PlayerForce::CanAttack)
      .Field("BowArrowPrefab", &PlayerForce::BowArrowPrefab)
      .Field("StoneThrowPrefab", &PlayerForce::StoneThrowPrefab)
      .Field("PanzerBombPrefab", &PlayerForce::PanzerBombPrefab)
      .Field("bulletPrefab", &PlayerForce::bulletPrefab)
      .Field("HorseRider", &PlayerForce::HorseRider)
      .Field("firePoint", &PlayerForce::firePoint)
      .Field("fireRate", &PlayerForce::fireRate)
      .Field("nextFireTime", &PlayerForce::nextFireTime)
      .Field("nextFireTimeForArcher", &PlayerForce::nextFireTimeForArcher)
      .Field("nextFireTimeForStonThrow", &PlayerForce::nextFireTimeForStonThrow)
      .Field("nextFireTimeForPanzer", &PlayerForce::nextFireTimeForPanzer);
}

}  // namespace game
