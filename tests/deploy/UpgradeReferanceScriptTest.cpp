// The upgrade shop entry for the melee button, bought through the panel's controls.
#include "deploy/UpgradeReferanceScript.h"

#include "deploy/DeployFixture.h"
#include "platform/Particles.h"
#include "platform/UI.h"

namespace game::testing {
namespace {

// Buys melee upgrades by tapping the shop entry on a deploy scene, then compares the manager's
// cash, the stored preferences, the action bar's level and the visible labels. Each purchase test
// calls Open first, since the entry fills its price and level only after a delay, and then Buy,
// which is just a tap. The last tests set a level or price state that normal play does not start
// from and pin down what is charged.
const std::string kEntry = "Canvas/UpgradePanel/MeleeUpgrade";
const char* kLevelKey = "Player_CurrentLevelMelee";

class Shop : public DeployScene {
 protected:
  /// Opens the panel with its control and lets the entry refresh its display (0.2 s).
  void Open(const std::map<std::string, int32_t>& prefs) {
    Start(prefs);
    E().Step();
    Tap("Canvas/UpgradeButton");
    // 0.3 s outlasts the entry's 0.2 s delay; read earlier, the price and level labels would still
    // hold the scene's own text.
    E().RunFor(0.3);
  }
  void Buy() { Tap(kEntry); }
  std::vector<bool> Indicators() {
    std::vector<bool> out;
    // The indicator objects are numbered from 1, so element 0 of the result is L1 and element 5 is
    // L6.
    for (int i = 1; i <= 6; ++i) out.push_back(Obj(kEntry + "/L" + std::to_string(i)).ActiveSelf());
    return out;
  }
  std::string PriceLabel() { return Comp<engine::Text>(kEntry + "/Price").text; }
  std::string LevelLabel() { return Comp<engine::Text>(kEntry + "/LevelLabel").text; }
  engine::Image& Picture() { return Comp<engine::Image>("Canvas/ActionButtonsPanel/MeeleButton/Picture"); }
  engine::Button& EntryButton() { return Comp<engine::Button>(kEntry); }
};

TEST_F(Shop, APurchaseTakesThePriceAndRaisesTheLevel) {
  Open({{"PlayerCash", 500}});
  EXPECT_EQ(Indicators(), (std::vector<bool>{true, false, false, false, false, false}));
  EXPECT_EQ(PriceLabel(), "$200");
  // Captures from before the first press to the end of the test, so the counts below add up over
  // all three presses.
  engine::LogCapture log;
  Buy();
  EXPECT_EQ(Manager().currentCash, 300);
  EXPECT_EQ(E().Prefs().GetInt("PlayerCash"), 300);
  EXPECT_EQ(E().Prefs().GetInt(kLevelKey), 2);
  EXPECT_EQ(Bar("MeeleButton").CurrentLevel, 2);
  EXPECT_EQ(Comp<engine::Text>("Canvas/ActionButtonsPanel/MeeleButton/Level").text, "Level 2");
  EXPECT_EQ(Indicators(), (std::vector<bool>{false, true, false, false, false, false}));
  EXPECT_EQ(Picture().sprite, "melee2");
  EXPECT_EQ(LevelLabel(), "Level 2");
  // The label already shows the next step's price: 200 at level 1, 400 at level 2.
  EXPECT_EQ(PriceLabel(), "$400");
  EXPECT_EQ(Comp<engine::Text>("Canvas/CashPanel/PlayerCash").text, "$300");
  EXPECT_GT(Obj("Canvas/CashPanel").LocalScale().x, 1.0f);
  EXPECT_GT(Obj(kEntry).LocalScale().x, 1.0f);
  EXPECT_EQ(Comp<engine::ParticleSystem>("Canvas/UpgradePanel/Particles").plays, 1);
  EXPECT_EQ(log.Count("not enough coins"), 0);

  // Locked during the pulse: a second press is ignored.
  EXPECT_FALSE(EntryButton().IsEnabled());
  Buy();
  EXPECT_EQ(Manager().currentCash, 300);
  // Outlasts the pulse, so the next press is judged on cash and not swallowed by the lock.
  E().RunFor(0.3);
  EXPECT_TRUE(EntryButton().IsEnabled());
  EXPECT_NEAR(Obj("Canvas/CashPanel").LocalScale().x, 1.0f, 1e-5f);
  // The next level's price is not affordable now.
  Buy();
  // Exactly one: the press during the lock logged nothing, and this one found 300 in cash against
  // a price of 400.
  EXPECT_EQ(log.Count("not enough coins"), 1);
}

TEST_F(Shop, CashAgainstThePrice) {
  // The two sides of the level 1 price of 200: exactly 200 buys and leaves 0, while 199 is one
  // short and leaves cash and level alone.
  struct Case {
    int32_t cash;
    int32_t cashAfter;
    int32_t levelAfter;
  } cases[] = {{200, 0, 2}, {199, 199, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cash);
    // Each case opens the shop again with its own cash; the second expects level 1 although the
    // first ended at level 2.
    Open({{"PlayerCash", c.cash}});
    engine::LogCapture log;
    Buy();
    EXPECT_EQ(Manager().currentCash, c.cashAfter);
    EXPECT_EQ(E().Prefs().GetInt("PlayerCash"), c.cashAfter);
    EXPECT_EQ(Bar("MeeleButton").CurrentLevel, c.levelAfter);
    EXPECT_EQ(E().Prefs().GetInt(kLevelKey), c.levelAfter);
    // Unchanged cash means the purchase was refused, which holds here because the price is not
    // zero.
    const bool refused = c.cashAfter == c.cash;
    EXPECT_EQ(log.Count("not enough coins"), refused ? 1 : 0);
    // Only a purchase starts the pulse that locks the button, so after a refusal it stays enabled.
    EXPECT_EQ(EntryButton().IsEnabled(), refused);
    EXPECT_EQ(LevelLabel(), refused ? "Level 1" : "Level 2");
  }
}

TEST_F(Shop, LevelSixIsTheLastForSale) {
  Open({{"PlayerCash", 10000}, {kLevelKey, 5}});
  Buy();
  // 3200 is the price of leaving level 5.
  EXPECT_EQ(Manager().currentCash, 10000 - 3200);
  EXPECT_EQ(Bar("MeeleButton").CurrentLevel, 6);
  EXPECT_EQ(Indicators(), (std::vector<bool>{false, false, true, false, false, true}));
  EXPECT_EQ(Picture().sprite, "melee6");
  EXPECT_EQ(LevelLabel(), "Level 6");
  EXPECT_EQ(PriceLabel(), "Max Level");
  // Lets the pulse end first; otherwise the lock alone would explain why the next press does
  // nothing.
  E().RunFor(0.4);
  engine::LogCapture log;
  Buy();
  EXPECT_EQ(Manager().currentCash, 10000 - 3200);
  EXPECT_EQ(Bar("MeeleButton").CurrentLevel, 6);
  // At the last level a press is dropped without being reported as a lack of coins, as the 6800
  // left would show.
  EXPECT_EQ(log.Count("not enough coins"), 0);
  EXPECT_TRUE(EntryButton().IsEnabled());
}

TEST_F(Shop, TwoLevelsAPurchasePassesSix) {
  Open({{"PlayerCash", 10000}, {kLevelKey, 5}});
  // Set after Open and before Buy, so the one purchase adds two levels: 5 + 2 = 7, stepping over
  // 6.
  Comp<UpgradeReferanceScript>(kEntry).LevelToUpgrade = 2;
  Buy();
  EXPECT_EQ(Bar("MeeleButton").CurrentLevel, 7);
  EXPECT_EQ(E().Prefs().GetInt(kLevelKey), 7);
  // The display keeps its level-5 state; no further purchase.
  EXPECT_EQ(Indicators(), (std::vector<bool>{false, false, false, false, true, false}));
  EXPECT_EQ(LevelLabel(), "Level 5");
  EXPECT_EQ(PriceLabel(), "$3200");
  E().RunFor(0.4);
  Buy();
  EXPECT_EQ(Manager().currentCash, 10000 - 3200);
}

TEST_F(Shop, TheEntryShowsItsLevelAFifthOfASecondAfterItsFirstFrame) {
  Start({{"PlayerCash", 500}, {kLevelKey, 3}});
  E().Step();
  Tap("Canvas/UpgradeButton");  // the hidden panel shows: the entry's first frame is the tap's second
  E().RunFor(0.14);
  EXPECT_EQ(PriceLabel(), "$0") << "not yet: the scene's own text";
  EXPECT_EQ(LevelLabel(), "Level");
  // 0.14 s and 0.08 s make 0.22 s, just past the 0.2 s delay, so the two sets of checks stand on
  // either side of the refresh.
  E().RunFor(0.08);
  EXPECT_EQ(PriceLabel(), "$800");
  EXPECT_EQ(LevelLabel(), "Level 3");
}

TEST_F(Shop, BelowLevelOneThePreviousAttemptsPriceIsCharged) {
  // An attempt at level 1 that cash cannot pay still leaves its price behind (200).
  Open({{"PlayerCash", 100}});
  Buy();
  EXPECT_EQ(Manager().currentCash, 100);
  E().RunFor(0.4);
  // Level and cash are changed on the live objects only, leaving the preferences as they were; the
  // purchase then stores 500 - 200 = 300.
  Bar("MeeleButton").CurrentLevel = 0;
  Manager().currentCash = 500;
  Buy();
  EXPECT_EQ(Manager().currentCash, 300) << "level 0 has no price: the last one is charged again";
  EXPECT_EQ(E().Prefs().GetInt("PlayerCash"), 300);
}

TEST_F(Shop, AStoredZeroChargesTheLastPriceAndAddsALevel) {
  Open({{"PlayerCash", 500}, {kLevelKey, 0}});
  EXPECT_EQ(Bar("MeeleButton").CurrentLevel, 0);
  EXPECT_EQ(LevelLabel(), "Level") << "level 0 shows nothing";
  // The bar stored 1 for the next run; this run's purchase adds to the stored value.
  Buy();
  EXPECT_EQ(Manager().currentCash, 500) << "no price yet: 0 is charged";
  // 2 comes from the stored 1 plus one level; adding to the bar's own 0 would have given 1.
  EXPECT_EQ(Bar("MeeleButton").CurrentLevel, 2);
  EXPECT_EQ(E().Prefs().GetInt(kLevelKey), 2);
}

}  // namespace
}  // namespace game::testing
