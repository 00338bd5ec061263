// The fail screen's tip as a table: for every cause, the remedy picked as the player uses more of
// what answers it, and the words shown for each pick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "feel/LossTip.h"

namespace {

using game::LossCause;
using game::LossRemedy;
using game::LossSummary;

// The summaries a cause is tried with, from a player who used nothing to one who used everything.
enum Used { Nothing, Troops, TroopsWalls, TroopsRanged, TroopsWallsRanged, All };

LossSummary Summary(LossCause cause, Used used) {
  LossSummary s;
  s.breaker = cause;
  s.couldBuy = true;
  if (used == Nothing) return s;
  s.troops = 3;
  if (used == TroopsWalls || used == TroopsWallsRanged || used == All) s.walls = 2;
  if (used == TroopsRanged || used == TroopsWallsRanged || used == All) {
    s.ranged = 1;
    s.troops = 4;
  }
  if (used == All) s.bought = true;
  return s;
}

TEST(LossTip, EachCauseNamesItselfAndPicksTheFirstRemedyLeftUnused) {
  struct Case {
    LossCause cause;
    Used used;
    LossRemedy remedy;
    const char* causeText;
    const char* remedyText;
  };
  constexpr auto Troops_ = LossRemedy::PlaceTroops, Walls = LossRemedy::PlaceWalls, Ranged = LossRemedy::PlaceRanged,
                 Buy = LossRemedy::BuyUpgrade, Sooner = LossRemedy::PlaceEarlier;
  const char* pick = "Pick a troop below, then hold a finger on the field.";
  const char* riderWalls = "Walls stop riders: place some in their path.";
  const char* shop = "Spend your cash in the SHOP: stronger troops last.";
  const char* sooner = "Meet them sooner: place troops as the army comes in.";
  const Case cases[] = {
      // Riders: walls first, then archers, then the shop.
      {LossCause::Horsemen, Nothing, Troops_, "Horsemen broke the gate.", pick},
      {LossCause::Horsemen, Troops, Walls, "Horsemen broke the gate.", riderWalls},
      {LossCause::Horsemen, TroopsWalls, Ranged, "Horsemen broke the gate.", "Archers shoot riders down: put some before the gate."},
      {LossCause::Horsemen, TroopsWallsRanged, Buy, "Horsemen broke the gate.", shop},
      {LossCause::Horsemen, All, Sooner, "Horsemen broke the gate.", sooner},
      // Mounted archers: archers outrange them, then walls.
      {LossCause::HorseArchers, Troops, Ranged, "Mounted archers broke the gate.", "Your archers outrange them: put some before the gate."},
      {LossCause::HorseArchers, TroopsRanged, Walls, "Mounted archers broke the gate.", riderWalls},
      {LossCause::HorseArchers, TroopsWallsRanged, Buy, "Mounted archers broke the gate.", shop},
      // Throwers: walls take their stones.
      {LossCause::Throwers, Troops, Walls, "Stone throwers broke the gate.", "Walls take their stones: place some in front of them."},
      {LossCause::Throwers, TroopsWalls, Ranged, "Stone throwers broke the gate.", "Archers outrange throwers: put some before the gate."},
      // Foot soldiers: archers thin them, walls hold them.
      {LossCause::Soldiers, Nothing, Troops_, "Foot soldiers broke the gate.", pick},
      {LossCause::Soldiers, Troops, Ranged, "Foot soldiers broke the gate.", "Archers thin the ranks: put some before the gate."},
      {LossCause::Soldiers, TroopsRanged, Walls, "Foot soldiers broke the gate.", "Walls hold the ranks up: place some in their path."},
      {LossCause::Soldiers, All, Sooner, "Foot soldiers broke the gate.", sooner},
      // A boss: the shop first.
      {LossCause::Boss, Troops, Buy, "The boss broke the gate.", "A boss takes many hits: buy upgrades in the SHOP."},
      {LossCause::Boss, All, Sooner, "The boss broke the gate.", sooner},
      // Nobody seen at the gate (a loss declared some other way).
      {LossCause::Unknown, Troops, Ranged, "The enemy broke the gate.", "Archers hit from afar: put some before the gate."},
      {LossCause::Unknown, TroopsWallsRanged, Buy, "The enemy broke the gate.", shop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.causeText + std::string(" / used ") + std::to_string(c.used));
    const game::LossAdvice a = game::PickLossTip(Summary(c.cause, c.used));
    EXPECT_EQ(a.cause, c.cause);
    EXPECT_EQ(a.remedy, c.remedy);
    EXPECT_EQ(a.causeText, c.causeText);
    EXPECT_EQ(a.remedyText, c.remedyText);
  }
}

TEST(LossTip, TheShopIsARemedyOnlyWhenTheCashCoversAPurchaseNotMade) {
  LossSummary s = Summary(LossCause::Boss, Troops);
  s.couldBuy = false;
  EXPECT_EQ(game::PickLossTip(s).remedy, LossRemedy::PlaceRanged) << "nothing affordable: the next remedy";
  s.couldBuy = true;
  s.bought = true;
  EXPECT_EQ(game::PickLossTip(s).remedy, LossRemedy::PlaceRanged) << "bought already";
  // A damaged cause reads as the unnamed enemy rather than past the end of the table.
  s.breaker = static_cast<LossCause>(99);
  EXPECT_EQ(game::PickLossTip(s).causeText, "The enemy broke the gate.");
}

}  // namespace
