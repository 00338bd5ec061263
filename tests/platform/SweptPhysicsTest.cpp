#include "platform/Physics.h"

#include "TestSupport.h"

namespace {
using namespace testing_support;
using engine::GameObject;
using engine::Vec3;

// Records the names of the objects whose bodies entered its object's trigger volumes.
class TriggerProbe : public engine::Component {
 public:
  std::vector<std::string> entered;
  static void Describe(engine::TypeBuilder<TriggerProbe>&) {}
  void OnTriggerEnter(engine::Collider& other) override { entered.push_back(other.Owner().name); }
};

class SweptPhysicsTest : public EngineTest {
 protected:
  void SetUp() override { BATTLE_REGISTER_TYPE(TriggerProbe); }
  // A small trigger (an arrow's) flying along +Z by its rigid body, and units standing in its path.
  void Open(double frameTime, float speed, std::vector<float> unitsAtZ) {
    engine::EngineDef def;
    def.fixedDeltaTime = frameTime;
    MakeEngine(def);
    std::string units;
    for (size_t i = 0; i < unitsAtZ.size(); ++i)
      units += R"(, {"name": "Unit)" + std::to_string(i) + R"(", "position": [0, 0, )" + std::to_string(unitsAtZ[i]) +
               R"(], "components": [{"type": "CapsuleCollider", "radius": 0.5, "height": 2}]})";
    LoadJson(R"({"objects": [{"name": "Dart", "position": [0, 0.5, 0], "components": [
      {"type": "SphereCollider", "isTrigger": true, "radius": 0.05}, {"type": "TriggerProbe"},
      {"type": "Rigidbody", "velocity": [0, 0, )" + std::to_string(speed) + "]}]}" + units + "]}");
  }
  std::vector<std::string>& Entered() { return Comp<TriggerProbe>("Dart").entered; }
};

TEST_F(SweptPhysicsTest, FastTriggersDoNotPassThroughUnitsBetweenFrames) {
  struct Case {
    double frameTime;
    float speed;
  };
  // 20 units per second at 4 frames per second moves 5 units per frame: five times a unit's width.
  const Case cases[] = {{1.0 / 30, 20}, {1.0 / 30, 10}, {0.1, 20}, {0.25, 20}, {0.25, 10}, {0.02, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frameTime << " s, " << c.speed << " u/s");
    Open(c.frameTime, c.speed, {7});
    Eng().RunFor(2);
    EXPECT_GT(Obj("Dart").Position().z, 10);
    EXPECT_EQ(Entered(), std::vector<std::string>{"Unit0"});
  }
}

TEST_F(SweptPhysicsTest, ATriggerSweepsFromWhereTheLastStepFoundItUnlessItSatAStepOut) {
  // The dart stands still; between steps a script puts it past the unit. Straight from one step
  // to the next it sweeps across the unit; switched off for a step in between, it starts afresh.
  for (const bool satOut : {false, true}) {
    SCOPED_TRACE(satOut ? "switched off for a step" : "moved between two steps");
    Open(0.1, 0, {7});
    Eng().Step();
    auto& trigger = Comp<engine::SphereCollider>("Dart");
    if (satOut) {
      trigger.SetEnabled(false);
      Eng().Step();
      trigger.SetEnabled(true);
    }
    Obj("Dart").SetPosition(Vec3(0, 0.5f, 14));
    Eng().Step();
    Eng().Step();
    EXPECT_EQ(Entered(), satOut ? std::vector<std::string>{} : std::vector<std::string>{"Unit0"});
  }
}

TEST_F(SweptPhysicsTest, EntriesOfOneStepComeInTheOrderOfTheMovement) {
  // Both units lie within one 5-unit step; the units were registered far one first.
  Open(0.25, 20, {8, 6});
  Eng().RunFor(1);
  EXPECT_EQ(Entered(), (std::vector<std::string>{"Unit1", "Unit0"}));
}

TEST_F(SweptPhysicsTest, EachEntryIsReportedOnce) {
  Open(0.02, 0, {0});
  Eng().RunFor(1);  // resting inside
  EXPECT_EQ(Entered().size(), 1u);
  Obj("Dart").SetPosition({0, 0.5f, 3});
  Eng().RunFor(0.2);
  Obj("Dart").SetPosition({0, 0.5f, 0});
  Eng().RunFor(0.2);
  EXPECT_EQ(Entered().size(), 2u);
  // The other side hears of each entry too.
  GameObject& unit = Obj("Unit0");
  auto& probe = unit.AddComponent<TriggerProbe>();
  Obj("Dart").SetPosition({0, 0.5f, 3});
  Eng().Step();
  Obj("Dart").SetPosition({0, 0.5f, 0});
  Eng().Step();
  EXPECT_EQ(probe.entered, std::vector<std::string>{"Dart"});
}

TEST_F(SweptPhysicsTest, RigidBodiesIntegrateTheForceOfEachFrame) {
  engine::EngineDef def;
  def.fixedDeltaTime = 0.1;
  MakeEngine(def);
  LoadJson(R"({"objects": [
    {"name": "Crate", "components": [{"type": "Rigidbody", "mass": 2}]},
    {"name": "Wall", "components": [{"type": "Rigidbody", "isKinematic": true}]}]})");
  auto& crate = Comp<engine::Rigidbody>("Crate");
  auto& wall = Comp<engine::Rigidbody>("Wall");
  for (int i = 0; i < 10; ++i) {
    crate.AddForce({0, 0, 4});  // added once per frame, like a push
    wall.AddForce({0, 0, 4});
    Eng().Step();
  }
  // 2 units/s^2 for 1 s, semi-implicit: each step's new velocity moves the crate in that step.
  EXPECT_NEAR(crate.velocity.z, 2.0f, 1e-5);
  EXPECT_NEAR(Obj("Crate").Position().z, 0.1f * 0.2f * 55, 1e-5);
  EXPECT_EQ(Obj("Wall").Position(), Vec3(0));
  Eng().Step();
  EXPECT_NEAR(crate.velocity.z, 2.0f, 1e-5);  // forces do not linger
}

}  // namespace
