// The feedback events of a real battle: raised where the battle does the thing, and a battle
// with a listener is the same battle as one without.
#include "flow/FeelEvents.h"

#include "app/Scenario.h"
#include "flow/GameController.h"

#include "TestSupport.h"

namespace {
using namespace testing_support;

// Records the feedback events of scripted battles and checks them against what the script made
// happen. Recorder subscribes itself when constructed and unsubscribes when destroyed, so it has
// to exist before Run starts and hears every battle played during its lifetime. Run plays the same
// opening each time, one purchase and one refused one, then a single troop until the wanted end.
// The same battle with and without a Recorder must give equal dumps and logs.
struct Recorder : engine::Object {
  std::vector<game::PlacementEvent> placements;
  std::vector<game::ProjectileKind> launches, landings;
  std::vector<game::HitEvent> hits;
  std::vector<game::DeathEvent> deaths;
  std::vector<game::GameState> states;
  int purchases = 0, refused = 0, shatters = 0, alerts = 0, presses = 0;

  Recorder() { Listen(true); }
  ~Recorder() override { Listen(false); }
  // Subscribing and unsubscribing go through one list, so a handler added here is also removed.
  // The slots are static and outlive the recorder; one left behind would call into a destroyed
  // object.
  void Listen(bool on) {
    const auto wire = [this, on](auto& slot, auto handler) { game::Wire(on, slot, *this, handler); };
    using F = game::FeelEvents;
    wire(F::placement, &Recorder::OnPlacement);
    wire(F::projectileLaunch, &Recorder::OnLaunch);
    wire(F::projectileLand, &Recorder::OnLand);
    wire(F::hit, &Recorder::OnHit);
    wire(F::death, &Recorder::OnDeath);
    wire(F::stateChange, &Recorder::OnState);
    wire(F::purchase, &Recorder::OnPurchase);
    wire(F::gateShatter, &Recorder::OnShatter);
    wire(F::approachAlert, &Recorder::OnAlert);
    wire(F::buttonPress, &Recorder::OnPress);
  }
  void OnPlacement(const game::PlacementEvent& e) { placements.push_back(e); }
  void OnLaunch(const game::ProjectileLaunchEvent& e) { launches.push_back(e.kind); }
  void OnLand(const game::ProjectileLandEvent& e) { landings.push_back(e.kind); }
  void OnHit(const game::HitEvent& e) { hits.push_back(e); }
  void OnDeath(const game::DeathEvent& e) { deaths.push_back(e); }
  void OnState(const game::StateChangeEvent& e) { states.push_back(e.state); }
  // The conditional picks which of the two counters to increment, so each purchase event counts
  // exactly once.
  void OnPurchase(const game::PurchaseEvent& e) { ++(e.ok ? purchases : refused); }
  void OnShatter(const game::GateShatterEvent&) { ++shatters; }
  void OnAlert(const game::ApproachAlertEvent&) { ++alerts; }
  void OnPress(const engine::ButtonPressEvent&) { ++presses; }
};

class FeelEventsTest : public ::testing::Test {
 protected:
  FeelEventsTest() {
    game::RegisterGameTypes();
    engine::Log::SetEcho(false);
  }
  ~FeelEventsTest() override { engine::Log::SetEcho(true); }

  // A purchase and a refused one, then one troop against the first army: a ranged one wins it,
  // a melee one at the gate's road is overrun.
  engine::Json Run(const std::string& button, const std::string& until) {
    // Fresh preferences for each run; otherwise the upgrade bought in one battle would carry over
    // and the comparison of two runs would not hold.
    TempDir prefs;
    app::RunOptions o;
    o.assetsFolder = BATTLE_DEFAULT_ASSETS;
    o.prefsFolder = prefs.path;
    return app::RunScenario(app::ParseScenario(R"({"scene": "Battle", "steps": [
      {"frames": 2}, {"press": "TapToPlayButton"}, {"press": "UpgradeButton"}, {"wait": 0.5},
      {"press": "MeleeUpgrade"}, {"wait": 0.5},
      {"set": {"object": "GameManager", "component": "GameManager", "field": "currentCash", "value": 0}},
      {"press": "RangedUpgrade"}, {"press": "CloseUpgradeButton"},
      {"press": ")" + button + R"("}, {"pointer": "down", "world": [0, 0.5, -5]}, {"pointer": "hold", "seconds": 0.05}, {"pointer": "up"},
      {"until": ")" + until + R"(", "timeout": 90}, {"frames": 5}, {"dump": "end"}]})", "feel.json"), o);
  }
};

TEST_F(FeelEventsTest, AWonBattleRaisesItsEventsAndPlaysTheSameWithAListener) {
  const engine::Json quiet = Run("ArrowsButton", "Complete");
  engine::Json heard;
  Recorder r;
  heard = Run("ArrowsButton", "Complete");
  EXPECT_EQ(quiet["dumps"], heard["dumps"]);
  EXPECT_EQ(quiet["log"], heard["log"]);

  ASSERT_EQ(r.placements.size(), 1u);
  EXPECT_EQ(r.placements[0].kind, game::PlacedKind::Ranged);
  EXPECT_NEAR(r.placements[0].position.z, -5, 0.5);
  EXPECT_FALSE(r.launches.empty());
  EXPECT_FALSE(r.landings.empty());
  EXPECT_EQ(r.purchases, 1);
  EXPECT_EQ(r.refused, 1);
  EXPECT_EQ(r.shatters, 0);
  EXPECT_EQ(r.presses, 6);
  EXPECT_EQ(r.states, (std::vector<game::GameState>{game::GameState::Home, game::GameState::Gameplay, game::GameState::Complete}));
  // Every death is a killing hit, told once, and here every one paid its cash.
  size_t kills = 0;
  for (const auto& h : r.hits) kills += h.killing;
  EXPECT_GT(kills, 0u);
  EXPECT_EQ(kills, r.deaths.size());
  for (const auto& d : r.deaths) EXPECT_TRUE(d.cash == 10 && d.side == game::FeelSide::Enemy);
}

TEST_F(FeelEventsTest, ALostBattleTellsTheAlertTheShatterAndTheFallenTroops) {
  Recorder r;
  Run("MeeleButton", "Fail");
  EXPECT_EQ(r.alerts, 1);
  EXPECT_EQ(r.shatters, 1);
  EXPECT_EQ(r.states.back(), game::GameState::Fail);
  // The troop struck down at the gate falls through its hit points like any other, and pays.
  bool troopFell = false;
  for (const auto& d : r.deaths) {
    troopFell |= d.side == game::FeelSide::Troop;
    EXPECT_EQ(d.cash, 10);
  }
  EXPECT_TRUE(troopFell);
}

}  // namespace
