#pragma once
// What the cash is for, told where the player decides what to do next. Every SHOP control wears
// a badge while something can be bought (the cash reaches the cheapest price of an entry below
// its top level), and the end screens show that cheapest purchase as a bar filling towards its
// price with a caption: "$4,200 more: heavy knight", or "Ready to buy: heavy knight" once the cash
// reaches it; nothing when every entry is at its top level. The name is what the entry's "Next:"
// hint says the purchase gives. It reads the shop's entries, the buttons' unit levels and the
// wallet every frame (a handful of fields of objects resolved when the scene loads) and writes
// only its own badges, bars and captions, and the shop's own line of the cash there is to spend.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/TypeInfo.h"
#include "platform/UI.h"

namespace game {

class LevelHint;
class UpgradeReferanceScript;

/// What one entry sells next.
struct ShopOffer {
  bool forSale = false;  ///< the entry's button is at a level the entry sells (1 to 5)
  int32_t price = 0;
  int32_t level = 0;     ///< the button's unit level
};

/// The cheapest offer for sale (the first of equal ones) and what the cash still lacks.
struct ShopPick {
  size_t index = 0;
  int32_t price = 0;
  int32_t level = 0;
  int64_t missing = 0;  ///< price minus cash; 0 or less when affordable
  bool Affordable() const { return missing <= 0; }
};

std::optional<ShopPick> PickPurchase(std::span<const ShopOffer> offers, int64_t cash);
/// "$4,200", "$1,025,000", "-$30": dollars with the thousands grouped by commas.
std::string Dollars(int64_t amount);
/// "$4,200 more: heavy knight" while cash is missing, else "Ready to buy: heavy knight".
std::string GoalCaption(int64_t missing, const std::string& gives);
/// How far the cash has come towards the price, 0 to 1.
float GoalFill(int32_t price, int64_t cash);

/// One end screen's goal: the group shown while something is left to buy, its bar and caption.
struct GoalView {
  engine::Ref<engine::GameObject> root;
  engine::Ref<engine::Slider> bar;
  engine::Ref<engine::Text> caption;

  static constexpr auto Fields() {
    return std::make_tuple(engine::Member("root", &GoalView::root), engine::Member("bar", &GoalView::bar),
                           engine::Member("caption", &GoalView::caption));
  }
};

class ShopGoal : public engine::Component {
 public:
  std::vector<engine::Ref<UpgradeReferanceScript>> entries;  ///< the shop's entries, in the panel's order
  std::vector<engine::Ref<engine::GameObject>> badges;       ///< one on every SHOP control
  std::vector<GoalView> goals;
  engine::Ref<engine::Text> wallet;  ///< in the shop: the cash there is to spend ("Cash: $25,000")

  static void Describe(engine::TypeBuilder<ShopGoal>& t);
  void Start() override;
  void Update() override;

 private:
  std::vector<ShopOffer> offers_;                 ///< this frame's, one per entry (kept to spare allocations)
  std::vector<engine::Ref<LevelHint>> hints_;     ///< each entry's "Next:" hint, found once
  std::optional<ShopPick> shown_;                 ///< what the captions say now
  bool shownOnce_ = false;
  std::optional<int64_t> walletShows_;  ///< the cash the wallet label says
};

}  // namespace game
