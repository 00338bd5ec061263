/*
 * Sells unit levels: UpdateLevelStatus compares the cash in GameManager with the price of the
 * current level, stores the new balance, then has the action button's energy bar add to its stored
 * level. No level is kept here; it is read through referanceButton on demand, so the display is
 * redrawn after the bar has saved. A sale switches the entry's own button off, and the callback
 * handed to the scale pulse switches it on again. Start draws the entry for the first time after a
 * short delay.
 */
#include "deploy/UpgradeReferanceScript.h"

#include <algorithm>
#include <limits>

#include "battle/GameManager.h"
#include "deploy/RestoreButtonHealth.h"
#include "deploy/UIparticleHandler.h"
#include "flow/FeelEvents.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "platform/Tween.h"

namespace game {

void UpgradeReferanceScript::Describe(engine::TypeBuilder<UpgradeReferanceScript>& t) {
  using U = UpgradeReferanceScript;
  t.Field("referanceButton", &U::referanceButton)
      .Field("LevelToUpgrade", &U::LevelToUpgrade)
      .Field("ParticleHandler", &U::ParticleHandler)
      .Field("level1", &U::level1).Field("level1Price", &U::level1Price)
      .Field("level2", &U::level2).Field("level2Price", &U::level2Price)
      .Field("level3", &U::level3).Field("level3Price", &U::level3Price)
      .Field("level4", &U::level4).Field("level4Price", &U::level4Price)
      .Field("level5", &U::level5).Field("level5Price", &U::level5Price)
      .Field("level6", &U::level6).Field("level6Price", &U::level6Price)
      .Field("levelBtn1", &U::levelBtn1).Field("levelBtn2", &U::levelBtn2).Field("levelBtn3", &U::levelBtn3)
      .Field("levelBtn4", &U::levelBtn4).Field("levelBtn5", &U::levelBtn5).Field("levelBtn6", &U::levelBtn6)
      .Field("priceText", &U::priceText)
      .Field("LevelText", &U::LevelText)
      .Field("Max", &U::Max)
      .Field("CurrentPrice", &U::CurrentPrice)
      .Op("UpdateLevelStatus", &U::UpdateLevelStatus)
      .Op("UpgradeImages", &U::UpgradeImages)
      .Op("CashButtonScaleEffect", &U::CashButtonScaleEffect);
}

void UpgradeReferanceScript::Start() {
  // The bars load their levels on their own first frame; show the entry a little later.
  engine::Engine::Current().GetScheduler().Invoke(*this, "UpgradeImages", 0.2);
}

RestoreButtonHealth* UpgradeReferanceScript::Bar() const {
  return BarOf(referanceButton);
}

// Without a button or bar the level is 0, which has no price in PriceAt and falls outside the
// range UpgradeImages draws.
int32_t UpgradeReferanceScript::Level() const {
  const RestoreButtonHealth* bar = Bar();
  return bar ? bar->CurrentLevel : 0;
}

// A pointer lets the caller tell a price of 0 from no price at all.
const int32_t* UpgradeReferanceScript::PriceAt(int32_t level) const {
  switch (level) {
    case 1: return &level1Price;
    case 2: return &level2Price;
    case 3: return &level3Price;
    case 4: return &level4Price;
    case 5: return &level5Price;
    default: return nullptr;
  }
}

void UpgradeReferanceScript::UpdateLevelStatus() {
  GameManager* manager = GameManager::instance.Get();
  RestoreButtonHealth* bar = Bar();
  if (!manager || !bar) return;
  if (Level() > 5) return;  // sold out: ignored without a word
  if (const int32_t* price = PriceAt(Level())) CurrentPrice = *price;  // below 1: the last price stands
  // Cash equal to the price is enough: 300 in hand at a price of 300 buys the level and leaves 0.
  if (manager->currentCash < CurrentPrice) {
    engine::Log::Info("not enough coins");
    FeelEvents::purchase.Invoke(PurchaseEvent{false, &Owner()});
    return;
  }
  // Worked out wide: a negative price in the scene data must not wrap the balance around.
  const int64_t left = static_cast<int64_t>(manager->currentCash) - CurrentPrice;
  // The check above keeps left at 0 or more, so an upper bound is enough: cash 2147483000 at price
  // -1000 gives 2147484000, held to 2147483647.
  manager->currentCash = static_cast<int32_t>(std::min<int64_t>(left, std::numeric_limits<int32_t>::max()));
  manager->SaveCash();
  FeelEvents::purchase.Invoke(PurchaseEvent{true, &Owner()});
  // No return lies between here and ButtonScaleEffect below, whose callback turns the button on
  // again; an early exit added in between would leave it off.
  if (auto* button = Owner().GetComponent<engine::Button>()) button->SetEnabled(false);
  // LevelToUpgrade is added to the stored level, so 3 with an increment of 1 becomes 4. This must
  // precede UpgradeImages, which reads the level back from the bar.
  bar->SavePlayerLevel(LevelToUpgrade);
  UpgradeImages();
  CashButtonScaleEffect();
  ButtonScaleEffect(&Owner());
  if (UIparticleHandler* holder = ParticleHandler.Get())
    if (engine::ParticleSystem* effect = holder->UIParticle.Get()) {
      effect->Clear();
      effect->SetTime(0);
      effect->Play();
    }
}

void UpgradeReferanceScript::UpgradeImages() {
  const int32_t level = Level();
  if (level < 1 || level > 6) return;  // nothing to show for levels outside the shop's range
  const std::array<engine::GameObject*, 6> indicators{level1.Get(), level2.Get(), level3.Get(),
                                                      level4.Get(), level5.Get(), level6.Get()};
  for (size_t i = 0; i < indicators.size(); ++i) {
    const int32_t n = static_cast<int32_t>(i) + 1;
    // At level 6 the level-3 indicator shows beside the level-6 one.
    const bool shown = n == level || (level == 6 && n == 3);
    if (indicators[i]) indicators[i]->SetActive(shown);
  }
  const std::array<const std::string*, 6> pictures{&levelBtn1, &levelBtn2, &levelBtn3, &levelBtn4, &levelBtn5, &levelBtn6};
  // Levels count from 1 and the arrays from 0; the range check at the top keeps this within 0 to
  // 5.
  const auto index = static_cast<size_t>(level - 1);
  if (engine::GameObject* button = referanceButton.Get())
    if (auto* image = engine::ComponentOf<engine::Image>(button->Child(2))) {
      image->sprite = *pictures[index];
      image->SetNativeSize();
    }
  if (engine::Text* t = LevelText.Get()) t->text = "Level " + std::to_string(level);
  const std::array<int32_t, 6> prices{level1Price, level2Price, level3Price, level4Price, level5Price, level6Price};
  // Level 3 with a level3Price of 500 shows "$500", the cost of leaving level 3. At level 6 Max is
  // shown instead, so level6Price just fills out the array.
  if (engine::Text* t = priceText.Get()) t->text = level == 6 ? Max : "$" + std::to_string(prices[index]);
}

void UpgradeReferanceScript::CashButtonScaleEffect() {
  GameManager* manager = GameManager::instance.Get();
  if (!manager) return;
  if (engine::GameObject* panel = manager->CashPanel.Get())
    engine::Engine::Current().GetTweens().ScaleSteps(*panel, ButtonPulse(), {}, this);
}

void UpgradeReferanceScript::ButtonScaleEffect(engine::GameObject* g) {
  if (!g) return;
  // The callback holds a Ref rather than a raw pointer and asks it again when it runs, so a button
  // gone by then is skipped.
  engine::Ref<engine::Button> button(Owner().GetComponent<engine::Button>());
  engine::Engine::Current().GetTweens().ScaleSteps(
      *g, ButtonPulse(),
      [button] {
        if (engine::Button* b = button.Get()) b->SetEnabled(true);
      },
      this);
}

}  // namespace game
