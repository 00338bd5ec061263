// Screen-space layout, the UI raycast and the event system's presses, on the deployment scene.
#include "deploy/DeployFixture.h"
#include "platform/Canvas.h"
#include "platform/EventSystem.h"
#include "platform/UI.h"

namespace game::testing {
namespace {

using engine::Vec2;

class UILayout : public DeployScene {};

void ExpectNear(Vec2 a, Vec2 b, float tol = 0.05f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
}

TEST_F(UILayout, AnchorsPlaceElementsOnAnyScreen) {
  Start();
  // The reference screen: the bottom strip spans the width, the button sits in it left of centre.
  auto panel = engine::ScreenRectOf(Obj("Canvas/ActionButtonsPanel"));
  ExpectNear(panel->min, {0, 20});
  ExpectNear(panel->max, {1080, 280});
  auto melee = engine::ScreenRectOf(Obj("Canvas/ActionButtonsPanel/MeeleButton"));
  ExpectNear(melee->min, {50, 50});
  ExpectNear(melee->max, {250, 250});
  auto cash = engine::ScreenRectOf(Obj("Canvas/CashPanel"));  // anchored to the top edge
  ExpectNear(cash->max, {690, 1880});

  // A narrower, shorter phone: the canvas scales by the blend of both ratios and keeps the anchors.
  E().screenSize = {720, 1600};
  const float k = Comp<engine::Canvas>("Canvas").ScaleFactor({720, 1600});
  EXPECT_NEAR(k, std::sqrt((720.0f / 1080) * (1600.0f / 1920)), 1e-5f);
  panel = engine::ScreenRectOf(Obj("Canvas/ActionButtonsPanel"));
  ExpectNear(panel->min, {0, 20 * k});
  ExpectNear(panel->max, {720, 280 * k});
  melee = engine::ScreenRectOf(Obj("Canvas/ActionButtonsPanel/MeeleButton"));
  ExpectNear(melee->Center(), {(720 / k / 2 - 390) * k, 150 * k});
  cash = engine::ScreenRectOf(Obj("Canvas/CashPanel"));
  EXPECT_NEAR(cash->max.y, 1600 - 40 * k, 0.05f);

  // Outside a canvas there is no rectangle.
  EXPECT_FALSE(engine::ScreenRectOf(Obj("Ground")));
}

TEST_F(UILayout, LocalScaleScalesAboutThePivotAndReachesChildren) {
  Start();
  Obj("Canvas/ActionButtonsPanel/MeeleButton").SetLocalScale({1.5f, 1.5f, 1.5f});
  const auto melee = engine::ScreenRectOf(Obj("Canvas/ActionButtonsPanel/MeeleButton"));
  ExpectNear(melee->min, {0, 0});
  ExpectNear(melee->max, {300, 300});
  const auto normal = engine::ScreenRectOf(Obj("Canvas/ActionButtonsPanel/MeeleButton/Normal"));
  ExpectNear(normal->min, {0, 0});
  ExpectNear(normal->max, {300, 300});

  // The action buttons are hidden by scaling their panel to 0: nothing of them can be touched.
  Obj("Canvas/ActionButtonsPanel").SetLocalScale({0, 0, 0});
  EXPECT_TRUE(engine::ScreenRectOf(Obj("Canvas/ActionButtonsPanel/MeeleButton"))->IsEmpty());
  EXPECT_TRUE(engine::RaycastAllUI(E().ActiveScene(), {150, 150}).empty());
}

TEST_F(UILayout, RaycastListsTargetsTopmostFirst) {
  Start();
  const auto hits = engine::RaycastAllUI(E().ActiveScene(), {150, 150});
  std::vector<std::string> paths;
  for (auto* g : hits) paths.push_back(g->Path());
  // Picture is drawn over Normal, Normal over the button; the disabled selected image and the
  // labels that are not raycast targets are left out.
  EXPECT_EQ(paths, (std::vector<std::string>{"Canvas/ActionButtonsPanel/MeeleButton/Picture",
                                             "Canvas/ActionButtonsPanel/MeeleButton/Normal",
                                             "Canvas/ActionButtonsPanel/MeeleButton"}));
  EXPECT_EQ(engine::ButtonAt(E().ActiveScene(), {150, 150}), &Comp<engine::Button>("Canvas/ActionButtonsPanel/MeeleButton"));
  EXPECT_TRUE(engine::RaycastAllUI(E().ActiveScene(), {540, 900}).empty()) << "mid-screen is ground";

  // An inactive panel is not hit; once shown it covers the middle of the screen.
  Obj("Canvas/UpgradePanel").SetActive(true);
  const auto over = engine::RaycastAllUI(E().ActiveScene(), {540, 1410});
  ASSERT_FALSE(over.empty());
  EXPECT_EQ(over.front()->Path(), "Canvas/UpgradePanel/MeleeUpgrade");
  // A disabled canvas takes no touches at all.
  Comp<engine::Canvas>("Canvas").SetEnabled(false);
  EXPECT_TRUE(engine::RaycastAllUI(E().ActiveScene(), {150, 150}).empty());
}

TEST_F(UILayout, AReleaseOverThePressedButtonPressesIt) {
  Start();
  E().Step();
  auto& melee = Comp<engine::Button>("Canvas/ActionButtonsPanel/MeeleButton");
  Tap("Canvas/ActionButtonsPanel/MeeleButton");
  EXPECT_EQ(melee.presses, 1);
  EXPECT_TRUE(Manager().MelleAttackCharBool);

  // Down on the arrows button, slide off onto the ground, lift: cancelled.
  auto& arrows = Comp<engine::Button>("Canvas/ActionButtonsPanel/ArrowsButton");
  Down(CentreOf("Canvas/ActionButtonsPanel/ArrowsButton"));
  MoveTo({540, 900});
  Up();
  EXPECT_EQ(arrows.presses, 0);
  // Down on the ground, lift over the button: not a press of it either.
  Down({540, 900});
  MoveTo(CentreOf("Canvas/ActionButtonsPanel/ArrowsButton"));
  Up();
  EXPECT_EQ(arrows.presses, 0);
  EXPECT_TRUE(Manager().MelleAttackCharBool);
  EXPECT_FALSE(Comp<engine::EventSystem>("EventSystem").pressedObject);
}

}  // namespace
}  // namespace game::testing
