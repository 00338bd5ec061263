#pragma once
// A control that spends another control's energy (the gunner draws from the bow's bar) shows that
// bar too: its own slider follows the other one's range and value every frame. It reads the bar
// it follows and writes only its own picture of it.
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/TypeInfo.h"
#include "platform/UI.h"

namespace game {

class SharedBar : public engine::Component {
 public:
  engine::Ref<engine::Slider> source;  ///< the bar the energy is spent from
  engine::Ref<engine::Slider> bar;     ///< this control's picture of it

  static void Describe(engine::TypeBuilder<SharedBar>& t);
  void Start() override;
  void Update() override;
};

}  // namespace game
