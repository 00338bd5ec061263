/*
 * Gathers a small summary of the battle and, on a loss, turns it into one sentence on the cause
 * and one on the remedy. Placements and purchases update summary_ as they happen, the gate's
 * shatter adds the kind of enemy nearest to the gate, and the change to Fail adds whether an
 * upgrade was affordable. PickLossTip then finds the cause's row in kCauses and takes the first
 * remedy that RemedyOpen finds unused. The texts are written to the labels before the plate is
 * shown.
 */
#include "feel/LossTip.h"

#include <algorithm>
#include <array>
#include <limits>

#include "battle/GameManager.h"
#include "combat/BreakableDamage.h"
#include "combat/EnemyAi.h"
#include "deploy/RestoreButtonHealth.h"
#include "deploy/UpgradeReferanceScript.h"
#include "flow/GameController.h"
#include "flow/LevelManager.h"
#include "platform/Physics.h"

namespace game {
namespace {

// One row a cause: what it says, and the three remedies that answer it, best first. Placing
// troops at all comes before them, and meeting the army sooner is the last word.
struct CauseRow {
  LossCause cause;
  const char* text;
  std::array<LossRemedy, 3> order;
  const char* walls;
  const char* ranged;
  const char* shop;
};

constexpr const char* kShop = "Spend your cash in the SHOP: stronger troops last.";
constexpr const char* kRidersWalls = "Walls stop riders: place some in their path.";

// RowOf searches by cause, so the order of the rows is free except for the first: it is the
// fallback and must stay Unknown.
constexpr std::array<CauseRow, 6> kCauses{{
    {LossCause::Unknown, "The enemy broke the gate.",
     {LossRemedy::PlaceRanged, LossRemedy::PlaceWalls, LossRemedy::BuyUpgrade},
     "Walls hold the enemy up: place some in their path.", "Archers hit from afar: put some before the gate.", kShop},
    {LossCause::Soldiers, "Foot soldiers broke the gate.",
     {LossRemedy::PlaceRanged, LossRemedy::PlaceWalls, LossRemedy::BuyUpgrade},
     "Walls hold the ranks up: place some in their path.", "Archers thin the ranks: put some before the gate.", kShop},
    {LossCause::Throwers, "Stone throwers broke the gate.",
     {LossRemedy::PlaceWalls, LossRemedy::PlaceRanged, LossRemedy::BuyUpgrade},
     "Walls take their stones: place some in front of them.", "Archers outrange throwers: put some before the gate.",
     kShop},
    {LossCause::Horsemen, "Horsemen broke the gate.",
     {LossRemedy::PlaceWalls, LossRemedy::PlaceRanged, LossRemedy::BuyUpgrade}, kRidersWalls,
     "Archers shoot riders down: put some before the gate.", kShop},
    {LossCause::HorseArchers, "Mounted archers broke the gate.",
     {LossRemedy::PlaceRanged, LossRemedy::PlaceWalls, LossRemedy::BuyUpgrade}, kRidersWalls,
     "Your archers outrange them: put some before the gate.", kShop},
    {LossCause::Boss, "The boss broke the gate.",
     {LossRemedy::BuyUpgrade, LossRemedy::PlaceRanged, LossRemedy::PlaceWalls},
     "Walls hold a boss up: place some in its path.", "Archers wear a boss down: put some before the gate.",
     "A boss takes many hits: buy upgrades in the SHOP."},
}};

constexpr const char* kPlaceTroops = "Pick a troop below, then hold a finger on the field.";
constexpr const char* kPlaceEarlier = "Meet them sooner: place troops as the army comes in.";

const CauseRow& RowOf(LossCause cause) {
  for (const CauseRow& row : kCauses)
    if (row.cause == cause) return row;
  return kCauses[0];  // a cause from a damaged value: the enemy, unnamed
}

const char* RemedyText(const CauseRow& row, LossRemedy remedy) {
  switch (remedy) {
    case LossRemedy::PlaceTroops: return kPlaceTroops;
    case LossRemedy::PlaceWalls: return row.walls;
    case LossRemedy::PlaceRanged: return row.ranged;
    case LossRemedy::BuyUpgrade: return row.shop;
    case LossRemedy::PlaceEarlier: break;
  }
  return kPlaceEarlier;
}

// A unit's name is its template's with a number after it.
bool NamedAfter(const std::string& unit, const std::string& kind) {
  // After the kind only digits may follow, or nothing: "Boss12" and "Boss" match "Boss",
  // "BossGuard1" does not. An empty kind would match a name made only of digits, so it is refused.
  if (kind.empty() || unit.compare(0, kind.size(), kind) != 0) return false;
  return std::all_of(unit.begin() + static_cast<std::ptrdiff_t>(kind.size()), unit.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// Squared distance on the ground from a point to a box.
float GroundDistance2(engine::Vec3 p, engine::Vec3 lo, engine::Vec3 hi) {
  // Inside the box both outer terms are zero or negative, so the distance is 0. For p.x = 5 and a
  // box from 0 to 3, dx = max(-5, 0, 2) = 2. Height is ignored.
  const float dx = std::max({lo.x - p.x, 0.0f, p.x - hi.x});
  const float dz = std::max({lo.z - p.z, 0.0f, p.z - hi.z});
  return dx * dx + dz * dz;
}

}  // namespace

bool RemedyOpen(LossRemedy remedy, const LossSummary& s) {
  switch (remedy) {
    case LossRemedy::PlaceTroops: return s.troops <= 0;
    case LossRemedy::PlaceWalls: return s.walls <= 0;
    case LossRemedy::PlaceRanged: return s.ranged <= 0;
    // couldBuy is filled in only at the loss, so before that this remedy reads as closed.
    case LossRemedy::BuyUpgrade: return s.couldBuy && !s.bought;
    case LossRemedy::PlaceEarlier: break;
  }
  return true;
}

LossAdvice PickLossTip(const LossSummary& s) {
  const CauseRow& row = RowOf(s.breaker);
  LossRemedy remedy = LossRemedy::PlaceEarlier;
  // Without troops the row's order is not consulted, even if walls were placed. Otherwise the
  // first open entry wins: for Horsemen with 3 troops, 1 wall and none ranged, PlaceWalls is
  // closed and PlaceRanged is picked. If the whole row is closed, PlaceEarlier remains.
  if (RemedyOpen(LossRemedy::PlaceTroops, s)) {
    remedy = LossRemedy::PlaceTroops;
  } else {
    for (LossRemedy r : row.order)
      if (RemedyOpen(r, s)) {
        remedy = r;
        break;
      }
  }
  // The row's cause is returned, not the summary's, so that a value without a row comes out as
  // Unknown and agrees with the text.
  return {row.cause, remedy, row.text, RemedyText(row, remedy)};
}

void LossTip::Describe(engine::TypeBuilder<LossTip>& t) {
  t.Field("plate", &LossTip::plate)
      .Field("causeText", &LossTip::causeText)
      .Field("remedyText", &LossTip::remedyText)
      .Field("shop", &LossTip::shop)
      .Field("bosses", &LossTip::bosses);
}

void LossTip::Listen(bool on) {
  // Makes a repeated call harmless: the handlers are not connected twice, nor disconnected when
  // they were not connected.
  if (listening_ == on) return;
  listening_ = on;
  Wire(on, FeelEvents::placement, *this, &LossTip::OnPlacement);
  Wire(on, FeelEvents::purchase, *this, &LossTip::OnPurchase);
  Wire(on, FeelEvents::gateShatter, *this, &LossTip::OnGateShatter);
  Wire(on, FeelEvents::stateChange, *this, &LossTip::OnStateChange);
}

void LossTip::Awake() { Listen(true); }
void LossTip::OnDestroy() { Listen(false); }

void LossTip::OnPlacement(const PlacementEvent& e) {
  switch (e.kind) {
    // A wall does not count as a troop, so a battle with walls alone still gets the advice to
    // place troops.
    case PlacedKind::Hurdle: ++summary_.walls; break;
    case PlacedKind::Ranged:
    // Falls through on purpose: a shooter counts both as ranged and as a troop. RemedyOpen only
    // asks whether a count is above zero, so an event that came twice would not change the tip.
    case PlacedKind::Equipped: ++summary_.ranged; [[fallthrough]];
    case PlacedKind::Melee: ++summary_.troops; break;
  }
}

void LossTip::OnPurchase(const PurchaseEvent& e) {
  if (e.ok) summary_.bought = true;
}

LossCause LossTip::KindOf(const engine::GameObject& unit) const {
  // Bosses are tested first, by name, because the checks below would give a boss with an EnemyAi
  // an ordinary kind.
  for (const auto& boss : bosses)
    if (const engine::GameObject* b = boss.Get(); b && NamedAfter(unit.name, b->name)) return LossCause::Boss;
  const auto* ai = unit.GetComponent<EnemyAi>();
  if (!ai) return LossCause::Unknown;
  switch (ai->CurrentEnemyType) {
    case EnemyState::Hourse_Enemy: return LossCause::Horsemen;
    case EnemyState::Archer_Enemy: return LossCause::HorseArchers;
    case EnemyState::Meele_Enemy:
    case EnemyState::ArcherMeele_Enemy: break;
  }
  return ai->ArcherThrower ? LossCause::Throwers : LossCause::Soldiers;
}

// The enemy that broke the gate is the one touching it: of the listed enemies, the nearest to the
// gate's trigger (the first toucher starts the loss, and the raise comes before anything moves).
void LossTip::OnGateShatter(const GateShatterEvent& e) {
  // The first kind that was recognised stays; while it is still Unknown, a later shatter may fill
  // it in.
  if (summary_.breaker != LossCause::Unknown) return;
  const GameManager* manager = GameManager::instance.Get();
  if (!manager) return;
  // Until a gate's collider is found the box is a single point, the event's position, and
  // distances are measured to that.
  engine::Vec3 lo = e.position, hi = e.position;
  if (const LevelManager* levels = LevelManager::Instance.Get())
    if (const engine::GameObject* level = levels->currentLevel.levelData.Get())
      for (const BreakableDamage* gate : level->GetComponentsInChildren<BreakableDamage>())
        if (const auto* box = gate->Owner().GetComponent<engine::BoxCollider>()) {
          box->Bounds(lo, hi);
          break;
        }
  float best = std::numeric_limits<float>::max();
  for (const auto& entry : manager->targetsForPlayer.Entries()) {
    const engine::GameObject* unit = entry.Get();
    if (!unit) continue;
    const float d = GroundDistance2(unit->Position(), lo, hi);
    // Squared distances are enough for comparing. The strict test keeps the earlier entry on a
    // tie, and each nearer unit replaces the kind, even with Unknown.
    if (d < best) {
      best = d;
      summary_.breaker = KindOf(*unit);
    }
  }
}

bool LossTip::CouldBuy() const {
  const GameManager* manager = GameManager::instance.Get();
  if (!manager) return false;
  for (const auto& ref : shop) {
    const UpgradeReferanceScript* entry = ref.Get();
    const RestoreButtonHealth* bar = entry ? BarOf(entry->referanceButton) : nullptr;
    if (!bar) continue;
    const int32_t* price = entry->PriceAt(bar->CurrentLevel);
    // One affordable entry settles it, so the cheapest need not be searched for: with 100 in cash
    // and prices of 150 and 100, the second returns true. Entries without a bar or a price are
    // passed over.
    if (price && manager->currentCash >= *price) return true;
  }
  return false;
}

void LossTip::OnStateChange(const StateChangeEvent& e) {
  if (e.state != GameState::Fail) return;
  // Must come before the pick, which reads couldBuy. Cash changes during the battle, so it is read
  // now, at the loss.
  summary_.couldBuy = CouldBuy();
  const LossAdvice advice = PickLossTip(summary_);
  if (engine::Text* t = causeText.Get()) t->text = advice.causeText;
  if (engine::Text* t = remedyText.Get()) t->text = advice.remedyText;
  if (engine::GameObject* p = plate.Get()) p->SetActive(true);
}

}  // namespace game
