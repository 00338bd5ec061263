#pragma once
// The two unit records. A scene object carrying PlayerForce is a player troop; one carrying
// EnemyAi is an enemy unit: every side test of a contact asks which of the two it carries.
// Their per-frame behaviour lives with the troop and enemy behaviour; here are the fields.
#include <array>
#include <cstdint>
#include <string_view>

#include "battle/UnitBools.h"
#include "platform/Animation.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Navigation.h"
#include "platform/TypeInfo.h"

namespace game {

enum class EnemyType : int32_t {
  Meele_Force = 0,
  Panel_Force = 1,
  Equipped_Force = 2,
  Archer_Force = 3,
  Panzer_Force = 4,
  StoneThrow_Force = 5,
  Horse_Force = 6,
  Horse_Archer_Force = 7,
};

enum class EnemyState : int32_t { Hourse_Enemy = 0, Meele_Enemy = 1, Archer_Enemy = 2, ArcherMeele_Enemy = 3 };

// The rider of a horse unit, either side. Its layer 1 is the upper body that strikes or shoots
// while the legs ride on.

/// The rider's animation; nullptr on foot or when the rider has none. `bools` is the unit's
/// record of its rider's animator.
inline engine::Animator* RiderAnimator(const engine::Ref<engine::GameObject>& rider, UnitBools& bools) {
  return bools.AnimatorOf(rider.Get());
}

/// Riding on, upper body at rest.
inline void RidePose(engine::Animator* rider, UnitBools& bools) {
  if (!rider) return;
  bools.Set(rider, UnitBool::Ride, true);
  bools.Set(rider, UnitBool::Attack, false);
  rider->SetLayerWeight(1, 0);
}

/// Striking or shooting from the saddle.
inline void RiderAttackPose(engine::Animator* rider, UnitBools& bools) {
  if (!rider) return;
  bools.Set(rider, UnitBool::Attack, true);
  rider->SetLayerWeight(1, 1);
  bools.Set(rider, UnitBool::Ride, false);
}

/// Neither riding nor striking.
inline void RiderRestPose(engine::Animator* rider, UnitBools& bools) {
  if (!rider) return;
  rider->SetLayerWeight(1, 0);
  bools.Set(rider, UnitBool::Attack, false);
  bools.Set(rider, UnitBool::Ride, false);
}

}  // namespace game

template <>
struct engine::EnumNames<game::EnemyType> {
  static constexpr std::array<std::string_view, 8> names{"Meele_Force",  "Panel_Force",      "Equipped_Force", "Archer_Force",
                                                         "Panzer_Force", "StoneThrow_Force", "Horse_Force",    "Horse_Archer_Force"};
};
template <>
struct engine::EnumNames<game::EnemyState> {
  static constexpr std::array<std::string_view, 4> names{"Hourse_Enemy", "Meele_Enemy", "Archer_Enemy", "ArcherMeele_Enemy"};
};
