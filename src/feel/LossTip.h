#pragma once
// The fail screen's tip: one cause and one remedy, picked from what happened in the battle. The
// cause is the kind of enemy that broke the gate; the remedy is something the player did not use
// that answers it (no troop placed, no wall, no ranged troop, cash for an upgrade left unspent),
// in the order that suits that kind. The pick is a pure function of a small summary, which the
// component gathers from the feel events and from what it reads at the gate's shatter and at the
// loss; it writes only the tip's own labels.
#include <cstdint>
#include <string>
#include <vector>

#include "flow/FeelEvents.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/TypeInfo.h"
#include "platform/UI.h"

namespace game {

class UpgradeReferanceScript;

enum class LossCause : int32_t { Unknown = 0, Soldiers, Throwers, Horsemen, HorseArchers, Boss };
enum class LossRemedy : int32_t { PlaceTroops = 0, PlaceWalls, PlaceRanged, BuyUpgrade, PlaceEarlier };

/// What the tip is picked from.
struct LossSummary {
  LossCause breaker = LossCause::Unknown;  ///< the kind of the enemy that broke the gate
  int32_t troops = 0;      ///< troops placed (melee, ranged, equipped)
  int32_t ranged = 0;      ///< of them, the ones that shoot (ranged or equipped)
  int32_t walls = 0;       ///< walls placed
  bool bought = false;     ///< a purchase went through in this battle
  bool couldBuy = false;   ///< at the loss, the cash covered the cheapest purchase on offer
};

struct LossAdvice {
  LossCause cause = LossCause::Unknown;
  LossRemedy remedy = LossRemedy::PlaceEarlier;
  std::string causeText;   ///< "Horsemen broke the gate."
  std::string remedyText;  ///< "Walls stop riders: place some in their path."
};

/// Whether the player left this remedy unused (PlaceEarlier, the last word, always is).
bool RemedyOpen(LossRemedy remedy, const LossSummary& s);
/// The cause and the first open remedy in the order that suits the cause.
LossAdvice PickLossTip(const LossSummary& s);

class LossTip : public engine::Component {
 public:
  engine::Ref<engine::GameObject> plate;  ///< on the fail screen; shown once the tip is written
  engine::Ref<engine::Text> causeText;
  engine::Ref<engine::Text> remedyText;
  std::vector<engine::Ref<UpgradeReferanceScript>> shop;  ///< the upgrade entries, for the cheapest price
  std::vector<engine::Ref<engine::GameObject>> bosses;    ///< the bosses' templates; units are named after them

  static void Describe(engine::TypeBuilder<LossTip>& t);
  void Awake() override;
  void OnDestroy() override;

  const LossSummary& Summary() const { return summary_; }

  void OnPlacement(const PlacementEvent& e);
  void OnPurchase(const PurchaseEvent& e);
  void OnGateShatter(const GateShatterEvent& e);
  void OnStateChange(const StateChangeEvent& e);

 private:
  void Listen(bool on);
  LossCause KindOf(const engine::GameObject& unit) const;
  bool CouldBuy() const;
  LossSummary summary_;
  bool listening_ = false;
};

}  // namespace game
