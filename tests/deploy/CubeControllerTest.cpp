// Touch placement through the real input path: scripted finger -> camera ray -> raycast -> UI
// test -> gap check -> energy -> template by level.
#include "deploy/CubeController.h"

#include <cmath>

#include "deploy/DeployFixture.h"
#include "combat/PlayerForce.h"
#include "deploy/HurdlesManager.h"
#include "platform/Physics.h"

namespace game::testing {
namespace {

using engine::Vec3;

class TouchPlacement : public DeployScene {
 protected:
  void SetUp() override {
    DeployScene::SetUp();
    Start();
    E().Step();
    for (const char* b : {"MeeleButton", "ArrowsButton", "ObstacleButton"}) Bar(b).speed = 0;  // no refill: exact sums
  }
  size_t Placed() { return Placement().SpawnedGo.size(); }
  engine::GameObject* Last() { return Placement().SpawnedGo.empty() ? nullptr : Placement().SpawnedGo.back().Get(); }
  /// Press and release on a ground point.
  void TapGround(Vec3 p) {
    Down(ScreenOf(p));
    Up();
  }
  static float Yaw(const engine::GameObject& g) {
    float y = g.EulerAngles().y;
    if (y > 180) y -= 360;
    return y;
  }
};

TEST_F(TouchPlacement, NothingSelectedLogsAndPlacesNothing) {
  engine::LogCapture log;
  Down(ScreenOf({0, 0, 5}));
  E().RunFrames(4);
  Up();
  EXPECT_EQ(log.Count("t1"), 5);  // the press frame and four held frames; not the release frame
  EXPECT_EQ(Placed(), 0u);
  EXPECT_EQ(E().targetFrameRate, 300);
}

TEST_F(TouchPlacement, ExactCostPlacesOneAndAFastDragOnlyOne) {
  Manager().MelleSelectedCharacterButton();
  Bar("MeeleButton").value = 5;  // exactly the cost
  TapGround({0, 0, 5});
  ASSERT_EQ(Placed(), 1u);
  EXPECT_EQ(Bar("MeeleButton").value, 0.0f);
  EXPECT_NEAR(Last()->Position().x, 0, 1e-3f);
  EXPECT_NEAR(Last()->Position().z, 5, 1e-3f);
  EXPECT_EQ(Last()->name, "MelleAttackChar(Clone)");

  // 1.5 x the cost with a fast drag: one placement, then frames that log "t1" and place nothing.
  Bar("MeeleButton").value = 7.5f;
  engine::LogCapture log;
  Down(ScreenOf({-8, 0, 0}));
  for (int i = 1; i <= 5; ++i) MoveTo(ScreenOf({-8.0f + 3.0f * static_cast<float>(i), 0, 0}));
  Up();
  EXPECT_EQ(Placed(), 2u);
  EXPECT_EQ(Bar("MeeleButton").value, 2.5f);
  EXPECT_EQ(log.Count("t1"), 6);
  EXPECT_FLOAT_EQ(Bar("MeeleButton").energySpent, 10);
}

TEST_F(TouchPlacement, HoldingStillWaitsForTheSpotToClear) {
  Manager().MelleSelectedCharacterButton();
  Down(ScreenOf({0, 0, 5}));
  E().RunFrames(5);
  EXPECT_EQ(Placed(), 1u) << "the first troop covers the spot";
  Destroy(Last());
  E().RunFrames(2);
  Up();
  EXPECT_EQ(Placed(), 2u) << "a cleared spot takes the next troop";
}

TEST_F(TouchPlacement, TheLevelChoosesTheTemplate) {
  struct Case {
    const char* handler;
    const char* bar;
    std::vector<std::string> templates;  // levels 1..7; empty: nothing placed
  } cases[] = {
      {"MelleSelectedCharacterButton", "MeeleButton",
       {"MelleAttackChar", "MelleAttackChar", "MelleAttackChar_L2", "MelleAttackChar_L2", "MelleAttackChar_L3", "MelleAttackChar_L3", ""}},
      {"PanelSelectedCharacterButton", "ArrowsButton",
       {"PanelForceChar", "PanelForceChar_L2", "PanelForceChar_L3", "PanelForceChar_L3", "PanelForceChar_L3", "PanelForceChar_L3", ""}},
      {"EquippedSelectedCharacterButton", "ArrowsButton",
       {"EquippedForceChar", "EquippedForceChar", "EquippedForceChar_L2", "EquippedForceChar_L2", "EquippedForceChar_L3", "EquippedForceChar_L3", ""}},
      {"HurdleButton", "ObstacleButton", {"Hurdle_L1", "Hurdle_L2", "Hurdle_L3", "Hurdle_L4", "Hurdle_L5", "Hurdle_L6", ""}},
  };
  float z = 0.5f;
  for (const Case& c : cases) {
    Obj("GameManager").SendMessage(c.handler);
    float x = -7.5f;  // a row of fresh spots per kind, on open ground
    z += 2.5f;
    for (int level = 1; level <= 7; ++level) {
      SCOPED_TRACE(std::string(c.handler) + " level " + std::to_string(level));
      RestoreButtonHealth& bar = Bar(c.bar);
      bar.CurrentLevel = level;
      bar.value = bar.Capacity;
      const size_t before = Placed();
      TapGround({x, 0, z});
      x += 2.5f;
      EXPECT_EQ(bar.value, 0.0f) << "paid, whether or not a template exists";
      const std::string& expected = c.templates[static_cast<size_t>(level - 1)];
      if (expected.empty()) {
        EXPECT_EQ(Placed(), before);
      } else {
        ASSERT_EQ(Placed(), before + 1);
        EXPECT_EQ(Last()->name, expected + "(Clone)");
        const bool troop = expected.rfind("Hurdle", 0) != 0;
        EXPECT_EQ(Manager().targetsForEnemy.Contains(Last()), troop);
      }
    }
  }
}

TEST_F(TouchPlacement, EquippedTroopsPayFromTheArrowsBar) {
  Manager().EquippedSelectedCharacterButton();
  Bar("ArrowsButton").CurrentLevel = 5;
  TapGround({0, 0, 5});
  ASSERT_EQ(Placed(), 1u);
  EXPECT_EQ(Last()->name, "EquippedForceChar_L3(Clone)");
  EXPECT_EQ(Bar("ArrowsButton").value, 5.0f);
  EXPECT_EQ(Bar("MeeleButton").value, 10.0f);
}

TEST_F(TouchPlacement, HurdlesOfOnePressFormAChain) {
  Manager().HurdleButton();
  CubeController& cc = Placement();
  Down(ScreenOf({0, 0, 5}));
  ASSERT_EQ(Placed(), 1u);
  engine::GameObject* h1 = Last();
  EXPECT_NEAR(Yaw(*h1), 90, 1e-3f) << "the first hurdle of a press stands across";
  MoveTo(ScreenOf({3, 0, 5}));
  ASSERT_EQ(Placed(), 2u);
  engine::GameObject* h2 = Last();
  EXPECT_NEAR(Yaw(*h2), 90, 1e-3f) << "the second copies the first's heading";
  EXPECT_EQ(cc.ScndlastSpawnedObject.Get(), h1);

  MoveTo(ScreenOf({5, 0, 8}));
  ASSERT_EQ(Placed(), 3u);
  engine::GameObject* h3 = Last();
  const float towardThird = glm::degrees(std::atan2(2.0f, 3.0f));
  EXPECT_NEAR(Yaw(*h2), towardThird, 0.05f) << "placing the third turns the second toward it";
  EXPECT_NEAR(h2->Position().y, 0.5f, 1e-4f) << "and settles it at height 0.5";
  EXPECT_NEAR(h3->Position().y, 0.0f, 1e-4f) << "the third was made at the second's height of that moment";
  EXPECT_NEAR(Yaw(*h3), towardThird, 0.05f) << "and copies its new heading";
  EXPECT_NEAR(Yaw(*h1), 90, 1e-3f) << "the first is never re-aimed";

  // A held finger with an empty bar still turns the newest hurdle toward it.
  Bar("ObstacleButton").value = 0;
  MoveTo(ScreenOf({8, 0, 12}));
  EXPECT_EQ(Placed(), 3u);
  const float towardFinger = glm::degrees(std::atan2(3.0f, 4.0f));
  EXPECT_NEAR(Yaw(*h3), towardFinger, 0.05f);

  // A new press starts a new chain: across again, and no earlier hurdle moves.
  Up();
  Bar("ObstacleButton").value = 10;
  const engine::Quat before = h3->Rotation();
  Down(ScreenOf({-8, 0, 10}));
  ASSERT_EQ(Placed(), 4u);
  // The release cleared the newest hurdle, so the new one has no predecessor to copy: it stands
  // across, not at 90 degrees plus the old chain's last heading.
  EXPECT_NEAR(Yaw(*Last()), 90, 0.05f);
  EXPECT_EQ(h3->Rotation(), before);
  Up();

  // A level without a template spends the energy and leaves the chain as it was.
  Bar("ObstacleButton").CurrentLevel = 7;
  Bar("ObstacleButton").value = 2;
  engine::GameObject* last = cc.lastSpawnedObject.Get();
  TapGround({-12, 0, 14});
  EXPECT_EQ(Placed(), 4u);
  EXPECT_EQ(Bar("ObstacleButton").value, 0.0f);
  EXPECT_EQ(cc.lastSpawnedObject.Get(), last);
}

TEST_F(TouchPlacement, AHurdleLevelWithoutATemplateLeavesTheChainCountAlone) {
  Manager().HurdleButton();
  RestoreButtonHealth& bar = Bar("ObstacleButton");
  bar.value = 10;
  Down(ScreenOf({0, 0, 5}));
  ASSERT_EQ(Placed(), 1u);
  engine::GameObject* h1 = Last();
  bar.CurrentLevel = 7;  // no template: paid, nothing placed, the chain still holds one hurdle
  MoveTo(ScreenOf({3, 0, 5}));
  EXPECT_EQ(Placed(), 1u);
  bar.CurrentLevel = 1;
  MoveTo(ScreenOf({6, 0, 8}));
  ASSERT_EQ(Placed(), 2u);
  E().RunFor(0.1);
  // The second of the chain: it copies the first's heading and re-aims nothing.
  EXPECT_NEAR(Yaw(*h1), 90, 1e-3f);
  EXPECT_NEAR(h1->Position().y, 0.0f, 1e-4f);
  EXPECT_NEAR(Yaw(*Last()), 90, 1e-3f);
  Up();
}

TEST_F(TouchPlacement, TheGapRadiusFollowsTheSelectedKind) {
  // A melee troop (a sphere of radius 0.5) at (0, 0, 5); presses 1.75 from its centre.
  Manager().MelleSelectedCharacterButton();
  TapGround({0, 0, 5});
  ASSERT_EQ(Placed(), 1u);
  E().RunFor(0.4);  // the selection pulse ends
  Manager().HurdleButton();
  TapGround({1.75f, 0, 5});
  EXPECT_EQ(Placed(), 1u) << "hurdles keep 1.5 from anything placed";
  E().RunFor(0.4);
  Manager().MelleSelectedCharacterButton();
  TapGround({1.75f, 0, 5});
  EXPECT_EQ(Placed(), 2u) << "troops keep 1";
}

TEST_F(TouchPlacement, APressThatStartsOnTheUIPlacesOnceItLeavesIt) {
  Manager().MelleSelectedCharacterButton();
  E().RunFor(0.4);  // let the pulse end
  Down(CentreOf("Canvas/ActionButtonsPanel/ArrowsButton"));
  MoveTo(CentreOf("Canvas/ActionButtonsPanel/MeeleButton"));
  EXPECT_EQ(Placed(), 0u) << "the ground behind the buttons is not touched through them";
  MoveTo(ScreenOf({0, 0, 2}));
  EXPECT_EQ(Placed(), 1u) << "placement starts on the first frame off the UI";
  Up();
  EXPECT_EQ(Comp<engine::Button>("Canvas/ActionButtonsPanel/ArrowsButton").presses, 0);
  EXPECT_FALSE(Manager().PanelForceCharBool);
}

TEST_F(TouchPlacement, TroopsAreTargetsInTheFrameTheyArePlaced) {
  Manager().PanelSelectedCharacterButton();
  Down(ScreenOf({0, 0, 5}));
  ASSERT_EQ(Placed(), 1u);
  engine::GameObject* troop = Last();
  EXPECT_FALSE(troop->GetComponent<PlayerForce>()->HasStarted()) << "still the frame of placement";
  EXPECT_TRUE(Manager().targetsForEnemy.Contains(troop));
  Up();
}

TEST_F(TouchPlacement, APressOnAnEnemyPlacesAtThePointHit) {
  engine::GameObject& enemy = E().ActiveScene().CreateObject("Enemy");
  enemy.layer = engine::Layers::NameToLayer("Enemy");
  enemy.SetPosition({0, 1, 10});
  enemy.AddComponent<engine::SphereCollider>().radius = 1;
  Manager().MelleSelectedCharacterButton();
  TapGround({0, 1, 10});
  ASSERT_EQ(Placed(), 1u);
  EXPECT_NEAR(glm::distance(Last()->Position(), Vec3(0, 1, 10)), 1.0f, 1e-3f) << "on the enemy's surface";
  EXPECT_GT(Last()->Position().y, 1.0f);
}

}  // namespace
}  // namespace game::testing
