#include "platform/Physics.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "TestSupport.h"

namespace {
using namespace testing_support;

// Counts trigger entries on its object.
class TriggerCounter : public engine::Component {
 public:
  int32_t entries = 0;
  static void Describe(engine::TypeBuilder<TriggerCounter>& t) { t.Field("entries", &TriggerCounter::entries); }
  void OnTriggerEnter(engine::Collider&) override { ++entries; }
};

class PhysicsTest : public EngineTest {
 protected:
  PhysicsTest() { BATTLE_REGISTER_TYPE(TriggerCounter); }
};

TEST_F(PhysicsTest, EachEntryIntoATriggerIsReportedOncePerEntry) {
  LoadJson(R"({"objects": [
    {"name": "Zone", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}, {"type": "TriggerCounter"}]},
    {"name": "Walker", "position": [5, 0, 0], "components": [{"type": "SphereCollider", "radius": 0.5}, {"type": "TriggerCounter"}]}
  ]})");
  auto& zone = Comp<TriggerCounter>("Zone");
  auto& walker = Comp<TriggerCounter>("Walker");
  Eng().Step();
  EXPECT_EQ(zone.entries, 0);
  Obj("Walker").SetPosition({0, 0, 0});
  Eng().RunFrames(3);  // staying inside is one entry
  EXPECT_EQ(zone.entries, 1);
  EXPECT_EQ(walker.entries, 1);  // both objects hear of it
  Obj("Walker").SetPosition({5, 0, 0});
  Eng().Step();
  Obj("Walker").SetPosition({0.9f, 0, 0});
  Eng().Step();
  EXPECT_EQ(zone.entries, 2);
  // A disabled trigger reports nothing.
  Obj("Zone").GetComponent<engine::BoxCollider>()->SetEnabled(false);
  Obj("Walker").SetPosition({5, 0, 0});
  Eng().Step();
  Obj("Walker").SetPosition({0, 0, 0});
  Eng().Step();
  EXPECT_EQ(zone.entries, 2);
}

TEST_F(PhysicsTest, RaycastAndOverlapRespectLayerMasks) {
  LoadJson(R"({"objects": [
    {"name": "Ground", "layer": "GD", "components": [{"type": "BoxCollider", "size": [100, 1, 100]}]},
    {"name": "Foe", "layer": "Enemy", "position": [0, 1.5, 0], "components": [{"type": "SphereCollider", "radius": 0.5}]},
    {"name": "Rotated", "layer": "Default", "position": [10, 1, 0], "rotation": [0, 45, 0],
     "components": [{"type": "BoxCollider", "size": [1, 1, 4]}]}
  ]})");
  auto& physics = Eng().GetPhysics();
  const uint32_t ground = engine::Layers::GetMask({"GD"});
  const uint32_t both = engine::Layers::GetMask({"GD", "Enemy"});
  auto hit = physics.Raycast({0, 10, 0}, {0, -1, 0}, both);
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit->collider->Owner(), &Obj("Foe"));
  // The foe's top is 1.5 + 0.5 = 2.0, nearer to the ray's start than the ground's top at 0.5, so
  // the nearest hit is returned.
  EXPECT_NEAR(hit->point.y, 2.0f, 1e-4);
  hit = physics.Raycast({0, 10, 0}, {0, -1, 0}, ground);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 0.5f, 1e-4);
  EXPECT_FALSE(physics.Raycast({0, 10, 0}, {0, 1, 0}, both));
  // The two radii add up to 1.0, so centres 0.9 apart overlap and centres 1.1 apart do not.
  EXPECT_EQ(physics.OverlapSphere({0, 1.5f, 0.9f}, 0.5f, engine::Layers::GetMask({"Enemy"})).size(), 1u);
  EXPECT_TRUE(physics.OverlapSphere({0, 1.5f, 1.1f}, 0.5f, engine::Layers::GetMask({"Enemy"})).empty());
  // The rotated box reaches along its own axis: 1.4 units along the diagonal is inside.
  EXPECT_TRUE(physics.CheckSphere({10 + 1.4f, 1, 1.4f}, 0.1f, engine::Layers::GetMask({"Default"})));
  // Both points are about 1.98 from the box's centre. The first lies along its long axis, within
  // the half length of 2; this one lies across it, far beyond the half width of 0.5, so a turn the
  // wrong way would fail.
  EXPECT_FALSE(physics.CheckSphere({10 + 1.4f, 1, -1.4f}, 0.1f, engine::Layers::GetMask({"Default"})));
}

// The sweep's order is a stable sort of the left edges by `<`: sorting them as numbers must give
// the same places, with ties and the two zeros in the order given (a -0 ranked below +0 would put
// two touching colliders the other way round), and a NaN anywhere takes the comparison sort.
TEST(SweepOrder, IsTheStableSortOfTheEdges) {
  std::mt19937 random(29);
  const float few[] = {0.0f, -0.0f, 1.5f, -1.5f, 3.0f, -1e-30f, 1e-30f, INFINITY, -INFINITY, 1e-45f, -1e-45f};
  std::vector<uint64_t> order, spare;
  std::vector<std::pair<float, uint32_t>> keys;
  std::vector<uint32_t> got;
  for (int round = 0; round < 300; ++round) {
    std::vector<float> lo(static_cast<size_t>(random() % (round < 290 ? 200 : 20000)));
    for (float& v : lo)
      v = random() % 2 ? few[random() % std::size(few)] : std::uniform_real_distribution<float>(-50, 50)(random);
    if (round % 10 == 9 && !lo.empty()) lo[random() % lo.size()] = NAN;
    std::vector<uint32_t> want(lo.size());
    std::iota(want.begin(), want.end(), 0u);
    std::stable_sort(want.begin(), want.end(), [&](uint32_t a, uint32_t b) { return lo[a] < lo[b]; });
    engine::SweepOrder(lo, order, spare, keys, got);
    ASSERT_EQ(got, want) << "round " << round;
  }
}

}  // namespace
