/*
 * Finds the cheapest purchase the shop offers and shows how near the cash is to it. Start resolves
 * one hint per entry and sizes the offers; Update then refills the offers, lets PickPurchase
 * choose, and passes the pick to the badges, goal bars and captions. Offers and hints share the
 * entries' indices, so a pick's index leads back to its name. The wallet label and captions are
 * rewritten only when their remembered state changes.
 */
#include "feel/ShopGoal.h"

#include <algorithm>

#include "battle/GameManager.h"
#include "deploy/RestoreButtonHealth.h"
#include "deploy/UpgradeReferanceScript.h"
#include "feel/LevelHint.h"

namespace game {

std::optional<ShopPick> PickPurchase(std::span<const ShopOffer> offers, int64_t cash) {
  std::optional<ShopPick> best;
  for (size_t i = 0; i < offers.size(); ++i) {
    const ShopOffer& o = offers[i];
    // Only a strictly lower price replaces the best, so prices 300, 200, 200 give index 1.
    if (!o.forSale || (best && o.price >= best->price)) continue;
    // Widened before subtracting so a large cash cannot overflow; price 500 with cash 800 leaves
    // -300.
    best = ShopPick{i, o.price, o.level, static_cast<int64_t>(o.price) - cash};
  }
  return best;
}

std::string Dollars(int64_t amount) {
  // Worked out unsigned: the most negative amount has no positive twin.
  const bool negative = amount < 0;
  uint64_t v = negative ? 0 - static_cast<uint64_t>(amount) : static_cast<uint64_t>(amount);
  std::string digits;
  int n = 0;
  do {
    // Digits come out lowest first, so 4200 builds "002,4" and is reversed below to "4,200"; zero
    // still gives one digit.
    if (n > 0 && n % 3 == 0) digits.push_back(',');
    digits.push_back(static_cast<char>('0' + v % 10));
    v /= 10;
    ++n;
  } while (v > 0);
  std::reverse(digits.begin(), digits.end());
  return (negative ? "-$" : "$") + digits;
}

std::string GoalCaption(int64_t missing, const std::string& gives) {
  if (missing > 0) return Dollars(missing) + (gives.empty() ? " more for the next upgrade" : " more: " + gives);
  return gives.empty() ? "Ready to buy an upgrade" : "Ready to buy: " + gives;
}

float GoalFill(int32_t price, int64_t cash) {
  // A free entry counts as reached, which also keeps zero out of the division.
  if (price <= 0) return 1;
  return std::clamp(static_cast<float>(static_cast<double>(cash) / static_cast<double>(price)), 0.0f, 1.0f);
}

void ShopGoal::Describe(engine::TypeBuilder<ShopGoal>& t) {
  t.Field("entries", &ShopGoal::entries)
      .Field("badges", &ShopGoal::badges)
      .Field("goals", &ShopGoal::goals)
      .Field("wallet", &ShopGoal::wallet);
}

void ShopGoal::Start() {
  hints_.clear();
  for (const auto& e : entries) {
    const UpgradeReferanceScript* entry = e.Get();
    // An empty entry still takes a slot, or later hints would shift onto the wrong entries.
    hints_.emplace_back(entry ? entry->Owner().GetComponent<LevelHint>() : nullptr);
  }
  offers_.assign(entries.size(), ShopOffer{});
}

void ShopGoal::Update() {
  const GameManager* manager = GameManager::instance.Get();
  if (!manager) return;
  for (size_t i = 0; i < entries.size() && i < offers_.size(); ++i) {
    ShopOffer& o = offers_[i];
    // Cleared first, so an entry whose button has gone does not keep last frame's price.
    o = {};
    const UpgradeReferanceScript* entry = entries[i].Get();
    const RestoreButtonHealth* bar = entry ? BarOf(entry->referanceButton) : nullptr;
    if (!bar) continue;
    o.level = bar->CurrentLevel;
    if (const int32_t* price = entry->PriceAt(o.level)) {
      o.forSale = true;
      o.price = *price;
    }
  }
  const int64_t cash = manager->currentCash;
  // walletShows_ starts empty, which differs from every amount, so the first pass writes the
  // label.
  if (engine::Text* text = wallet.Get(); text && walletShows_ != cash) {
    text->text = "Cash: " + Dollars(cash);
    walletShows_ = cash;
  }
  const std::optional<ShopPick> pick = PickPurchase(offers_, cash);
  const bool buyable = pick && pick->Affordable();
  for (const auto& b : badges)
    if (engine::GameObject* g = b.Get(); g && g->ActiveSelf() != buyable) g->SetActive(buyable);

  // The captions are written again only when what they say changes.
  const bool same = shownOnce_ && pick.has_value() == shown_.has_value() &&
                    (!pick || (pick->index == shown_->index && pick->level == shown_->level && pick->missing == shown_->missing));
  std::string caption;
  if (pick && !same) {
    const LevelHint* hint = pick->index < hints_.size() ? hints_[pick->index].Get() : nullptr;
    caption = GoalCaption(pick->missing, hint ? hint->NameFor(pick->level) : std::string());
  }
  for (const GoalView& goal : goals) {
    if (engine::GameObject* root = goal.root.Get(); root && root->ActiveSelf() != pick.has_value()) root->SetActive(pick.has_value());
    if (!pick) continue;
    if (engine::Slider* bar = goal.bar.Get()) {
      // Maps the 0 to 1 fill onto the slider's own range: 0.25 on a slider from 10 to 30 gives 15.
      const float fill = GoalFill(pick->price, cash) * (bar->maxValue - bar->minValue) + bar->minValue;
      if (bar->value != fill) bar->SetValue(fill);
    }
    if (engine::Text* text = goal.caption.Get(); text && !same) text->text = caption;
  }
  shown_ = pick;
  shownOnce_ = true;
}

}  // namespace game
