/*
 * Runs particle effects loaded from JSON through simulated time and checks the play count, the
 * clock and whether the object outlives its effect. Both effects last 0.5 seconds, and the RunFor
 * lengths are picked to stop just before or after that end.
 */
#include "platform/Particles.h"

#include "TestSupport.h"

namespace {
using namespace testing_support;

class ParticlesTest : public EngineTest {};

TEST_F(ParticlesTest, ClearRewindAndPlayStartTheEffectOver) {
  LoadJson(R"({"objects": [{"name": "Fx", "components": [{"type": "ParticleSystem", "duration": 0.5, "destroyOnEnd": false}]}]})");
  auto& fx = Comp<engine::ParticleSystem>("Fx");
  EXPECT_TRUE(fx.isPlaying);  // plays on creation
  Eng().RunFor(0.6);
  EXPECT_FALSE(fx.isPlaying);
  fx.Clear();
  fx.SetTime(0);
  fx.Play();
  EXPECT_EQ(fx.plays, 2);
  Eng().RunFor(0.2);
  EXPECT_TRUE(fx.isPlaying);
  EXPECT_NEAR(fx.time, 0.2f, 1e-4);
  // A play that ran to its end also starts over when simply played again.
  Eng().RunFor(0.4);
  fx.Play();
  Eng().Step();
  EXPECT_TRUE(fx.isPlaying);
  EXPECT_EQ(fx.plays, 3);
}

TEST_F(ParticlesTest, AnEffectEndsItselfWhenAsked) {
  LoadJson(R"({"objects": [{"name": "Fx", "components": [{"type": "ParticleSystem", "duration": 0.5}]}]})");
  // A Ref turns false once its object is destroyed, so it can still be tested afterwards.
  engine::Ref<engine::GameObject> fx(&Obj("Fx"));
  Eng().RunFor(0.48);
  EXPECT_TRUE(fx);
  Eng().RunFor(0.04);
  EXPECT_FALSE(fx);
}

}  // namespace
