#pragma once
// The bool parameters a unit's code sets on its animators every frame ("run", "attack", ...), set
// by place. A unit keeps one UnitBools per animator it drives: the animator is found once on its
// object (components leave an object only with it, so the first animator stays the first), and
// the places of the names once per list of names (BoolParameters::Layout). Setting by place
// changes the very entry that setting by name would; a name the list lacks is set by name, which
// adds it and so gives the list a new layout, and the places are found again.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/Animation.h"
#include "platform/GameObject.h"

namespace game {

enum class UnitBool : uint8_t { Run, Attack, Attack1, Horserun, Ride };

class UnitBools {
 public:
  static constexpr std::array<std::string_view, 5> kNames{"run", "attack", "attack1", "Horserun", "ride"};

  /// The first animator of `owner` (none when it has none), remembered for that object.
  engine::Animator* AnimatorOf(const engine::GameObject* owner) {
    if (!owner) return nullptr;
    if (owner->Id() == owner_)
      if (engine::Animator* a = animator_.Get()) return a;
    // Not looked up yet, another object, or none found last time (one may have been added since).
    owner_ = owner->Id();
    engine::Animator* a = owner->GetComponent<engine::Animator>();
    animator_ = a;
    return a;
  }

  /// animator->SetBool(name, value), by place.
  void Set(engine::Animator* animator, UnitBool which, bool value) {
    if (!animator) return;
    engine::BoolParameters& p = animator->parameters;
    if (animator->Id() != placesFor_ || p.Layout() != layout_) Refind(*animator);
    const int8_t at = places_[static_cast<size_t>(which)];
    if (at >= 0) {
      p.SetAt(static_cast<size_t>(at), value);
    } else {
      animator->SetBool(kNames[static_cast<size_t>(which)], value);
    }
  }

 private:
  void Refind(const engine::Animator& animator) {
    placesFor_ = animator.Id();
    layout_ = animator.parameters.Layout();
    for (size_t i = 0; i < kNames.size(); ++i) {
      const int at = animator.parameters.IndexOf(kNames[i]);
      places_[i] = at >= 0 && at <= 127 ? static_cast<int8_t>(at) : int8_t{-1};  // past 127: by name
    }
  }

  engine::ObjectId owner_{};
  engine::Ref<engine::Animator> animator_;
  engine::ObjectId placesFor_{};
  uint64_t layout_ = 0;
  std::array<int8_t, kNames.size()> places_{};
};

}  // namespace game
