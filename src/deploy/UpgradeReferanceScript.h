#pragma once
// One entry of the upgrade panel: sells unit levels of one action button for cash. A purchase
// takes the price of the button's current level, raises the level kept by the button's energy
// bar, refreshes what the entry and the button show, pulses the cash panel and the entry, and
// plays the entry's particle effect. The entry sells up to level 6.
#include <array>
#include <string>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/TypeInfo.h"
#include "platform/UI.h"

namespace game {

class RestoreButtonHealth;
class UIparticleHandler;

class UpgradeReferanceScript : public engine::Component {
 public:
  engine::Ref<engine::GameObject> referanceButton;  ///< the action button; child 2 shows its unit picture
  int32_t LevelToUpgrade = 1;                       ///< levels added by one purchase
  engine::Ref<UIparticleHandler> ParticleHandler;

  static void Describe(engine::TypeBuilder<UpgradeReferanceScript>& t);
  void Start() override;

  void UpdateLevelStatus();
  void UpgradeImages();
  void CashButtonScaleEffect();
  void ButtonScaleEffect(engine::GameObject* g);

  /// Price of a purchase made at `level`; none below 1 or above 5.
  const int32_t* PriceAt(int32_t level) const;

 private:
  RestoreButtonHealth* Bar() const;
  int32_t Level() const;

  engine::Ref<engine::GameObject> level1, level2, level3, level4, level5, level6;
  int32_t level1Price = 0, level2Price = 0, level3Price = 0, level4Price = 0, level5Price = 0, level6Price = 0;
  std::string levelBtn1, levelBtn2, levelBtn3, levelBtn4, levelBtn5, levelBtn6;
  engine::Ref<engine::Text> priceText;
  engine::Ref<engine::Text> LevelText;
  std::string Max = "Max Level";  // shown as the price at level 6, where nothing is for sale
  int32_t CurrentPrice = 0;       // price of the latest purchase attempt
};

}  // namespace game
