#include <cmath>

#include "TestSupport.h"
#include "battle/GameManager.h"
#include "combat/AddForceAtAngle.h"
#include "combat/DestroyObject.h"
#include "combat/HealthSystem.h"
#include "platform/Physics.h"

namespace {
using namespace testing_support;
using engine::GameObject;
using engine::Vec3;

const char* kScene = R"({
  "templates": [{"name": "Death", "components": [{"type": "ParticleSystem", "duration": 100}]}],
  "objects": [
    {"name": "GameManager", "components": [{"type": "GameManager", "DeathParticle": {"template": "Death"},
      "targetsForPlayer": ["Worn", "Plain"]}]},
    {"name": "Spark", "components": [{"type": "DestroyObject", "DestroyTimeDelay": 0.5}]},
    {"name": "Smoke", "components": [{"type": "DestroyObject"}]},
    {"name": "Worn", "position": [2, 0, 0], "components": [{"type": "HealthSystem", "isPlayerForce": true}, {"type": "DestroyGo"}]},
    {"name": "Plain", "components": [{"type": "HealthSystem", "isPlayerForce": true}]},
    {"name": "Fresh", "components": [{"type": "HealthSystem", "Health": 1}, {"type": "DestroyGo"}]},
    {"name": "Crate", "components": [{"type": "Rigidbody"}, {"type": "AddForceAtAngle", "rb": "Crate"}]}
  ]
})";

class TimedEffectsTest : public EngineTest {
 protected:
  void SetUp() override {
    LoadJson(kScene);
    Eng().Step();
  }
  int Effects() {
    int n = 0;
    for (const auto& r : Eng().ActiveScene().Roots())
      if (r->name == "Death(Clone)") ++n;
    return n;
  }
  void PressA() { Eng().GetInputSource().KeyDown(engine::KeyCode::A); }
};

TEST_F(TimedEffectsTest, DestroyObjectEndsItsObjectAfterTheDelay) {
  engine::Ref<GameObject> spark(&Obj("Spark")), smoke(&Obj("Smoke"));
  Eng().RunFor(0.46);
  EXPECT_TRUE(spark);
  Eng().RunFor(0.04);
  EXPECT_FALSE(spark);  // 0.5 s after its first frame
  Eng().RunFor(1.46);
  EXPECT_TRUE(smoke);
  Eng().RunFor(0.04);
  EXPECT_FALSE(smoke);  // the default, 2 s
}

TEST_F(TimedEffectsTest, DestroyGoRemovesAtExactlyZeroWithoutPaying) {
  auto& gm = Comp<game::GameManager>("GameManager");
  const int32_t cash = gm.currentCash;
  engine::Ref<GameObject> worn(&Obj("Worn")), plain(&Obj("Plain")), fresh(&Obj("Fresh"));
  for (const char* name : {"Worn", "Plain"}) Comp<game::HealthSystem>(name).DamageHealth(100);
  // Both sit at 0, which the hit points still count as alive: no kill, no cash, still listed.
  EXPECT_FALSE(Comp<game::HealthSystem>("Worn").isDead);
  EXPECT_EQ(gm.targetsForPlayer.size(), 2u);
  Eng().Step();
  EXPECT_FALSE(worn);  // DestroyGo counts 0 as worn out
  EXPECT_TRUE(plain);
  EXPECT_TRUE(fresh);  // 1 left: nothing
  EXPECT_EQ(gm.currentCash, cash);
  ASSERT_EQ(Effects(), 1);
  for (const auto& r : Eng().ActiveScene().Roots())
    if (r->name == "Death(Clone)") {
      EXPECT_EQ(r->Position(), Vec3(2, 1, 0));
    }
}

TEST_F(TimedEffectsTest, PushDirectionFollowsTheAngle) {
  struct Case {
    float angle;
    Vec3 direction;
  };
  const float h = std::sqrt(0.5f);
  const Case cases[] = {{0, {0, 0, 1}}, {45, {0, h, h}}, {90, {0, 1, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    auto& push = Comp<game::AddForceAtAngle>("Crate");
    push.angle = c.angle;
    EXPECT_NEAR(glm::length(push.PushForce() - c.direction * 10.0f), 0, 1e-4);
  }
}

TEST_F(TimedEffectsTest, KeyAPushesForThreeSecondsAndIgnoresPressesMeanwhile) {
  auto& push = Comp<game::AddForceAtAngle>("Crate");
  auto& body = Comp<engine::Rigidbody>("Crate");
  PressA();
  Eng().Step();
  EXPECT_TRUE(push.Isforce);
  Eng().RunFor(1.5);
  PressA();  // during the push: ignored, the push does not get longer
  Eng().RunFor(1.46);
  EXPECT_TRUE(push.Isforce);
  Eng().RunFor(0.04);
  EXPECT_FALSE(push.Isforce);
  Eng().Step();
  // Force 10 at 45 degrees on mass 1 for 3 s: 30 units/s, up and forward in equal parts.
  EXPECT_NEAR(body.velocity.y, 30 * std::sqrt(0.5f), 0.25f);
  EXPECT_NEAR(body.velocity.y, body.velocity.z, 1e-3);
  EXPECT_EQ(body.velocity.x, 0);
  const Vec3 v = body.velocity;
  Eng().RunFor(1);
  EXPECT_EQ(body.velocity, v);  // idle: no more force
  PressA();
  Eng().Step();
  EXPECT_TRUE(push.Isforce);  // idle again, a new press starts a new push
}

TEST_F(TimedEffectsTest, AnEarlierWaitEndsThePushThatRunsWhenItEnds) {
  // AddForce by name only starts the 3 s wait; a push started by the key a second later is cut
  // short when that earlier wait ends, not 3 s after the key.
  auto& push = Comp<game::AddForceAtAngle>("Crate");
  push.AddForce();
  EXPECT_FALSE(push.Isforce);
  Eng().RunFor(1);
  PressA();
  Eng().Step();
  EXPECT_TRUE(push.Isforce);
  Eng().RunFor(1.9);
  EXPECT_TRUE(push.Isforce);
  Eng().RunFor(0.12);
  EXPECT_FALSE(push.Isforce) << "the first wait ended it";
  Eng().RunFor(1.2);
  EXPECT_FALSE(push.Isforce);
}

}  // namespace
