// The unit-type selection handlers on the battle manager, pressed through the action buttons.
#include "deploy/DeployFixture.h"
#include "platform/UI.h"

namespace game::testing {
namespace {

const std::string kPanel = "Canvas/ActionButtonsPanel/";

class Selection : public DeployScene {
 protected:
  void SetUp() override {
    DeployScene::SetUp();
    Start();
    E().Step();
  }
  bool Selected(const std::string& button) {
    const bool normal = Comp<engine::Image>(kPanel + button + "/Normal").IsEnabled();
    const bool picked = Comp<engine::Image>(kPanel + button + "/Selected").IsEnabled();
    EXPECT_NE(normal, picked) << button << " shows exactly one look";
    return picked;
  }
  std::vector<bool> Flags() {
    GameManager& m = Manager();
    return {m.MelleAttackCharBool, m.PanelForceCharBool, m.EquippedForceCharBool, m.HurdlesBool};
  }
  engine::Button& ButtonOf(const std::string& name) { return Comp<engine::Button>(kPanel + name); }
};

TEST_F(Selection, EachControlSelectsItsKindAndHighlightsItsButton) {
  EXPECT_EQ(Flags(), (std::vector<bool>{false, false, false, false}));
  struct Case {
    const char* control;
    std::vector<bool> flags;
    const char* highlighted;
  } cases[] = {
      {"MeeleButton", {true, false, false, false}, "MeeleButton"},
      {"ObstacleButton", {false, false, false, true}, "ObstacleButton"},
      {"ArrowsButton", {false, true, false, false}, "ArrowsButton"},
      {"EquippedButton", {false, false, true, false}, "ArrowsButton"},  // the equipped kind shares it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    Tap(kPanel + c.control);
    EXPECT_EQ(Flags(), c.flags);
    for (const char* b : {"MeeleButton", "ArrowsButton", "EquippedButton", "ObstacleButton"})
      EXPECT_EQ(Selected(b), std::string(b) == c.highlighted) << b;
    E().RunFor(0.4);  // let the pulse end before the next case
  }
}

TEST_F(Selection, ThePulseLocksTheButtonForPointThreeSeconds) {
  engine::GameObject& melee = Obj(kPanel + "MeeleButton");
  Tap(kPanel + "MeeleButton");  // the press lands in the second frame's UI phase
  EXPECT_FALSE(ButtonOf("MeeleButton").IsEnabled());
  EXPECT_GT(melee.LocalScale().x, 1.0f);
  // A second press during the pulse is ignored.
  Manager().MelleAttackCharBool = false;
  Tap(kPanel + "MeeleButton");
  EXPECT_FALSE(Manager().MelleAttackCharBool);
  EXPECT_EQ(ButtonOf("MeeleButton").presses, 1);
  // 0.3 s after the press (two taps took 0.08 s of it) the button takes presses again at its old size.
  E().RunFor(0.3 - 0.06 - 0.02);
  EXPECT_FALSE(ButtonOf("MeeleButton").IsEnabled());
  E().RunFor(0.04);
  EXPECT_TRUE(ButtonOf("MeeleButton").IsEnabled());
  EXPECT_NEAR(melee.LocalScale().x, 1.0f, 1e-5f);
  EXPECT_NEAR(melee.LocalScale().y, 1.0f, 1e-5f);
  Tap(kPanel + "MeeleButton");
  EXPECT_TRUE(Manager().MelleAttackCharBool);
}

TEST_F(Selection, TwoQuickPressesOnDifferentControlsBothPulse) {
  Tap(kPanel + "MeeleButton");
  Tap(kPanel + "ObstacleButton");
  EXPECT_EQ(Flags(), (std::vector<bool>{false, false, false, true}));
  EXPECT_FALSE(Selected("MeeleButton"));
  EXPECT_TRUE(Selected("ObstacleButton"));
  EXPECT_FALSE(ButtonOf("MeeleButton").IsEnabled());
  EXPECT_FALSE(ButtonOf("ObstacleButton").IsEnabled());
  EXPECT_GT(Obj(kPanel + "MeeleButton").LocalScale().x, 1.0f);
  EXPECT_GT(Obj(kPanel + "ObstacleButton").LocalScale().x, 1.0f);
  E().RunFor(0.5);
  EXPECT_TRUE(ButtonOf("MeeleButton").IsEnabled());
  EXPECT_TRUE(ButtonOf("ObstacleButton").IsEnabled());
  EXPECT_NEAR(Obj(kPanel + "ObstacleButton").LocalScale().z, 1.0f, 1e-5f);
}

TEST_F(Selection, BothUpgradeToggles) {
  engine::GameObject& panel = Obj("Canvas/UpgradePanel");
  Manager().DeactivaeUpgradeUI();  // on a hidden panel: opens it
  EXPECT_TRUE(panel.ActiveInHierarchy());
  Manager().ActivaeUpgradeUI();  // on an open panel: closes it
  EXPECT_FALSE(panel.ActiveInHierarchy());
  Tap("Canvas/UpgradeButton");
  EXPECT_TRUE(panel.ActiveInHierarchy());
  Tap("Canvas/UpgradePanel/CloseButton");
  EXPECT_FALSE(panel.ActiveInHierarchy());
}

}  // namespace
}  // namespace game::testing
