#pragma once
// The walls control glows in a slow pulse the first time walls are the answer (every level whose
// army has throwers or riders, a list the content works out), until the player presses it once
// ("Onboarding.WallsPressed"). The glow is drawn by the renderer behind the control from
// `strength`; nothing of the control itself changes (the battle reads and tweens its transform).
#include <vector>

#include "flow/FeelEvents.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/TypeInfo.h"

namespace game {

class WallsPulse : public engine::Component {
 public:
  /// The scene's pulse, for the renderer: set on creation, replaced by the next scene's.
  static engine::Ref<WallsPulse> instance;

  engine::Ref<engine::GameObject> button;         ///< the walls control
  engine::Ref<engine::GameObject> gameplayPanel;  ///< the pulse shows only while the battle is on screen
  std::vector<engine::Ref<engine::GameObject>> levels;  ///< the level roots where walls are the answer
  float period = 1.2f;  ///< seconds of one pulse [> 0]
  float strength = 0;   ///< the glow this frame: 0 none, up to 1 at the height of a pulse

  static void Describe(engine::TypeBuilder<WallsPulse>& t);
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnButtonPress(const engine::ButtonPressEvent& e);

  /// The glow at `seconds` into the pulse: a smooth rise and fall between 0.25 and 1.
  static float PulseAt(double seconds, float period);

 private:
  bool useful_ = false;  // the coming level is one of `levels`
  bool listening_ = false;
};

}  // namespace game
