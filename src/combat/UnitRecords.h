#pragma once
// The two unit records. A scene object carrying PlayerForce is a player troop; one carrying
// EnemyAi is an enemy unit: every side test of a contact asks which of the two it carries.
// Their per-frame behaviour lives with the troop and enemy behaviour; here are the fields.
#include <array>
#include <cstdint>
#include <string_view>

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

/// The rider's animation; nullptr on foot or when the rider has none.
inline engine::Animator* RiderAnimator(const engine::Ref<engine::GameObject>& rider) {
  engine::GameObject* g = rider.Get();
  return g ? g->GetComponent<engine::Animator>() : nullptr;
}

/// Riding on, upper body at rest.
inline void RidePose(engine::Animator* rider) {
  if (!rider) return;
  rider->SetBool("ride", true);
  rider->SetBool("attack", false);
  rider->SetLayerWeight(1, 0);
}

/// Striking or shooting from the saddle.
inline void RiderAttackPose(engine::Animator* rider) {
  if (!rider) return;
  rider->SetBool("attack", true);
  rider->SetLayerWeight(1, 1);
  rider->SetBool("ride", false);
}

/// Neither riding nor striking.
inline void RiderRestPose(engine::Animator* rider) {
  if (!rider) return;
  rider->SetLayerWeight(1, 0);
  rider->SetBool("attack", false);
  rider->SetBool("ride", false);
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
