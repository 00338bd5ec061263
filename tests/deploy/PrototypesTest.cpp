// The placement prototypes on a scene of their own.
#include "deploy/ClickerSystem.h"
#include "deploy/DeployFixture.h"
#include "deploy/Swipe.h"
#include "deploy/TestCubeController.h"

namespace game::testing {
namespace {

using engine::Vec3;

// Each test gets a fresh engine with the Prototypes scene, then drives its components by scripted
// pointer input, direct calls or SendMessage and checks logs, scales and object counts. SetUp
// loads without stepping, so a test's own first Step runs the first frame, and a log capture
// opened before or after that Step decides whether first-frame messages are seen.
class Prototypes : public DeployScene {
 protected:
  void SetUp() override {
    DeployScene::SetUp();
    Start({}, "Prototypes");
  }
  int CountNamed(const std::string& name) {
    int n = 0;
    E().ActiveScene().ForEach([&](engine::GameObject& g) { n += g.name == name; });
    return n;
  }
};

TEST_F(Prototypes, SwipeLogsTheDifferenceOfPressAndRelease) {
  E().Step();
  engine::LogCapture log;
  Down({100, 200});
  MoveTo({180, 190});
  // Up() would release at the last moved position, (180, 190). Releasing at a new point shows that
  // the release position counts: 220 - 100 = 120 and 164.5 - 200 = -35.5.
  E().GetInputSource().PointerUp({220, 164.5f});
  E().Step();
  // A tap without movement.
  Down({50, 50});
  Up();
  std::vector<std::string> swipes;
  for (const auto& t : log.Texts())
    if (t != "t1") swipes.push_back(t);  // the drag prototype's lines
  EXPECT_EQ(swipes, (std::vector<std::string>{"Swipe direction: (120.00, -35.50, 0.00)",
                                                   "Swipe direction: (0.00, 0.00, 0.00)"}));
  EXPECT_EQ(Comp<Swipe>("Swipe").GetSwipeDirection(), Vec3(0, 0, 0));
  // A small negative keeps its sign when rounded to zero, and 1.005f is stored slightly below
  // 1.005, so it rounds down to 1.00.
  EXPECT_EQ(Swipe::FormatVector({-0.004f, 1.005f, 12345.678f}), "(-0.00, 1.00, 12345.68)");
}

TEST_F(Prototypes, ClickerGrowsShrinksAndMultiplies) {
  E().Step();
  auto& clicker = Comp<ClickerSystem>("Clicker");
  clicker.SizeSystem();
  clicker.StrenghtSystem();
  const Vec3 a = Obj("A").LocalScale(), b = Obj("B").LocalScale();
  EXPECT_NEAR(a.x, 1.05f, 1e-5f);
  EXPECT_NEAR(b.y, 0.55f, 1e-5f);
  EXPECT_NEAR(b.z, 1.05f, 1e-5f);
  // Each call takes 0.2 off the height: 0.55 - 3 * 0.2 = -0.05.
  for (int i = 0; i < 3; ++i) clicker.StrenghtSystem();  // no lower bound
  EXPECT_NEAR(Obj("B").LocalScale().y, -0.05f, 1e-5f);

  Obj("Clicker").SendMessage("CountSystem");
  ASSERT_EQ(clicker.availbelSpawnedObjects.size(), 3u);
  engine::GameObject* clone = clicker.availbelSpawnedObjects.back().Get();
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone->Position(), Vec3(1, 2, 3)) << "at the template's own pose";
  EXPECT_NEAR(clone->EulerAngles().y, 45, 1e-3f);
  // A destroyed entry is passed over.
  Destroy(&Obj("A"));
  E().Step();
  clicker.SizeSystem();
  EXPECT_NEAR(clone->LocalScale().x, 1.25f, 1e-5f);
}

TEST_F(Prototypes, SpawnPrefabsClonesOnItsOwnSpot) {
  E().Step();
  EXPECT_EQ(CountNamed("Token(Clone)"), 10) << "ten by default; a negative count makes none";
  E().ActiveScene().ForEach([&](engine::GameObject& g) {
    if (g.name == "Token(Clone)") {
      EXPECT_EQ(g.Position(), Vec3(4, 0, 6));
    }
  });
}

TEST_F(Prototypes, TestListsMeshesAndBlendShapes) {
  // Opened before the first Step because the expected warnings come in that frame.
  engine::LogCapture log;
  E().Step();
  std::vector<std::string> warnings;
  for (const auto& l : log.Lines())
    if (l.kind == engine::LogKind::Warning) warnings.push_back(l.text);
  EXPECT_EQ(warnings, (std::vector<std::string>{"hello", "Body\n    Smile\n    Blink\n"}));
}

TEST_F(Prototypes, TheDragPrototypeLogsAndPlacesNothing) {
  E().Step();
  const size_t objects = [&] {
    size_t n = 0;
    E().ActiveScene().ForEach([&](engine::GameObject&) { ++n; });
    return n;
  }();
  engine::LogCapture log;
  Down({500, 900});
  MoveTo({500, 1000});
  Up();
  // The press and move frames log one line each; the release frame logs none.
  EXPECT_EQ(log.Count("t1"), 2);
  auto& dragger = Comp<TestCubeController>("Dragger");
  EXPECT_EQ(dragger.dragSteps, 2);
  // The 100-pixel move gives 2 steps of 40 and carries 20 over.
  EXPECT_NEAR(dragger.dragRemainder, 20, 1e-3f);
  EXPECT_EQ(TestCubeController::instance.Get(), &dragger);
  size_t after = 0;
  E().ActiveScene().ForEach([&](engine::GameObject&) { ++after; });
  EXPECT_EQ(after, objects);
}

}  // namespace
}  // namespace game::testing
