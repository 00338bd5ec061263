#pragma once
// A label that tells the player what comes next: on the home screen the level the next battle
// plays ("Next: Level 3"), on an upgrade entry what the next unit level of its button gives
// ("Next: knight on horseback"). It only reads the stored level counter or the button's unit
// level and writes its own label.
#include <string>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/TypeInfo.h"
#include "platform/UI.h"

namespace game {

class LevelHint : public engine::Component {
 public:
  engine::Ref<engine::Text> label;          ///< the label written
  engine::Ref<engine::GameObject> button;   ///< an action button with an energy bar; none: the level counter
  std::string prefix = "Next: ";
  /// With a button: what unit levels 2, 3, ... give, separated by '|'; past the last, `top`.
  std::string hints;
  std::string top = "Top level reached";

  static void Describe(engine::TypeBuilder<LevelHint>& t);
  void Update() override;

  /// The text for a button at unit level `level` (the hint of level + 1).
  std::string HintFor(int32_t level) const;
  /// What the next unit level gives for a button at `level`, without the prefix ("heavy
  /// knight"); empty past the last hint.
  std::string NameFor(int32_t level) const;
};

}  // namespace game
