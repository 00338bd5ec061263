#pragma once
// The energy bar and unit level of one action button. Energy refills at a constant rate up to
// its maximum and is shown as a number and on a slider whose fill turns red while one placement
// is not affordable; touch placement spends it. The unit level (1 to 6 in normal play) lives in
// the preferences store under "Player_CurrentLevel" + UniqueId; the upgrade shop raises it and
// placement reads it to pick the template.
#include <string>
#include <string_view>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/TypeInfo.h"
#include "platform/UI.h"

namespace game {

class RestoreButtonHealth : public engine::Component {
 public:
  engine::Ref<engine::Text> Text;  ///< shows the current energy
  float value = 0;                 ///< current energy; lowered by placement, raised by the refill
  float Capacity = 1;              ///< cost of one placement [> 0]
  float totalValue = 1;            ///< maximum energy [>= Capacity]
  float speed = 1;                 ///< refill, energy per second [> 0]
  int32_t CurrentLevel = 1;        ///< unit level, loaded on the first frame (no clamping)
  std::string UniqueId;            ///< tells the buttons apart in the stored key
  engine::Ref<engine::Text> PlayerLevelText;
  engine::Ref<engine::Slider> slider;
  engine::Ref<engine::Image> fillingSprite;
  float energySpent = 0;  ///< energy paid for placements so far (for the state dump and reports)

  static constexpr const char* kLevelKeyPrefix = "Player_CurrentLevel";

  static void Describe(engine::TypeBuilder<RestoreButtonHealth>& t);
  void Start() override;
  void Update() override;

  void LoadPlayerLevel();
  /// Adds `levelNo` (an increment, not a level) to the stored level and shows the result.
  void SavePlayerLevel(int32_t levelNo);
  /// Pays one placement: lowers `value` by `Capacity`. False, and nothing changes, when short.
  bool Spend();

  /// "45c7ff", "#45C7FF", "0x45c7ff80": bytes of red, green, blue (and alpha with 8 digits) / 255.
  static engine::Color HexToColor(std::string_view hex);
  static engine::Color ReadyColor() { return HexToColor("45c7ff"); }
  static constexpr engine::Color kRed{1, 0, 0, 1};

  std::string LevelKey() const { return kLevelKeyPrefix + UniqueId; }

 private:
  void ShowLevel();
  void SetFill(engine::Color c);
};

/// The energy bar on an action button's object; nullptr without button or bar.
RestoreButtonHealth* BarOf(const engine::Ref<engine::Button>& button);
/// The same for a button given as its object (the shop's reference to its button).
RestoreButtonHealth* BarOf(const engine::Ref<engine::GameObject>& button);

}  // namespace game
