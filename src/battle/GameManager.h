#pragma once
// The battle scene's manager, reached by every combatant, sensor, projectile and control through
// `instance`: the two target registries (purged of destroyed entries every frame), the cash
// wallet and its label, the battle flags, the templates others clone, and the end of a won battle.
#include <array>
#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/TypeInfo.h"
#include "platform/UI.h"
#include "battle/TargetRegistry.h"

namespace game {

enum class PlacedKind : int32_t;

/// The pulse of a pressed control (an action button, a shop entry, the cash panel), as (scale
/// change, seconds) steps of a tween sequence: up by 0.09 and back, 0.3 s in all.
inline std::array<std::pair<float, float>, 2> ButtonPulse() { return {{{0.09f, 0.15f}, {-0.09f, 0.15f}}}; }

class GameManager : public engine::Component {
 public:
  /// The singleton: set on creation, replaced by the next scene's manager; reads none once destroyed.
  static engine::Ref<GameManager> instance;

  engine::Ref<engine::GameObject> UpgradePanel;
  engine::Ref<engine::GameObject> CashPanel;
  engine::Ref<engine::GameObject> ActionButtonsPanel;  ///< shown and hidden through its local scale
  engine::Ref<engine::GameObject> MelleAttackChar, PanelForceChar, EquippedForceChar;
  engine::Ref<engine::GameObject> MelleAttackChar_L2, PanelForceChar_L2, EquippedForceChar_L2;
  engine::Ref<engine::GameObject> MelleAttackChar_L3, PanelForceChar_L3, EquippedForceChar_L3;
  bool MelleAttackCharBool = false;
  bool PanelForceCharBool = false;
  bool EquippedForceCharBool = false;
  bool HurdlesBool = false;
  TargetRegistry targetsForEnemy;   ///< player troops, the targets of the enemies
  TargetRegistry targetsForPlayer;  ///< enemy units, the targets of the troops
  engine::Ref<engine::GameObject> SpawnParticle;
  engine::Ref<engine::GameObject> DeathParticle;
  engine::Ref<engine::GameObject> EnemyHitParticleParticle;
  std::vector<engine::Ref<engine::Button>> ActionButtons;
  engine::Ref<engine::Button> MeeleButton, ArrowsButton, ObstacleButton;
  int32_t currentCash = 100;  ///< the balance; replaced by the stored one on the first frame
  engine::Ref<engine::Text> PlayerCash;
  bool levelStarted = false;   ///< one-shot start signal, consumed by the enemy spawn manager
  bool levelFail = false;
  bool levelComplete = false;

  static constexpr const char* kCashKey = "PlayerCash";
  static constexpr int32_t kFirstRunCash = 300000;

  static void Describe(engine::TypeBuilder<GameManager>& t);
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void LoadCash();
  void SaveCash();
  void CallLevelComplete();
  /// Ends the battle as won, once: sets levelComplete and calls CallLevelComplete, unless the
  /// battle is already won or lost (a lost battle stays lost). The win checks come here.
  void CompleteLevel();
  /// A field that is never won (the Horde's waves go on until the gate breaks): from now on
  /// CompleteLevel does nothing. Set by the scene's own code, never by its data.
  void HoldField() { fieldHeld_ = true; }
  bool FieldHeld() const { return fieldHeld_; }

  // Unit-type selection: each handler makes its kind the only one selected, highlights its button
  // and pulses it; the button ignores presses until the pulse ends. The kinds' flags and buttons
  // are those of their rows in battle/TroopKinds.h.
  void MelleSelectedCharacterButton();
  void PanelSelectedCharacterButton();
  void EquippedSelectedCharacterButton();
  void HurdleButton();
  /// The 0.3 s pulse of a selected button; its Button component is enabled again at the end.
  void ButtonScaleEffect(engine::GameObject* g);
  /// Both toggle the upgrade panel (bound to different controls in the scene).
  void ActivaeUpgradeUI();
  void DeactivaeUpgradeUI();
  /// Removes destroyed entries; `targetsForEnemy` is left alone once the battle is lost.
  void PurgeRegistries();

 private:
  /// The battle's part of tap to play: the start signal, the cash panel and the action buttons.
  void OnTappedToPlay();
  void RefreshCashLabel();
  /// The last enemy fell with no troop standing (a volley still in the air, a troop and its foe
  /// falling together): no troop's frame is left to see the field clear, so the manager does.
  void CompleteIfFieldClear();
  bool armyListed_ = false;  ///< the army has been in targetsForPlayer since this scene's start
  bool fieldHeld_ = false;
  void Select(PlacedKind kind);
  void ToggleUpgradePanel();
  bool ReviewLevelStatus = false;  // declared in the scene data; nothing reads it
  float GameStartedTime = 0;       // declared in the scene data; nothing reads it
};

/// targetsForPlayer or targetsForEnemy of the running battle manager; nullptr without one.
TargetRegistry* PlayerTargets();
TargetRegistry* EnemyTargets();

/// When `registry` is not empty: takes `target` out of it (first matching entry) and destroys it.
void UnlistAndDestroy(TargetRegistry* registry, engine::GameObject& target);

}  // namespace game
