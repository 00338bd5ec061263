#include "platform/Tween.h"

#include "TestSupport.h"

namespace {
using namespace testing_support;
using engine::GameObject;
using engine::Vec3;

class TweenTest : public EngineTest {
 protected:
  void SetUp() override { LoadJson(R"({"objects": [{"name": "Stone", "position": [0, 1, 0]}]})"); }
  engine::Tweens& Tw() { return Eng().GetTweens(); }
};

TEST_F(TweenTest, JumpIsOneHopAboveTheStraightPathEasedOverTheWholeJump) {
  GameObject& stone = Obj("Stone");
  bool landed = false;
  Tw().LocalJump(stone, {0, 0, 10}, 3, 2, engine::Ease::OutQuad, [&] { landed = true; });
  float highest = 0;
  double peakAt = 0;
  while (!landed && Eng().Time() < 3) {
    Eng().Step();
    const Vec3 p = stone.LocalPosition();
    const float e = p.z / 10;  // progress along the straight path
    EXPECT_NEAR(p.y, (1 - e) + 3 * 4 * e * (1 - e), 1e-4);
    if (p.y - (1 - e) > highest) {
      highest = p.y - (1 - e);
      peakAt = Eng().Time();
    }
  }
  EXPECT_TRUE(landed);
  EXPECT_NEAR(Eng().Time(), 2, 0.021);
  EXPECT_EQ(stone.LocalPosition(), Vec3(0, 0, 10));
  EXPECT_NEAR(highest, 3, 0.01);
  // Out-quadratic over the whole jump: the top (half the way) comes after 29% of the time.
  EXPECT_NEAR(peakAt, 2 * (1 - std::sqrt(0.5)), 0.03);
}

TEST_F(TweenTest, LookAtPitchesAndTweensDieWithTheirTarget) {
  GameObject& stone = Obj("Stone");
  Tw().LookAt(stone, {0, 11, 10}, 0.001f);
  Eng().Step();
  const Vec3 f = stone.Forward();
  EXPECT_NEAR(f.y, std::sqrt(0.5f), 1e-4);
  EXPECT_NEAR(f.z, std::sqrt(0.5f), 1e-4);

  bool completed = false;
  Tw().LocalJump(stone, {5, 0, 0}, 1, 1, engine::Ease::OutQuad, [&] { completed = true; });
  Eng().Step();
  engine::Destroy(&stone);
  Eng().RunFor(2);
  EXPECT_FALSE(completed);
  EXPECT_EQ(Tw().ActiveCount(), 0u);
}

TEST_F(TweenTest, CallbacksMayStartAndKillTweens) {
  GameObject& stone = Obj("Stone");
  std::vector<uint64_t> spawned;
  engine::TweenDef def{&stone, nullptr, {}, {}};
  engine::TweenStep step;
  step.duration = 0.1f;
  step.apply = [&](float, float) {
    // Enough new tweens to move the list while it is being walked.
    for (int i = 0; i < 64; ++i) spawned.push_back(Tw().MoveY(stone, 2, 1));
    Tw().Kill(spawned.front());
  };
  def.steps.push_back(step);
  Tw().Play(std::move(def));
  Eng().Step();
  EXPECT_FALSE(Tw().IsActive(spawned.front()));
  EXPECT_TRUE(Tw().IsActive(spawned.back()));
  Eng().RunFor(2);
  EXPECT_NEAR(stone.Position().y, 2, 1e-4);
}

}  // namespace

namespace {
TEST_F(TweenTest, OverlappingPulsesOnOneObjectLeaveItWhereItStarted) {
  LoadJson(R"({"objects": [{"name": "Button", "scale": [1.5, 2, 1]}]})");
  engine::GameObject& b = Obj("Button");
  auto& tweens = Eng().GetTweens();
  int done = 0;
  tweens.ScaleSteps(b, {{0.09f, 0.15f}, {-0.09f, 0.15f}}, [&] { ++done; });
  Eng().RunFrames(4);  // the second press comes mid-pulse
  tweens.ScaleSteps(b, {{0.09f, 0.15f}, {-0.09f, 0.15f}}, [&] { ++done; });
  Eng().RunFrames(3);
  EXPECT_GT(b.LocalScale().x, 1.5f + 0.09f);  // both pulses push at once
  Eng().RunFor(0.5);
  EXPECT_EQ(done, 2);
  EXPECT_NEAR(b.LocalScale().x, 1.5f, 1e-5);
  EXPECT_NEAR(b.LocalScale().y, 2.0f, 1e-5);
  EXPECT_NEAR(b.LocalScale().z, 1.0f, 1e-5);
}
}  // namespace
