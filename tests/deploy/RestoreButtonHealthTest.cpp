#include "deploy/RestoreButtonHealth.h"

#include "deploy/DeployFixture.h"
#include "platform/Input.h"
#include "platform/UI.h"

namespace game::testing {
namespace {

using engine::Color;

void ExpectColor(Color a, Color b) {
  EXPECT_NEAR(a.r, b.r, 1e-6f);
  EXPECT_NEAR(a.g, b.g, 1e-6f);
  EXPECT_NEAR(a.b, b.b, 1e-6f);
  EXPECT_NEAR(a.a, b.a, 1e-6f);
}

TEST(HexToColor, ReadsBytesWithOrWithoutPrefixes) {
  const Color ready{69 / 255.0f, 199 / 255.0f, 1, 1};
  struct Case {
    const char* hex;
    Color expected;
  } cases[] = {
      {"45c7ff", ready},
      {"#45C7FF", ready},
      {"0x45c7ff", ready},
      {"45c7ff80", {69 / 255.0f, 199 / 255.0f, 1, 128 / 255.0f}},
      {"45c7ff8", ready},         // 7 digits: no alpha
      {"4", {0, 0, 0, 1}},        // outside the contract: reads as zeros, never past the end
      {"zz0000", {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    ExpectColor(RestoreButtonHealth::HexToColor(c.hex), c.expected);
  }
}

class EnergyBar : public DeployScene {
 protected:
  engine::Text& Label(const std::string& button, const char* child) {
    return Comp<engine::Text>("Canvas/ActionButtonsPanel/" + button + "/" + child);
  }
  Color Fill(const std::string& button) { return Comp<engine::Image>("Canvas/ActionButtonsPanel/" + button + "/Bar/Fill").color; }
};

TEST_F(EnergyBar, LoadsTheStoredLevel) {
  // First run: level 1, shown and stored.
  Start();
  E().Step();
  EXPECT_EQ(Bar("MeeleButton").CurrentLevel, 1);
  EXPECT_EQ(Label("MeeleButton", "Level").text, "Level 1");
  EXPECT_EQ(E().Prefs().GetInt("Player_CurrentLevelMelee", -1), 1);

  // A stored 0 is used this run; 1 is stored for the next.
  Start({{"Player_CurrentLevelArrows", 0}, {"Player_CurrentLevelObstacle", 4}});
  E().Step();
  EXPECT_EQ(Bar("ArrowsButton").CurrentLevel, 0);
  EXPECT_EQ(Label("ArrowsButton", "Level").text, "Level 0");
  EXPECT_EQ(E().Prefs().GetInt("Player_CurrentLevelArrows"), 1);
  EXPECT_EQ(Bar("ObstacleButton").CurrentLevel, 4);
  EXPECT_EQ(E().Prefs().GetInt("Player_CurrentLevelObstacle"), 4);
}

TEST_F(EnergyBar, AScenePresetLevelLastsOneRun) {
  Start();
  Bar("MeeleButton").CurrentLevel = 3;  // as if the scene set it
  E().Step();
  EXPECT_EQ(Bar("MeeleButton").CurrentLevel, 3);
  EXPECT_EQ(Label("MeeleButton", "Level").text, "Level 3");
  EXPECT_EQ(E().Prefs().GetInt("Player_CurrentLevelMelee"), 1);
  Reload();
  E().Step();
  EXPECT_EQ(Bar("MeeleButton").CurrentLevel, 1);
}

TEST_F(EnergyBar, SaveAddsToTheStoredLevel) {
  Start({{"Player_CurrentLevelMelee", 2}});
  E().Step();
  Bar("MeeleButton").SavePlayerLevel(1);
  EXPECT_EQ(E().Prefs().GetInt("Player_CurrentLevelMelee"), 3);
  EXPECT_EQ(Bar("MeeleButton").CurrentLevel, 3);
  EXPECT_EQ(Label("MeeleButton", "Level").text, "Level 3");
  // No wrap-around at the top of the range.
  E().Prefs().SetInt("Player_CurrentLevelMelee", 2147483647);
  Bar("MeeleButton").SavePlayerLevel(1);
  EXPECT_EQ(Bar("MeeleButton").CurrentLevel, 2147483647);
}

TEST_F(EnergyBar, RefillsWithoutOvershootAndColoursByTheValueBeforeTheRefill) {
  Start();
  E().Step();  // first frame: ready colour whatever the value, label and slider set
  auto& bar = Bar("MeeleButton");  // Capacity 5, totalValue 10, speed 2, frame 0.02 s: 0.04 a frame
  EXPECT_EQ(Label("MeeleButton", "Energy").text, "10");
  EXPECT_FLOAT_EQ(Comp<engine::Slider>("Canvas/ActionButtonsPanel/MeeleButton/Bar").maxValue, 10);

  // Full: nothing moves, even when the display was changed behind its back.
  Label("MeeleButton", "Energy").text = "x";
  E().Step();
  EXPECT_EQ(Label("MeeleButton", "Energy").text, "x");

  // Short of the cost: red for the frame, even though this frame's refill crosses the cost.
  bar.value = 4.98f;
  E().Step();
  ExpectColor(Fill("MeeleButton"), RestoreButtonHealth::kRed);
  EXPECT_GT(bar.value, 5.0f);
  EXPECT_EQ(Label("MeeleButton", "Energy").text, "5");
  E().Step();  // starts at >= Capacity: ready again
  ExpectColor(Fill("MeeleButton"), RestoreButtonHealth::ReadyColor());

  // Exactly the cost is affordable: ready colour.
  bar.value = 5;
  E().Step();
  ExpectColor(Fill("MeeleButton"), RestoreButtonHealth::ReadyColor());

  // A step larger than the gap lands exactly on the maximum.
  bar.value = 9.99f;
  E().Step();
  EXPECT_EQ(bar.value, 10.0f);
  EXPECT_FLOAT_EQ(Comp<engine::Slider>("Canvas/ActionButtonsPanel/MeeleButton/Bar").value, 10);
  EXPECT_EQ(Label("MeeleButton", "Energy").text, "10");
}

TEST_F(EnergyBar, TheDrainKeyTakesTenDownToZero) {
  Start();
  E().Step();
  auto& bar = Bar("MeeleButton");
  bar.totalValue = 30;
  bar.speed = 25;  // 0.5 a frame keeps the numbers exact
  bar.value = 12;
  auto& slider = Comp<engine::Slider>("Canvas/ActionButtonsPanel/MeeleButton/Bar");
  slider.maxValue = 30;  // set from totalValue on the first frame only
  E().GetInputSource().KeyDown(engine::KeyCode::L);
  E().Step();  // refill to 12.5, then the key
  EXPECT_EQ(bar.value, 2.5f);
  EXPECT_EQ(Label("MeeleButton", "Energy").text, "2.5");
  // The number follows at once; the slider and the colour only with the next refill.
  EXPECT_FLOAT_EQ(slider.value, 12.5f);
  ExpectColor(Fill("MeeleButton"), RestoreButtonHealth::ReadyColor());
  E().Step();
  EXPECT_FLOAT_EQ(slider.value, 3.0f);
  ExpectColor(Fill("MeeleButton"), RestoreButtonHealth::kRed);
  bar.value = 4;
  E().GetInputSource().KeyDown(engine::KeyCode::L);
  E().Step();  // 4.5, then the key: not below 0
  EXPECT_EQ(bar.value, 0.0f);
  EXPECT_EQ(Label("MeeleButton", "Energy").text, "0");
}

}  // namespace
}  // namespace game::testing
