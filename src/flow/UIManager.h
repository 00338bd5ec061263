#pragma once
// The four full-screen panels of the battle scene (home, in battle, level complete, level fail),
// switched in answer to the state events; the level label; the level reports to analytics; and
// the tap-to-play control that starts the battle. The end screens follow their state after a
// wait that belongs to this component, so a scene reload during the wait cancels the switch.
#include <string>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Slot.h"
#include "platform/TypeInfo.h"
#include "platform/UI.h"

namespace game {

class UIManager : public engine::Component {
 public:
  /// The singleton: set on creation; no other component reads it.
  static engine::Ref<UIManager> instance;

  /// Raised by TapToPlay once it has requested Gameplay: the battle manager starts the battle
  /// in answer (the screens know nothing of the battle).
  static engine::Slot<> tappedToPlay;

  static constexpr const char* kLevelKey = "LevelNumber";
  static constexpr double kCompleteDelay = 1.0;  ///< seconds of game time before the complete panel
  static constexpr double kFailDelay = 1.5;      ///< seconds of game time before the fail panel

  engine::Ref<engine::GameObject> homePanel;
  engine::Ref<engine::GameObject> gamplayPanel;
  engine::Ref<engine::GameObject> competePanel;
  engine::Ref<engine::GameObject> levelFailPanel;
  engine::Ref<engine::Text> levelNoText;

  static void Describe(engine::TypeBuilder<UIManager>& t);
  void Awake() override;
  void Start() override;

  void ActivePanel(bool gameplay, bool home, bool complete, bool fail);
  void Home();
  void Gameplay();
  void OnLevelComplete();
  void LevelFail();
  void DelayInComplete();
  void DelayInFail();
  void TapToPlay();
};

}  // namespace game
